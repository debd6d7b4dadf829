// The purchase summary's totals, counts and label texts.
#include "corp/summary.h"
#include "money.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

namespace davu {
namespace {

using test::money;

// A location's figures written as purchases against budget to date, this year and last.
LocationFigures location(const char* ytd, const char* ytdBudget, const char* lastYtd = "0",
                         const char* lastYtdBudget = "0")
{
    // Only the four money figures are set from text; every other member keeps its default, and the
    // last-year pair defaults to "0", so single-year cases count nothing for last year.
    LocationFigures f;
    f.ytdPurchases = money(ytd);
    f.ytdBudget = money(ytdBudget);
    f.lastYtdPurchases = money(lastYtd);
    f.lastYtdBudget = money(lastYtdBudget);
    return f;
}

// Purchases above budget count as over, below as under, and equal figures as neither, so 0 against
// 0 adds nothing. In one_over_one_under, 150 > 100 and 50 < 100 give one of each this year, and 10
// < 20 and 30 > 20 give one of each last year.
TEST(PurchaseSummary, CountsOverAndUnder)
{
    const struct {
        const char* name;
        std::vector<LocationFigures> locations;
        int over, under, lastOver, lastUnder;
        const char* overUnder;
    } cases[] = {
        {"no_locations", {}, 0, 0, 0, 0, "0"},
        {"purchases_equal_budget_is_neither", {location("100", "100", "0", "0")}, 0, 0, 0, 0, "0"},
        {"first_day_of_year_with_purchases_is_over", {location("5", "0")}, 1, 0, 0, 0, "5"},
        {"one_over_one_under",
         {location("150", "100", "10", "20"), location("50", "100", "30", "20")},
         1,
         1,
         1,
         1,
         "0"},
        {"under_budget_gives_negative_over_under", {location("10.5", "100.25")}, 0, 1, 0, 0, "-89.75"},
        {"credit_memos_only", {location("-40", "0")}, 0, 1, 0, 0, "-40"},
    };
    // Each case fills a fresh summary, so no count carries over from the case before.
    for (const auto& c : cases) {
        PurchaseSummary s;
        for (const auto& l : c.locations)
            s.add(l);
        EXPECT_EQ(s.cytdNumOver, c.over) << c.name;
        EXPECT_EQ(s.cytdNumUnder, c.under) << c.name;
        EXPECT_EQ(s.lytdNumOver, c.lastOver) << c.name;
        EXPECT_EQ(s.lytdNumUnder, c.lastUnder) << c.name;
        // The expected over/under is total purchases less total budget: 150 + 50 − 200 = 0, 10.5 −
        // 100.25 = −89.75, and a credit-only −40 against 0 gives −40.
        EXPECT_EQ(s.cytdOverUnder(), money(c.overUnder)) << c.name;
    }
}

TEST(PurchaseSummary, SumsAreExact)
{
    PurchaseSummary s;
    // 10,000 × 0.0001 must be exactly 1, not 0.99999...
    for (int i = 0; i < 10000; ++i)
        s.add(location("0.0001", "0"));
    // Currency values are compared, so any remainder left by adding ten thousand small amounts
    // would fail this.
    EXPECT_EQ(s.cytdPurchases, money("1"));
}

TEST(SummaryTexts, DatesAndMoneyInTheLocaleForms)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char* name;
        QDate date;
        const char* text;
    } dates[] = {
        {"single_digit_day", QDate(2024, 1, 1), "1-Jan-2024"},
        {"two_digit_day", QDate(2024, 3, 15), "15-Mar-2024"},
        {"leap_day", QDate(2024, 2, 29), "29-Feb-2024"},
    };
    // Days have no leading zero and months are short English names, so 1 January reads 1-Jan-2024.
    for (const auto& c : dates)
        EXPECT_EQ(summaryDateText(c.date, us).toStdString(), c.text) << c.name;

    const struct {
        const char* name;
        const char* amount;
        const char* text;
    } amounts[] = {
        {"grouping", "2432.40", "$2,432.40"},
        {"zero", "0", "$0.00"},
        {"half_cent_to_even_down", "0.125", "$0.12"},
        {"half_cent_to_even_up", "0.135", "$0.14"},
        {"negative_in_the_locale_form", "-89.75", "($89.75)"},
    };
    // Half cents go to the even cent (0.125 to 0.12, 0.135 to 0.14), and US negatives take
    // parentheses.
    for (const auto& c : amounts)
        EXPECT_EQ(summaryMoneyText(money(c.amount), us).toStdString(), c.text) << c.name;

    // The currency's own number of decimals, as the grids show money.
    EXPECT_EQ(summaryMoneyText(money("1234.5"), QLocale(QLocale::Japanese, QLocale::Japan)), u"￥1,234"_qs);
    // In the German form the symbol follows the amount after a no-break space, and the comma marks
    // the decimals.
    EXPECT_EQ(summaryMoneyText(money("1234.5"), QLocale(QLocale::German, QLocale::Germany)), u"1.234,50\u00a0€"_qs);
}

TEST(SummaryTexts, SixteenLabelsAndTheJsonKeys)
{
    PurchaseSummary s;
    s.periods = budgetPeriods(1, QDate(2024, 3, 15));
    s.add(location("3000", "2432.40", "1000", "2432.40"));
    s.cTotBudget = money("50000");
    s.numLocations = 1;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const auto labels = summaryLabelTexts(s, us);
    // Sixteen pairs of label name and text; the first two are this year's and last year's windows
    // for a January start.
    ASSERT_EQ(labels.size(), 16u);
    EXPECT_EQ(labels[0].first, u"lblCYTDDateRange"_qs);
    EXPECT_EQ(labels[0].second, u"1-Jan-2024 to 15-Mar-2024"_qs);
    EXPECT_EQ(labels[1].second, u"1-Jan-2023 to 15-Mar-2023"_qs);

    const QJsonObject o = QJsonDocument::fromJson(summaryJson(s)).object();
    // Each JSON key is its label's name without the three-letter lbl prefix.
    for (const auto& [label, text] : labels)
        EXPECT_TRUE(o.contains(label.mid(3))) << label.toStdString();
    EXPECT_EQ(o[u"CYTDPurchases"].toString(), u"3000.0000"_qs);
    // Money goes out as text with four decimals: 3000 − 2432.40 = 567.60 this year, 1000 − 2432.40
    // = −1432.40 last year.
    EXPECT_EQ(o[u"CYTDOverUnder"].toString(), u"567.6000"_qs);
    EXPECT_EQ(o[u"LYTDOverUnder"].toString(), u"-1432.4000"_qs);
    EXPECT_EQ(o[u"CYTDNumOver"].toInt(), 1);
    EXPECT_EQ(o[u"LYTDNumUnder"].toInt(), 1);
    EXPECT_EQ(o[u"CTotBudget"].toString(), u"50000.0000"_qs);
    EXPECT_EQ(o[u"NumLocations"].toInt(), 1);
    EXPECT_EQ(o[u"CYTDDateRange"][u"from"].toString(), u"2024-01-01"_qs);
    EXPECT_EQ(o[u"LYTDDateRange"][u"to"].toString(), u"2023-03-15"_qs);
}

}  // namespace
}  // namespace davu
