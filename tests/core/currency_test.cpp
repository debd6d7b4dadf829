// Money rules: four decimals, exact sums, halves to even wherever digits are lost.
#include "core/currency.h"
#include "core/errors.h"
#include "core/value.h"

#include <QLocale>
#include <gtest/gtest.h>

using davu::Currency;

namespace {

// One row of the parse table. The name labels the generated test, text is the input, ok says
// whether parsing must succeed, and units is the expected value in ten-thousandths, as "12" giving
// 120000 shows. Units are ignored when ok is false.
struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    std::int64_t units;
};

class CurrencyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CurrencyParse, ReadsDecimalText)
{
    const auto& c = GetParam();
    auto v = Currency::parse(QString::fromUtf8(c.text));
    // ASSERT rather than EXPECT stops the test when presence differs, so v is only dereferenced
    // below when it holds a value.
    ASSERT_EQ(v.has_value(), c.ok);
    if (c.ok) {
        EXPECT_EQ(v->units(), c.units);
    }
}

// Cases "0.00005" and "0.00015" are exact halves of a unit and go to the even neighbour, 0 and 2,
// while "0.000051" is past half and gives 1. Grouping commas, a second point, letters and a lone
// sign are refused. The lambda names each generated test after its name field, which gtest
// requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyParse,
                         ::testing::Values(ParseCase{"whole", "12", true, 120000},
                                           ParseCase{"four_places", "1234.5678", true, 12345678},
                                           ParseCase{"negative", "-0.5", true, -5000},
                                           ParseCase{"fifth_place_half_to_even_down", "0.00005", true, 0},
                                           ParseCase{"fifth_place_half_to_even_up", "0.00015", true, 2},
                                           ParseCase{"fifth_place_above_half", "0.000051", true, 1},
                                           ParseCase{"surrounding_blanks", "  7.25 ", true, 72500},
                                           ParseCase{"fifty_places_round_to_zero",
                                                     ".00000000000000000000000000000188811614480854634", true, 0},
                                           ParseCase{"empty", "", false, 0}, ParseCase{"two_points", "1.2.3", false, 0},
                                           ParseCase{"letters", "12a", false, 0}, ParseCase{"sign_only", "-", false, 0},
                                           ParseCase{"grouping_not_accepted", "1,234.00", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Currency, PlainTextHasFourDecimals)
{
    EXPECT_EQ(Currency::fromUnits(12345000).toString(), "1234.5000");
    // The minus sign is kept when the whole part is zero.
    EXPECT_EQ(Currency::fromUnits(-5).toString(), "-0.0005");
    EXPECT_EQ(Currency().toString(), "0.0000");
    // Negating INT64_MIN would overflow, so formatting has to cope with the most negative count:
    // -9223372036854775808 units print as -922337203685477.5808.
    EXPECT_EQ(Currency::fromUnits(INT64_MIN).toString(), "-922337203685477.5808");
}

struct RoundCase {
    const char* name;
    double in;
    std::int64_t units;
};
class CurrencyFromDouble : public ::testing::TestWithParam<RoundCase> {};
TEST_P(CurrencyFromDouble, RoundsHalvesToEvenOnTheDecimalText)
{
    EXPECT_EQ(Currency::fromDouble(GetParam().in).units(), GetParam().units);
}
// 1.00005 and 1.00015 are not exact in binary, yet they are expected to round as the exact halves
// their decimal text shows. Likewise 0.1 + 0.2, which prints in binary as 0.30000000000000004,
// must give 3000 units.
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyFromDouble,
                         ::testing::Values(RoundCase{"exact", 2432.4, 24324000},
                                           RoundCase{"half_down_to_even", 1.00005, 10000},
                                           RoundCase{"half_up_to_even", 1.00015, 10002},
                                           RoundCase{"negative_half", -1.00005, -10000},
                                           RoundCase{"binary_noise_ignored", 0.1 + 0.2, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Currency, BudgetTimesYearFractionRoundsToFourPlaces)
{
    // 12,000.00 budget at YF 0.2027 is 2,432.40 to date.
    EXPECT_EQ(Currency::fromWhole(12000).multipliedBy(0.2027), Currency::fromUnits(24324000));
    // 0.5 units exactly: halves go to the even neighbour.
    EXPECT_EQ(Currency::fromUnits(5).multipliedBy(0.1), Currency::fromUnits(0));
    // 15 × 0.1 = 1.5 units, which goes to the even 2.
    EXPECT_EQ(Currency::fromUnits(15).multipliedBy(0.1), Currency::fromUnits(2));
    // 100 × 1 / 3 = 33.33333..., where the remainder is below half a unit, so the result is 333333
    // units.
    EXPECT_EQ(Currency::fromWhole(100).mulDiv(1, 3), Currency::fromUnits(333333));
    // -25 / 10 = -2.5 units, which goes to -2: negative halves also go to even.
    EXPECT_EQ(Currency::fromUnits(-25).mulDiv(1, 10), Currency::fromUnits(-2));
}

TEST(Currency, WholeQuantitiesRoundHalvesToEven)
{
    // Units of 2.5, 3.5 and -2.5 go to 2, 4 and -2. In 2.5001, anything past half rounds up to 3.
    EXPECT_EQ(Currency::fromUnits(25000).roundToWhole(), 2);
    EXPECT_EQ(Currency::fromUnits(35000).roundToWhole(), 4);
    EXPECT_EQ(Currency::fromUnits(-25000).roundToWhole(), -2);
    EXPECT_EQ(Currency::fromUnits(25001).roundToWhole(), 3);
}

TEST(Currency, SumsAreExact)
{
    Currency sum;
    for (int i = 0; i < 1000; ++i)
        sum += Currency::parse(u"0.1").value();
    EXPECT_EQ(sum, Currency::fromWhole(100));
}

TEST(Currency, DisplayUsesTheGivenLocale)
{
    // Display shows two decimals with the locale's grouping and decimal mark, so 1234.5678 becomes
    // 1,234.57 and 1.234,57.
    EXPECT_EQ(Currency::fromUnits(12345678).toDisplay(QLocale(QLocale::English, QLocale::UnitedStates)), "1,234.57");
    EXPECT_EQ(Currency::fromUnits(12345678).toDisplay(QLocale(QLocale::German, QLocale::Germany)), "1.234,57");
    EXPECT_EQ(Currency::fromUnits(250).toDisplay(QLocale::c()), "0.02");  // 0.025 -> even
}

// The money form of grids and summary: symbol, grouping, negative form and the
// currency's own number of decimals, halves to even.
TEST(Currency, MoneyFormFollowsTheLocale)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale jp(QLocale::Japanese, QLocale::Japan);
    using davu::currencyDecimals;
    EXPECT_EQ(currencyDecimals(us), 2);
    EXPECT_EQ(currencyDecimals(de), 2);
    EXPECT_EQ(currencyDecimals(jp), 0);
    // The decimals come from the locale's currency: two for dollars and euros, none for yen. The
    // US form puts negatives in parentheses, and the German form places the symbol after a
    // no-break space.
    EXPECT_EQ(Currency::fromUnits(12345678).toMoney(us), u"$1,234.57"_qs);
    EXPECT_EQ(Currency::fromUnits(-50000).toMoney(us), u"($5.00)"_qs);
    EXPECT_EQ(Currency::fromUnits(12345678).toMoney(de), u"1.234,57\u00a0€"_qs);
    EXPECT_EQ(Currency::fromUnits(12345000).toMoney(jp), u"￥1,234"_qs);  // 1234.5 -> even
    EXPECT_EQ(Currency::fromUnits(12355000).toMoney(jp), u"￥1,236"_qs);  // 1235.5 -> even
    EXPECT_EQ(Currency::fromUnits(250).toMoney(us), u"$0.02"_qs);         // 0.025 -> even
}

TEST(RoundHalfEven, DecidesOnDecimalText)
{
    // 74 / 365 = 0.20274 goes down to 0.2027. The value 0.12345 is treated as the exact half its
    // text shows and goes to the even digit 4.
    EXPECT_DOUBLE_EQ(davu::roundHalfEven(74.0 / 365.0, 4), 0.2027);
    EXPECT_DOUBLE_EQ(davu::roundHalfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(davu::roundHalfEven(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(davu::roundHalfEven(0.12345, 4), 0.1234);
}

// The field is built from a name, a type and a number that the string case uses as the maximum
// length. The throws field says a DataError is expected, and out is then unused.
struct FieldCase {
    const char* name;
    davu::Value in;
    davu::FieldDef field;
    bool throws;
    davu::Value out;
};
class ConvertToField : public ::testing::TestWithParam<FieldCase> {};
TEST_P(ConvertToField, ConvertsOrRefuses)
{
    const auto& c = GetParam();
    if (c.throws) {
        EXPECT_THROW(davu::convertToField(c.in, c.field), davu::DataError);
    } else {
        EXPECT_EQ(davu::convertToField(c.in, c.field), c.out);
    }
}
using davu::FieldType;
// Cases: "ABCDEFG" is cut to three characters, null passes through, and 12.5 becomes 125000 units.
// 32767 is accepted as a small int while 32768 throws. 29 Feb is valid in 2024 but not in 2023.
// Empty text gives a null date, and an integer stored in a memo becomes the text "42".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertToField,
    ::testing::Values(
        FieldCase{"string_cut_to_size", davu::Value("ABCDEFG"), {"F", FieldType::String, 3}, false, davu::Value("ABC")},
        FieldCase{"null_stays_null", davu::Value(), {"F", FieldType::Currency, 0}, false, davu::Value()},
        FieldCase{"double_to_currency",
                  davu::Value(12.5),
                  {"F", FieldType::Currency, 0},
                  false,
                  davu::Value(Currency::fromUnits(125000))},
        FieldCase{"text_to_currency",
                  davu::Value("3.25"),
                  {"F", FieldType::Currency, 0},
                  false,
                  davu::Value(Currency::fromUnits(32500))},
        FieldCase{"junk_to_currency", davu::Value("abc"), {"F", FieldType::Currency, 0}, true, davu::Value()},
        FieldCase{"smallint_in_range",
                  davu::Value(std::int64_t(32767)),
                  {"F", FieldType::SmallInt, 0},
                  false,
                  davu::Value(std::int64_t(32767))},
        FieldCase{
            "smallint_overflow", davu::Value(std::int64_t(32768)), {"F", FieldType::SmallInt, 0}, true, davu::Value()},
        FieldCase{"iso_text_to_date",
                  davu::Value("2024-02-29"),
                  {"F", FieldType::Date, 0},
                  false,
                  davu::Value(QDate(2024, 2, 29))},
        FieldCase{"bad_date", davu::Value("2023-02-29"), {"F", FieldType::Date, 0}, true, davu::Value()},
        FieldCase{"empty_text_to_date_is_null", davu::Value(""), {"F", FieldType::Date, 0}, false, davu::Value()},
        FieldCase{"int_to_memo", davu::Value(std::int64_t(42)), {"F", FieldType::Memo, 0}, false, davu::Value("42")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
