// Budget insight over plain values: what releasing a held order does to its
// location's budgets and product limits, the year's purchases month by month
// with the run-rate forecast, and the progress text of a download that counts
// its rows. The budget periods and the year fraction come from corp/budget.h and
// are never worked out here a second way. No tables, no server.
#pragma once

#include "corp/budget.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QLocale;

namespace davu {

// ---- release impact ----------------------------------------------------------

// The location's figures of the last location calculation. The YTD purchases
// come from invoices, so a held order is not in them yet.
struct ReleaseLocation {
    QString custAcct, name;
    Currency ytdPurchases, ytdBudget, annualBudget, maxOrderTotal;
};

// One item of the order (the ordered quantities of its lines of that product and
// size added up; quantities to four decimals), with the product's limits when it
// is a contracted product of the location.
struct ReleaseItem {
    QString productCode, sizeCode;
    Currency orderedQty;
    bool contracted = false;
    std::int64_t maxOrderQty = 0;      // 0: no maximum
    Currency ytdQty;                   // from invoices, as the YTD purchases
    std::int64_t annualBudgetQty = 0;  // 0: no budget quantity
    std::int64_t ytdBudgetQty = 0;
};

enum class ReleaseLimit { MaxOrderTotal, YtdBudget, AnnualBudget, ProductMaxOrderQty, ProductYtdBudgetQty };

// One limit the release would pass: `value` > `limit`. Products name their item;
// their value and limit are quantities.
struct ReleaseOverage {
    ReleaseLimit limit;
    Currency value, bound;
    QString productCode, sizeCode;
};

struct ReleaseImpact {
    ReleaseLocation location;
    Currency orderTotal;
    Currency ytdAfter;                 // ytdPurchases + orderTotal
    std::vector<ReleaseOverage> over;  // in the order of ReleaseLimit, products in item order
};

// Adds the lines' ordered quantities per item (first appearance keeps its place).
struct OrderLine {
    QString productCode, sizeCode;
    Currency orderedQty;
};
std::vector<ReleaseItem> itemsOfLines(const std::vector<OrderLine>& lines);

// What releasing an order of `orderTotal` does. A maximum order total of 0 and a
// product maximum of 0 set no limit; a product without an annual budget quantity
// has no budget quantity to pass; a budget of the location is passed when the
// YTD purchases after the release are greater than it.
ReleaseImpact releaseImpact(const ReleaseLocation& location, Currency orderTotal,
                            const std::vector<ReleaseItem>& items);

// The tab-separated lines of `davu --release-preview`, each ending in LF: money
// as a plain number with two decimals (halves to even), quantities plain.
QString releasePreviewText(const ReleaseImpact& impact);

// Money as a plain number with two decimals, halves to even: "1800.25", "-40.00".
QString plainMoney2(Currency amount);
// A quantity in its plain form: "12", "2.5".
QString plainQty(Currency qty);
// The limit's name as the preview prints it ("max order total", ...).
QString releaseLimitName(ReleaseLimit limit);

// ---- trends and forecast -----------------------------------------------------

// One invoice as the trends read it: its date and total (credit memos negative).
struct DatedAmount {
    QDate date;
    Currency amount;
};

struct TrendMonth {
    QDate month;                         // first day of the month
    Currency purchases;                  // invoices of the month up to today
    Currency lastYearPurchases;          // invoices of the same month a year earlier
    std::optional<Currency> cumulative;  // this year up to the month's end (or today); none for months not begun
    Currency budgetLine;                 // annual budget × the year fraction at the month's end
};

struct Trends {
    QString location;  // a CustAcct, or "all"
    BudgetPeriods periods;
    Currency annualBudget, ytdPurchases, ytdBudget, yearFraction;
    std::optional<Currency> forecastYearEnd;  // none on the budget year's first day
    std::optional<QDate> budgetReachedOn;     // none when not within the budget year
    std::vector<TrendMonth> months;           // twelve, from the budget year's first month
};

// The trends of one location or of the whole account. `ytdBudget` and
// `annualBudget` are those of the location calculation (summed for "all");
// `invoices` are the location's (or every located) invoices; the YTD purchases
// are those of this year's window.
Trends budgetTrends(const QString& location, const BudgetPeriods& periods, Currency annualBudget, Currency ytdBudget,
                    const std::vector<DatedAmount>& invoices);

// The last day of the budget year that begins on `curStart`.
QDate budgetYearEnd(QDate curStart);

// The JSON of `davu --forecast --json`.
QByteArray trendsJson(const Trends& t);

// ---- progress ----------------------------------------------------------------

// "Downloading Invoice History Information... 120,000 rows": the step's text and
// the rows received so far, grouped as the locale groups numbers.
QString progressWithRows(const QString& text, qint64 rows, const QLocale& locale);

}  // namespace davu
