SELECT Comp_Name, Comp_Addrs_1, Comp_Addrs_2, Comp_City,
  Comp_State, Comp_Zip, Comp_Telephone, Comp_FAX,
  T."Version Number", T."Version Date",
  T."PSman_Allow_Cust_Modify?", CSRInvcHistoryDays, Domain_Name,
  T."System Locked?", T."Cur_Post_Period", T."Nxt_Post_Period"
FROM SY_Mastr T
