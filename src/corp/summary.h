// The purchase summary: totals of the location figures over all locations for
// this year's and last year's window, the counts of locations over and under
// their budgets to date, and the texts of the Summary page's sixteen labels. Pure
// values: the data module feeds it one location at a time.
#pragma once

#include "corp/budget.h"

#include <QString>
#include <utility>
#include <vector>

class QLocale;

namespace davu {

// One location's figures as the summary reads them (an empty value is 0).
struct LocationFigures {
    Currency ytdPurchases, ytdBudget, annualBudget;
    Currency lastYtdPurchases, lastYtdBudget, lastYearBudget;
};

struct PurchaseSummary {
    BudgetPeriods periods;
    Currency cytdPurchases, cytdBudget, cSumBudgets;
    Currency lytdPurchases, lytdBudget, lSumBudgets;
    int cytdNumOver = 0, cytdNumUnder = 0;
    int lytdNumOver = 0, lytdNumUnder = 0;
    // The account's own annual budgets (not the sum of the locations').
    Currency cTotBudget, lTotBudget;
    int numLocations = 0;

    // Adds one location; one whose purchases equal its budget to date is neither
    // over nor under.
    void add(const LocationFigures& loc);
    // Positive when over budget.
    Currency cytdOverUnder() const { return cytdPurchases - cytdBudget; }
    Currency lytdOverUnder() const { return lytdPurchases - lytdBudget; }
};

// "1-Jan-2024": day without a leading zero, the locale's short month name, year.
QString summaryDateText(QDate date, const QLocale& locale);
// The locale's money form (Currency::toMoney): its currency symbol and its number
// of currency decimals, as the grids show money.
QString summaryMoneyText(Currency amount, const QLocale& locale);

// The sixteen label texts, keyed by control name ("lblCYTDPurchases", ...), in
// the order of the page: date ranges, purchases, budgets, over/under, counts,
// annual budgets, sums of location budgets; this year before last year.
std::vector<std::pair<QString, QString>> summaryLabelTexts(const PurchaseSummary& s, const QLocale& locale);

// The same sixteen values plus "NumLocations" as a JSON object for scripts:
// dates as YYYY-MM-DD ({"from","to"} per range), money as four-decimal strings,
// counts as integers.
QByteArray summaryJson(const PurchaseSummary& s);

}  // namespace davu
