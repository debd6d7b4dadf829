// Budget periods, year fraction and pro-rating, as tables of named cases.
#include "corp/budget.h"
#include "money.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using test::day;
using test::money;

// Each period runs from curStart to today, and the matching window one year earlier runs from
// lastStart to lastEnd. The yf field is the expected year fraction as decimal text, parsed through
// money.
struct PeriodCase {
    const char* name;
    int startMonth;
    QDate today;
    BudgetPeriods expected;
    const char* yf;
};

class BudgetPeriodsTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(BudgetPeriodsTest, WindowsAndYearFraction)
{
    const auto& c = GetParam();
    const BudgetPeriods p = budgetPeriods(c.startMonth, c.today);
    EXPECT_EQ(p.curStart, c.expected.curStart);
    EXPECT_EQ(p.today, c.expected.today);
    EXPECT_EQ(p.lastStart, c.expected.lastStart);
    EXPECT_EQ(p.lastEnd, c.expected.lastEnd);
    // The fraction is compared as Currency, and its text is printed on failure so that a rounding
    // miss shows the actual value.
    EXPECT_EQ(yearFraction(p), money(c.yf)) << yearFraction(p).toString().toStdString();
}

// The year fraction is the number of days from curStart to today over 365, rounded half to even at
// four places. For 1 Jan to 15 Mar 2024 that is 31 + 29 + 14 = 74 days, giving 0.2027. The divisor
// stays 365 even when a leap day lies in the window, and on curStart itself the fraction is 0.
INSTANTIATE_TEST_SUITE_P(Cases, BudgetPeriodsTest,
                         testing::Values(
                             // 74 days / 365 = 0.20274 -> 0.2027
                             PeriodCase{"January_start_mid_March",
                                        1,
                                        day(2024, 3, 15),
                                        {day(2024, 1, 1), day(2024, 3, 15), day(2023, 1, 1), day(2023, 3, 15)},
                                        "0.2027"},
                             // 258 / 365 = 0.70684 -> 0.7068
                             PeriodCase{"July_start_before_July",
                                        7,
                                        day(2024, 3, 15),
                                        {day(2023, 7, 1), day(2024, 3, 15), day(2022, 7, 1), day(2023, 3, 15)},
                                        "0.7068"},
                             // 14 / 365 = 0.038356 -> 0.0384
                             PeriodCase{"start_month_is_current_month",
                                        3,
                                        day(2024, 3, 15),
                                        {day(2024, 3, 1), day(2024, 3, 15), day(2023, 3, 1), day(2023, 3, 15)},
                                        "0.0384"},
                             PeriodCase{"first_day_of_budget_year",
                                        3,
                                        day(2024, 3, 1),
                                        {day(2024, 3, 1), day(2024, 3, 1), day(2023, 3, 1), day(2023, 3, 1)},
                                        "0"},
                             // 59 / 365 = 0.16164 -> 0.1616; last year has no 29 February
                             PeriodCase{"leap_day",
                                        1,
                                        day(2024, 2, 29),
                                        {day(2024, 1, 1), day(2024, 2, 29), day(2023, 1, 1), day(2023, 2, 28)},
                                        "0.1616"},
                             // 1 Mar 2023 .. 29 Feb 2024 is 365 days: the only way to reach 1.0000
                             PeriodCase{"last_day_of_year_with_leap_day",
                                        3,
                                        day(2024, 2, 29),
                                        {day(2023, 3, 1), day(2024, 2, 29), day(2022, 3, 1), day(2023, 2, 28)},
                                        "1"},
                             // 364 / 365 = 0.99726 -> 0.9973
                             PeriodCase{"last_day_of_ordinary_year",
                                        1,
                                        day(2023, 12, 31),
                                        {day(2023, 1, 1), day(2023, 12, 31), day(2022, 1, 1), day(2022, 12, 31)},
                                        "0.9973"},
                             // 1 Dec 2022 .. 15 Nov 2023: 349 / 365 = 0.95616 -> 0.9562
                             PeriodCase{"December_start_in_November",
                                        12,
                                        day(2023, 11, 15),
                                        {day(2022, 12, 1), day(2023, 11, 15), day(2021, 12, 1), day(2022, 11, 15)},
                                        "0.9562"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BudgetStartDate, EveryMonthFromMidJune)
{
    // Today 15 June 2024: months up to June start this year, later ones last year.
    for (int m = 1; m <= 12; ++m) {
        // June is today's month, so months 1 to 6 start in 2024 and months 7 to 12 start in 2023.
        const QDate expected(m <= 6 ? 2024 : 2023, m, 1);
        EXPECT_EQ(budgetStartDate(m, day(2024, 6, 15)), expected) << "month " << m;
    }
}

// Any stored value outside 1 to 12, including the 0 of an empty field, is used as January. Valid
// months pass through unchanged.
TEST(StartMonth, OutsideOneToTwelveFallsBackToJanuary)
{
    const struct {
        const char* name;
        int stored;
        int used;
    } cases[] = {
        {"zero_from_an_empty_field", 0, 1},
        {"thirteen", 13, 1},
        {"negative", -4, 1},
        {"january", 1, 1},
        {"july", 7, 7},
        {"december", 12, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usableStartMonth(c.stored), c.used) << c.name;
}

// Both bounds count as inside, and a null QDate is never inside.
TEST(DateRange, BoundsBelongToTheWindow)
{
    const QDate from = day(2024, 1, 1), to = day(2024, 3, 15);
    const struct {
        const char* name;
        QDate date;
        bool in;
    } cases[] = {
        {"first_day", from, true},
        {"last_day", to, true},
        {"day_before", day(2023, 12, 31), false},
        {"day_after", day(2024, 3, 16), false},
        {"missing_date", QDate(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inDateRange(c.date, from, to), c.in) << c.name;
}

// The result is budget times year fraction rounded half to even at four decimals. For example,
// 1.2347 × 0.1 = 0.12347 rounds to 0.1235, and -0.0003 × 0.5 = -0.00015 rounds to -0.0002.
TEST(ProRate, BudgetTimesYearFractionHalvesToEven)
{
    const struct {
        const char* name;
        const char* budget;
        const char* yf;
        const char* expected;
    } cases[] = {
        {"twelve_thousand_at_0_2027", "12000.00", "0.2027", "2432.40"},
        // 0.0001 × 0.5 = 0.00005 -> 0.0000 (even), 0.0003 × 0.5 -> 0.0002
        {"half_rounds_down_to_even", "0.0001", "0.5", "0"},
        {"half_rounds_up_to_even", "0.0003", "0.5", "0.0002"},
        {"below_half", "1.2345", "0.1", "0.1234"},  // 0.12345 -> 0.1234
        {"above_half", "1.2347", "0.1", "0.1235"},  // 0.12347 -> 0.1235
        {"negative_budget", "-0.0003", "0.5", "-0.0002"},
        {"zero_fraction", "5000", "0", "0"},
        {"whole_year", "5000", "1", "5000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proRate(money(c.budget), money(c.yf)), money(c.expected)) << c.name;
}

// A quantity times the year fraction is rounded half to even to a whole number. So 200 × 0.1425 =
// 28.5 gives 28, 200 × 0.0575 = 11.5 gives 12, and -28.5 gives -28.
TEST(ProRateQty, WholeQuantityHalvesToEven)
{
    const struct {
        const char* name;
        std::int64_t qty;
        const char* yf;
        std::int64_t expected;
    } cases[] = {
        {"28_5_rounds_to_28", 200, "0.1425", 28},
        {"11_5_rounds_to_12", 200, "0.0575", 12},
        {"below_half", 7, "0.2027", 1},  // 1.4189
        {"above_half", 8, "0.2027", 2},  // 1.6216
        {"zero_budget", 0, "0.7068", 0},
        {"whole_year", 365, "1", 365},
        {"negative_quantity", -200, "0.1425", -28},  // -28.5 -> -28
    };
    for (const auto& c : cases)
        EXPECT_EQ(proRateQty(c.qty, money(c.yf)), c.expected) << c.name;
}

// The own amount is used only when it is strictly positive. Zero, negative and null own values all
// fall back to the default.
TEST(OwnOrDefault, OnlyPositiveOwnAmountsWin)
{
    const Currency dflt = money("1000");
    const struct {
        const char* name;
        Value own;
        const char* expected;
    } cases[] = {
        {"positive_own", Value(money("0.01")), "0.01"},
        {"zero_own", Value(Currency()), "1000"},
        {"negative_own", Value(money("-5")), "1000"},
        {"empty_own", Value(), "1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ownOrDefault(c.own, dflt), money(c.expected)) << c.name;
}

}  // namespace
}  // namespace davu
