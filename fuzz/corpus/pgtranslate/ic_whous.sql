SELECT T."W/H Code", T."W/H Description", T."W/H Ship Name",
T."W/H Ship Telephone"
FROM IC_WHOUS T
