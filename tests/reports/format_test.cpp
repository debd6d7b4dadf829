// The value formats of the documents, one row per rule and edge.
#include "reports/format.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::reports;

namespace {

// One formatting rule: the value, the format string it is printed with, the expected text, and a
// name that becomes the test's suffix.
struct FormatCase {
    const char* name;
    Value value;
    const char16_t* format;
    const char* expected;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, PrintsAsTheDocumentsShowIt)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatValue(c.value, c.format, documentLocale()).toStdString(), c.expected);
}

// Going by the expected text, 12345000 units print as $1,234.50, so a unit is a ten-thousandth of
// a dollar.
const Currency k1234_50 = Currency::fromUnits(12345000);

// The cases expect that 1250 units, which is 0.125, round half to even to $0.12, and that -40
// units, which is -0.004, round to zero and print as $0.00 without parentheses. Percent values
// print as given, not multiplied by 100. The plain format drops binary residue, keeps at most four
// decimals with half-to-even rounding, never uses an exponent, and prints -0.00001 as 0. A null
// value prints empty under every format tried.
INSTANTIATE_TEST_SUITE_P(
    Rules, FormatTest,
    ::testing::Values(FormatCase{"money_grouped", k1234_50, kFormatMoney, "$1,234.50"},
                      FormatCase{"money_negative_in_parentheses", Currency::fromWhole(-12), kFormatMoney, "($12.00)"},
                      FormatCase{"money_zero", Currency(), kFormatMoney, "$0.00"},
                      FormatCase{"money_millions", Currency::fromWhole(1234567), kFormatMoney, "$1,234,567.00"},
                      FormatCase{"money_half_cent_to_even", Currency::fromUnits(1250), kFormatMoney, "$0.12"},
                      FormatCase{"money_tiny_negative_rounds_to_zero", Currency::fromUnits(-40), kFormatMoney, "$0.00"},
                      FormatCase{"money_from_float", 40.0, kFormatMoney, "$40.00"},
                      FormatCase{"money_negative_float", -25.0, kFormatMoney, "($25.00)"},
                      FormatCase{"amount_without_dollar", 1234.5, kFormatAmount, "1,234.50"},
                      FormatCase{"amount_negative", -3.456, kFormatAmount, "(3.46)"},
                      FormatCase{"percent_not_multiplied", 7.25, kFormatPercent, "7.25%"},
                      FormatCase{"percent_zero", 0.0, kFormatPercent, "0.00%"},
                      FormatCase{"percent_rounds", 6.125, kFormatPercent, "6.12%"},
                      FormatCase{"date_short_month", QDate(2002, 3, 5), kFormatDate, "5-Mar-2002"},
                      FormatCase{"date_two_digit_day", QDate(2024, 12, 31), kFormatDate, "31-Dec-2024"},
                      FormatCase{"plain_whole_float", 12.0, u"", "12"}, FormatCase{"plain_fraction", 1.5, u"", "1.5"},
                      FormatCase{"plain_negative", -2.0, u"", "-2"},
                      FormatCase{"plain_binary_residue_below", 2.9999999999999996, u"", "3"},
                      FormatCase{"plain_binary_residue_above", 0.1 + 0.2, u"", "0.3"},
                      FormatCase{"plain_third_to_four_decimals", 1.0 / 3.0, u"", "0.3333"},
                      FormatCase{"plain_half_to_even_at_four", 0.00125, u"", "0.0012"},
                      FormatCase{"plain_large_without_exponent", 12345678.25, u"", "12345678.25"},
                      FormatCase{"plain_tiny_negative_is_zero", -0.00001, u"", "0"},
                      FormatCase{"plain_integer", Value(7), u"", "7"},
                      FormatCase{"plain_text", Value("AB 12"), u"", "AB 12"},
                      FormatCase{"null_money_is_empty", Value(), kFormatMoney, ""},
                      FormatCase{"null_date_is_empty", Value(), kFormatDate, ""},
                      FormatCase{"null_plain_is_empty", Value(), u"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
