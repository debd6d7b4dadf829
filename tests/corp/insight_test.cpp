// The budget insight rules: a release's figures and the limits it passes, the
// trends and run-rate forecast, and the progress text with a row count. Every
// expected figure is worked out by hand beside its case.
#include "corp/insight.h"
#include "money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

namespace davu {
namespace {

using test::day;
using test::money;

// North Store: 1500.25 bought this year against 2432.40 to date (12000 x 0.2027),
// at most 250 an order.
ReleaseLocation northStore()
{
    // The fields are, in order, code, name, purchases this year, budget to date, annual budget and
    // maximum order total; the preview test further down prints them back in that order.
    return {u"L001"_qs, u"North Store"_qs, money("1500.25"), money("2432.40"), money("12000"), money("250")};
}

// Widget: at most 10 an order, 7 bought this year against 41 to date (200 a year).
ReleaseItem widget(const char* ordered)
{
    // The quantity limits here are set directly, not derived: 41 is given as the to-date share of
    // the 200 a year. A 0 in any of these limits means no limit, as unlimited below shows.
    ReleaseItem i;
    i.productCode = u"P1"_qs;
    i.sizeCode = u"EA"_qs;
    i.orderedQty = money(ordered);
    i.contracted = true;
    i.maxOrderQty = 10;
    i.ytdQty = money("7");
    i.annualBudgetQty = 200;
    i.ytdBudgetQty = 41;
    return i;
}

// One row of the parameterised release test. The location and items are held by value, so each
// case can change its own copy from northStore or widget without affecting other cases.
struct ReleaseCase {
    const char* name;
    ReleaseLocation location;
    const char* orderTotal;
    std::vector<ReleaseItem> items;
    const char* expected;  // the preview's "over" lines
};

class ReleaseImpactTest : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseImpactTest, OverLines)
{
    const auto& c = GetParam();
    // The test compares only the "over" lines. Splitting with SkipEmptyParts drops the trailing
    // empty piece, and joining keeps their order. So a case also fixes the order of those lines:
    // order total, budget to date, annual budget, then each product's maximum and each product's
    // budget quantity.
    const ReleaseImpact r = releaseImpact(c.location, money(c.orderTotal), c.items);
    QStringList over;
    for (const QString& line : releasePreviewText(r).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(u"over\t"))
            over << line;
    EXPECT_EQ(over.join(u'\n'), QString::fromUtf8(c.expected));
}

// Takes the location by value and replaces only purchases this year, budget to date and maximum
// order total. The annual budget of 12000 and the name stay as northStore has them. The maximum
// defaults to that location's 250.
ReleaseLocation with(ReleaseLocation l, const char* ytd, const char* ytdBudget, const char* max = "250")
{
    l.ytdPurchases = money(ytd);
    l.ytdBudget = money(ytdBudget);
    l.maxOrderTotal = money(max);
    return l;
}

// Purchases this year of 38 leave 3 units under the to-date 41. An order of 4, or of 3.5, goes
// past it, while a maximum of 10 an order does not.
ReleaseItem nearBudget(const char* ordered)
{
    ReleaseItem i = widget(ordered);
    i.ytdQty = money("38");
    return i;
}

// Clears the maximum and both budget quantities to 0 and sets the contracted flag as given. The
// products_without_limits case uses it for a contracted item and an uncontracted one.
ReleaseItem unlimited(ReleaseItem i, bool contracted)
{
    i.contracted = contracted;
    i.maxOrderQty = 0;
    i.annualBudgetQty = 0;
    i.ytdBudgetQty = 0;
    return i;
}

// The name generator uses each case's name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseImpactTest,
    testing::Values(
        // 200 <= 250; 1700.25 <= 2432.40 and 12000; 5 <= 10; 7 + 5 = 12 <= 41.
        ReleaseCase{"within_every_limit", northStore(), "200", {widget("5")}, ""},
        // Each figure exactly at its limit passes nothing: 250, 2182.40 + 250 = 2432.40,
        // 10 ordered, 31 + 10 = 41.
        ReleaseCase{"at_each_limit",
                    with(northStore(), "2182.40", "2432.40"),
                    "250",
                    {[] {
                        // 31 already bought plus 10 ordered is exactly the 41 to date, and 10 is
                        // exactly the maximum. This case therefore shows that a limit is passed
                        // only when the figure is strictly above it.
                        ReleaseItem i = widget("10");
                        i.ytdQty = money("31");
                        return i;
                    }()},
                    ""},
        ReleaseCase{"max_order_total", northStore(), "300", {widget("5")}, "over\tmax order total\t300.00\t250.00"},
        // 2400 + 40 = 2440 > 2432.40, not past 12000.
        ReleaseCase{
            "ytd_budget", with(northStore(), "2400", "2432.40"), "40", {}, "over\tytd budget\t2440.00\t2432.40"},
        // 11950 + 100 = 12050: past the budget to date (11990) and the annual budget.
        ReleaseCase{"annual_budget",
                    with(northStore(), "11950", "11990", "0"),
                    "100",
                    {},
                    "over\tytd budget\t12050.00\t11990.00\nover\tannual budget\t12050.00\t12000.00"},
        // 11 > 10; 7 + 11 = 18 <= 41.
        ReleaseCase{"product_max_order_qty",
                    northStore(),
                    "100",
                    {widget("11")},
                    "over\tproduct max order qty\tP1\tEA\t11\t10"},
        // 38 + 4 = 42 > 41; 4 <= 10.
        ReleaseCase{"product_ytd_budget_qty",
                    northStore(),
                    "100",
                    {nearBudget("4")},
                    "over\tproduct ytd budget qty\tP1\tEA\t42\t41"},
        // Half units stay as they are: 38 + 3.5 = 41.5 > 41.
        ReleaseCase{"fractional_quantity",
                    northStore(),
                    "100",
                    {nearBudget("3.5")},
                    "over\tproduct ytd budget qty\tP1\tEA\t41.5\t41"},
        // No maximum (0), no budget quantity, or not contracted: nothing to pass.
        ReleaseCase{"products_without_limits",
                    with(northStore(), "0", "2432.40", "0"),
                    "100",
                    {unlimited(widget("999"), true), unlimited(widget("999"), false)},
                    ""},
        // A location not in the table: all its figures 0, so any purchase passes both budgets.
        ReleaseCase{"unknown_location",
                    ReleaseLocation{u"L9"_qs, {}, {}, {}, {}, {}},
                    "10",
                    {},
                    "over\tytd budget\t10.00\t0.00\nover\tannual budget\t10.00\t0.00"}),
    [](const testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.name); });

// Checks the whole preview text rather than only the over lines. It also shows that every printed
// figure rounds half to even at two decimals after the exact sums are compared. 1800.2550 is over
// 1800.0050 even though both print close together.
TEST(ReleasePreviewText, FiguresAndEveryKindOfLimit)
{
    // 1500.2550 + 300 = 1800.2550 -> 1800.26 (half to even: 180025.5 cents -> 180026).
    ReleaseLocation loc = northStore();
    loc.ytdPurchases = money("1500.2550");
    loc.ytdBudget = money("1800.0050");  // 180000.5 cents -> 180000
    // Gadget keeps no maximum, so it gets no "product max order qty" line. Its 2 + 1 = 3 passes a
    // to-date quantity of 1. Its empty size code leaves an empty field between two tabs in its
    // line.
    ReleaseItem gadget = unlimited(widget("1"), true);
    gadget.productCode = u"P2"_qs;
    gadget.sizeCode.clear();
    gadget.annualBudgetQty = 7;
    gadget.ytdBudgetQty = 1;
    gadget.ytdQty = money("2");
    const ReleaseImpact r = releaseImpact(loc, money("300"), {widget("12"), gadget});
    EXPECT_EQ(releasePreviewText(r),
              u"location\tL001\tNorth Store\n"
              u"order total\t300.00\n"
              u"ytd purchases\t1500.26\n"
              u"ytd after release\t1800.26\n"
              u"ytd budget\t1800.00\n"
              u"annual budget\t12000.00\n"
              u"max order total\t250.00\n"
              u"over\tmax order total\t300.00\t250.00\n"
              u"over\tytd budget\t1800.26\t1800.00\n"
              u"over\tproduct max order qty\tP1\tEA\t12\t10\n"
              u"over\tproduct ytd budget qty\tP2\t\t3\t1\n"_qs);
}

TEST(ReleaseItems, LinesOfOneItemAreAddedUp)
{
    // Lines with the same product and size are added into one item: P1/EA 4 + 2.5 = 6.5. The same
    // product in another size (CS) stays a separate item. The asserts show items kept in the order
    // each first appears.
    const std::vector<ReleaseItem> items = itemsOfLines({{u"P1"_qs, u"EA"_qs, money("4")},
                                                         {u"P2"_qs, QString(), money("1")},
                                                         {u"P1"_qs, u"EA"_qs, money("2.5")},
                                                         {u"P1"_qs, u"CS"_qs, money("1")}});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].productCode + items[0].sizeCode, u"P1EA"_qs);
    EXPECT_EQ(items[0].orderedQty, money("6.5"));
    EXPECT_EQ(items[1].productCode, u"P2"_qs);
    EXPECT_EQ(items[2].sizeCode, u"CS"_qs);
}

// Two decimals, halves to even. 0.0050 is half a cent and goes to 0.00, while 0.0150 goes to 0.02.
// -0.0040 rounds to zero with no minus sign. Large amounts get no grouping separator.
TEST(PlainMoney, TwoDecimalsHalvesToEven)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0.00"},     {"0.0020", "0.00"},  {"0.0050", "0.00"},    {"0.0150", "0.02"},
        {"-40", "-40.00"}, {"-0.0040", "0.00"}, {"2432.4", "2432.40"}, {"1234567.8951", "1234567.90"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainMoney2(money(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// ---- trends -----------------------------------------------------------------------

// Budget year from January, today 15 Mar 2024: YF 74/365 -> 0.2027; a West Store
// of 2000 a year (405.40 to date).
TEST(BudgetTrends, RunRateForecastAndMonths)
{
    // The budget year starts in January. 15 Mar is 74 days after 1 Jan, so 74/365 = 0.20274, which
    // rounds to 0.2027.
    const BudgetPeriods p = budgetPeriods(1, day(2024, 3, 15));
    // Only this year's invoices from the budget start up to and including today count as purchases
    // this year. Last year's figures are filled by calendar month for the whole previous budget
    // year: the 20 Mar 2023 invoice still lands in March, and the one from 2022 counts nowhere.
    const Trends t = budgetTrends(u"L002"_qs, p, money("2000"), money("405.40"),
                                  {{day(2024, 2, 29), money("750.50")},
                                   {day(2024, 3, 16), money("999")},  // after today: not yet
                                   {day(2023, 2, 10), money("300")},
                                   {day(2023, 3, 20), money("100")},  // after last year's window, in its month
                                   {day(2023, 12, 31), money("50")},
                                   {day(2022, 12, 31), money("77")}});  // before both years
    EXPECT_EQ(t.ytdPurchases, money("750.50"));
    EXPECT_EQ(t.yearFraction, money("0.2027"));
    // 750.50 / 0.2027 = 3702.51603... -> 3702.5160.
    ASSERT_TRUE(t.forecastYearEnd);
    EXPECT_EQ(*t.forecastYearEnd, money("3702.5160"));
    // 3702.516 x 197/365 = 1998.34 < 2000 <= 3702.516 x 198/365 = 2008.48: day 198, 17 Jul 2024.
    EXPECT_EQ(t.budgetReachedOn, std::optional(day(2024, 7, 17)));

    // Money in the JSON is written as a string with four decimals and dates as ISO text. A month
    // not yet begun has a null cumulative figure rather than zero.
    const QJsonObject o = QJsonDocument::fromJson(trendsJson(t)).object();
    EXPECT_EQ(o[u"location"].toString(), u"L002"_qs);
    EXPECT_EQ(o[u"budget_start"].toString(), u"2024-01-01"_qs);
    EXPECT_EQ(o[u"annual_budget"].toString(), u"2000.0000"_qs);
    EXPECT_EQ(o[u"ytd_budget"].toString(), u"405.4000"_qs);
    EXPECT_EQ(o[u"year_fraction"].toString(), u"0.2027"_qs);
    EXPECT_EQ(o[u"forecast_year_end"].toString(), u"3702.5160"_qs);
    EXPECT_EQ(o[u"budget_reached_on"].toString(), u"2024-07-17"_qs);
    const QJsonArray months = o[u"months"].toArray();
    ASSERT_EQ(months.size(), 12);
    const struct {
        const char* month;
        const char* purchases;
        const char* last;
        const char* cumulative;
    } rows[] = {
        {"2024-01", "0.0000", "0.0000", "0.0000"},
        {"2024-02", "750.5000", "300.0000", "750.5000"},
        {"2024-03", "0.0000", "100.0000", "750.5000"},
        {"2024-04", "0.0000", "0.0000", nullptr},  // not begun: no cumulative figure
        {"2024-12", "0.0000", "50.0000", nullptr},
    };
    for (const auto& r : rows) {
        const QString month = QString::fromLatin1(r.month);
        // Months are looked up by their "month" text, so this check holds whatever the order of
        // the array. Only its size of 12 is asserted.
        const auto it = std::find_if(months.begin(), months.end(),
                                     [&](const QJsonValue& m) { return m[u"month"].toString() == month; });
        ASSERT_NE(it, months.end()) << r.month;
        const QJsonObject m = it->toObject();
        EXPECT_EQ(m[u"purchases"].toString(), QString::fromLatin1(r.purchases)) << r.month;
        EXPECT_EQ(m[u"last_year_purchases"].toString(), QString::fromLatin1(r.last)) << r.month;
        if (r.cumulative) {
            EXPECT_EQ(m[u"cumulative"].toString(), QString::fromLatin1(r.cumulative)) << r.month;
        } else {
            EXPECT_TRUE(m[u"cumulative"].isNull()) << r.month;
        }
    }
    // The budget's straight line at 31 Jan: 30/365 = 0.0822; 2000 x 0.0822 = 164.40.
    EXPECT_EQ(t.months[0].budgetLine, money("164.40"));
}

// An empty forecast means budgetTrends must give no year-end figure. firstMonth is the ISO date of
// the first day of the budget year's first month.
struct ForecastCase {
    const char* name;
    int startMonth;
    QDate today;
    const char* annual;
    std::vector<DatedAmount> invoices;
    std::optional<const char*> forecast;
    std::optional<QDate> reached;
    const char* firstMonth;
};

class ForecastTest : public testing::TestWithParam<ForecastCase> {};

TEST_P(ForecastTest, YearEndAndReachDate)
{
    const auto& c = GetParam();
    // The budget to date is passed as a default Currency. These cases depend only on the start
    // month, today, the annual budget and the invoices.
    const Trends t =
        budgetTrends(u"all"_qs, budgetPeriods(c.startMonth, c.today), money(c.annual), Currency(), c.invoices);
    EXPECT_EQ(t.forecastYearEnd.has_value(), c.forecast.has_value());
    // Both have_value checks come first, so a case whose presence is wrong fails the line above
    // without dereferencing an empty optional.
    if (c.forecast && t.forecastYearEnd) {
        EXPECT_EQ(*t.forecastYearEnd, money(*c.forecast)) << t.forecastYearEnd->toString().toStdString();
    }
    EXPECT_EQ(t.budgetReachedOn, c.reached);
    // With a July start and today in March 2024, the first month is July 2023. The budget year is
    // the one that began before today, not the calendar year.
    EXPECT_EQ(t.months.front().month, QDate::fromString(QString::fromLatin1(c.firstMonth), Qt::ISODate));
}

// first_day gives a year fraction of 0, and the expected result is no forecast at all rather than
// a division by it. credits_only (-40 / 0.2027) and no_budget (10 / 0.2027) still give a forecast,
// but no reach date.
INSTANTIATE_TEST_SUITE_P(Cases, ForecastTest,
                         testing::Values(
                             // 1500.25 / 0.2027 = 7401.3320, short of 12000: not reached this year.
                             ForecastCase{"short_of_the_budget",
                                          1,
                                          day(2024, 3, 15),
                                          "12000",
                                          {{day(2024, 1, 1), money("1500.25")}},
                                          "7401.3320",
                                          std::nullopt,
                                          "2024-01-01"},
                             // The budget year's first day: YF 0, no rate to forecast from.
                             ForecastCase{"first_day",
                                          1,
                                          day(2024, 1, 1),
                                          "12000",
                                          {{day(2024, 1, 1), money("500")}},
                                          std::nullopt,
                                          std::nullopt,
                                          "2024-01-01"},
                             // From July, 15 Mar 2024: 258 days, YF 0.7068; 1000 / 0.7068 = 1414.8274;
                             // 1000 x 365 / 1414.8274 = 257.98 -> day 258, 15 Mar 2024 itself.
                             ForecastCase{"already_reached",
                                          7,
                                          day(2024, 3, 15),
                                          "1000",
                                          {{day(2023, 7, 1), money("1000")}},
                                          "1414.8274",
                                          day(2024, 3, 15),
                                          "2023-07-01"},
                             // Credits only: a negative rate never reaches a budget.
                             ForecastCase{"credits_only",
                                          1,
                                          day(2024, 3, 15),
                                          "100",
                                          {{day(2024, 2, 1), money("-40")}},
                                          "-197.3360",
                                          std::nullopt,
                                          "2024-01-01"},
                             // No annual budget: nothing to reach.
                             ForecastCase{"no_budget",
                                          1,
                                          day(2024, 3, 15),
                                          "0",
                                          {{day(2024, 2, 1), money("10")}},
                                          "49.3340",
                                          std::nullopt,
                                          "2024-01-01"}),
                         [](const testing::TestParamInfo<ForecastCase>& i) { return std::string(i.param.name); });

// The count is appended after a space and followed by " rows". Digits are grouped with the given
// locale's separator, and zero still reads "0 rows".
TEST(ProgressWithRows, GroupsTheCountAsTheLocaleDoes)
{
    const QString text = u"Downloading Invoice History Information..."_qs;
    EXPECT_EQ(progressWithRows(text, 120000, QLocale(QLocale::English, QLocale::UnitedStates)),
              u"Downloading Invoice History Information... 120,000 rows"_qs);
    EXPECT_EQ(progressWithRows(text, 0, QLocale(QLocale::English, QLocale::UnitedStates)),
              u"Downloading Invoice History Information... 0 rows"_qs);
    EXPECT_EQ(progressWithRows(text, 1234567, QLocale(QLocale::German, QLocale::Germany)),
              u"Downloading Invoice History Information... 1.234.567 rows"_qs);
}

}  // namespace
}  // namespace davu
