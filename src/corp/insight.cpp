/*
 * Works out budget figures from plain values, with no tables involved. itemsOfLines sums order
 * lines per product and size. The caller fills each item's limits, and releaseImpact compares the
 * location and items against them, listing every limit passed. releasePreviewText prints the
 * result. budgetTrends adds up dated invoice amounts into year-to-date totals, a run-rate
 * forecast, the day the annual budget would be reached and twelve monthly rows, and trendsJson
 * writes them out. progressWithRows formats the row count that the download counter shows.
 */
#include "corp/insight.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace davu {

// ---- release impact ----------------------------------------------------------

std::vector<ReleaseItem> itemsOfLines(const std::vector<OrderLine>& lines)
{
    std::vector<ReleaseItem> items;
    for (const OrderLine& l : lines) {
        // Linear search with exact, case-sensitive comparison. Example: lines A/1 qty 2, B/"" qty
        // 1, A/1 qty 3 give A/1 qty 5 then B qty 1.
        auto it = std::find_if(items.begin(), items.end(), [&](const ReleaseItem& i) {
            return i.productCode == l.productCode && i.sizeCode == l.sizeCode;
        });
        if (it == items.end()) {
            ReleaseItem item;
            item.productCode = l.productCode;
            item.sizeCode = l.sizeCode;
            items.push_back(item);
            // Taken again after push_back, which may move the vector's storage.
            it = items.end() - 1;
        }
        it->orderedQty += l.orderedQty;
    }
    return items;
}

ReleaseImpact releaseImpact(const ReleaseLocation& location, Currency orderTotal, const std::vector<ReleaseItem>& items)
{
    ReleaseImpact r;
    r.location = location;
    r.orderTotal = orderTotal;
    r.ytdAfter = location.ytdPurchases + orderTotal;
    const Currency zero;
    // Only the maximum order total is skipped when 0; the two budgets are always compared, so a
    // zero budget is passed by any positive ytdAfter.
    if (location.maxOrderTotal > zero && orderTotal > location.maxOrderTotal)
        r.over.push_back({ReleaseLimit::MaxOrderTotal, orderTotal, location.maxOrderTotal, {}, {}});
    // Example: YTD purchases 1000 plus an order of 300 give 1300; against a YTD budget of 1200
    // this adds a YtdBudget overage of 1300 over 1200.
    if (r.ytdAfter > location.ytdBudget)
        r.over.push_back({ReleaseLimit::YtdBudget, r.ytdAfter, location.ytdBudget, {}, {}});
    if (r.ytdAfter > location.annualBudget)
        r.over.push_back({ReleaseLimit::AnnualBudget, r.ytdAfter, location.annualBudget, {}, {}});
    // Two separate loops keep every ProductMaxOrderQty entry ahead of every ProductYtdBudgetQty
    // entry, whatever the item order.
    for (const ReleaseItem& i : items) {
        const Currency max = Currency::fromWhole(i.maxOrderQty);
        if (i.contracted && i.maxOrderQty > 0 && i.orderedQty > max)
            r.over.push_back({ReleaseLimit::ProductMaxOrderQty, i.orderedQty, max, i.productCode, i.sizeCode});
    }
    for (const ReleaseItem& i : items) {
        const Currency after = i.ytdQty + i.orderedQty;
        const Currency budget = Currency::fromWhole(i.ytdBudgetQty);
        // The check requires an annual budget quantity but compares the purchases to the YTD
        // budget quantity.
        if (i.contracted && i.annualBudgetQty > 0 && after > budget)
            r.over.push_back({ReleaseLimit::ProductYtdBudgetQty, after, budget, i.productCode, i.sizeCode});
    }
    return r;
}

QString plainMoney2(Currency amount)
{
    // Rounds the units to whole cents. The sign is taken off before splitting, so -0.25 gives
    // cents -25, whole 0 and frac 25, printed "-0.25".
    const std::int64_t cents = divRoundHalfEven(amount.units(), Currency::kScale / 100);
    const std::int64_t whole = (cents < 0 ? -cents : cents) / 100;
    const std::int64_t frac = (cents < 0 ? -cents : cents) % 100;
    return (cents < 0 ? u"-"_qs : QString()) + QString::number(whole) + u'.'
           + QString::number(frac).rightJustified(2, u'0');
}

QString plainQty(Currency qty) { return shortestDecimal(qty.toDouble(), 4); }

QString releaseLimitName(ReleaseLimit limit)
{
    switch (limit) {
    case ReleaseLimit::MaxOrderTotal: return u"max order total"_qs;
    case ReleaseLimit::YtdBudget: return u"ytd budget"_qs;
    case ReleaseLimit::AnnualBudget: return u"annual budget"_qs;
    case ReleaseLimit::ProductMaxOrderQty: return u"product max order qty"_qs;
    case ReleaseLimit::ProductYtdBudgetQty: return u"product ytd budget qty"_qs;
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return {};
}

QString releasePreviewText(const ReleaseImpact& r)
{
    QStringList lines;
    lines << u"location\t"_qs + r.location.custAcct + u'\t' + r.location.name;
    const std::pair<const char16_t*, Currency> figures[] = {
        {u"order total", r.orderTotal},
        {u"ytd purchases", r.location.ytdPurchases},
        {u"ytd after release", r.ytdAfter},
        {u"ytd budget", r.location.ytdBudget},
        {u"annual budget", r.location.annualBudget},
        {u"max order total", r.location.maxOrderTotal},
    };
    for (const auto& [name, amount] : figures)
        lines << QString::fromUtf16(name) + u'\t' + plainMoney2(amount);
    for (const ReleaseOverage& o : r.over) {
        const bool product =
            o.limit == ReleaseLimit::ProductMaxOrderQty || o.limit == ReleaseLimit::ProductYtdBudgetQty;
        QStringList cells{u"over"_qs, releaseLimitName(o.limit)};
        // Product overages print code, size and two quantities; location overages print two money
        // amounts, e.g. "over\tmax order total\t1500.00\t1200.00".
        if (product)
            cells << o.productCode << o.sizeCode << plainQty(o.value) << plainQty(o.bound);
        else
            cells << plainMoney2(o.value) << plainMoney2(o.bound);
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

// ---- trends and forecast -----------------------------------------------------

namespace {
Currency sumWithin(const std::vector<DatedAmount>& invoices, QDate from, QDate to)
{
    Currency sum;
    for (const DatedAmount& i : invoices)
        if (inDateRange(i.date, from, to))
            sum += i.amount;
    return sum;
}

std::int64_t ceilDiv(__int128 a, __int128 b)  // REQUIRES: a >= 0, b > 0
{
    // Rounds up. Example: a 7, b 2 gives (7 + 1) / 2 = 4.
    return std::int64_t((a + b - 1) / b);
}
}  // namespace

// The day before the same date a year later.
QDate budgetYearEnd(QDate curStart) { return curStart.addYears(1).addDays(-1); }

Trends budgetTrends(const QString& location, const BudgetPeriods& periods, Currency annualBudget, Currency ytdBudget,
                    const std::vector<DatedAmount>& invoices)
{
    Trends t;
    t.location = location;
    t.periods = periods;
    t.annualBudget = annualBudget;
    t.ytdBudget = ytdBudget;
    t.yearFraction = yearFraction(periods);
    t.ytdPurchases = sumWithin(invoices, periods.curStart, periods.today);
    // A zero year fraction gives no forecast, which also avoids dividing by zero.
    if (t.yearFraction > Currency()) {
        // forecast = YTD purchases / YF, to four decimals, halves to even.
        t.forecastYearEnd = Currency::fromUnits(
            divRoundHalfEven(__int128(t.ytdPurchases.units()) * Currency::kScale, t.yearFraction.units()));
        // At that rate the purchases after n days of the year are forecast × n / 365
        // (the year fraction's own measure); the budget is reached on the first
        // day on which that is at least the annual budget.
        const Currency rate = *t.forecastYearEnd;
        // These checks keep ceilDiv's preconditions (a >= 0, b > 0). Example: budget 1000 at a
        // rate of 1200 gives ceil(365000 / 1200) = 305 days after curStart.
        if (annualBudget > Currency() && rate > Currency()) {
            const QDate on = periods.curStart.addDays(ceilDiv(__int128(annualBudget.units()) * 365, rate.units()));
            if (on <= budgetYearEnd(periods.curStart))
                t.budgetReachedOn = on;
        }
    }
    for (int i = 0; i < 12; ++i) {
        TrendMonth m;
        m.month = periods.curStart.addMonths(i);
        const QDate end = m.month.addMonths(1).addDays(-1);
        // The current month is counted only up to today.
        const QDate until = std::min(end, periods.today);
        m.purchases = sumWithin(invoices, m.month, until);
        const QDate last = periods.lastStart.addMonths(i);
        m.lastYearPurchases = sumWithin(invoices, last, last.addMonths(1).addDays(-1));
        // Months that have not begun keep no cumulative value, which trendsJson writes as null.
        if (m.month <= periods.today)
            m.cumulative = sumWithin(invoices, periods.curStart, until);
        m.budgetLine = proRate(annualBudget, yearFraction(periods.curStart, end));
        t.months.push_back(m);
    }
    return t;
}

QByteArray trendsJson(const Trends& t)
{
    QJsonArray months;
    for (const TrendMonth& m : t.months) {
        // Money is written as Currency text rather than a JSON number.
        months.append(QJsonObject{
            {u"month"_qs, m.month.toString(u"yyyy-MM")},
            {u"purchases"_qs, m.purchases.toString()},
            {u"last_year_purchases"_qs, m.lastYearPurchases.toString()},
            {u"cumulative"_qs, m.cumulative ? QJsonValue(m.cumulative->toString()) : QJsonValue()},
        });
    }
    const QJsonObject o{
        {u"location"_qs, t.location},
        {u"budget_start"_qs, t.periods.curStart.toString(Qt::ISODate)},
        {u"annual_budget"_qs, t.annualBudget.toString()},
        {u"ytd_purchases"_qs, t.ytdPurchases.toString()},
        {u"ytd_budget"_qs, t.ytdBudget.toString()},
        {u"year_fraction"_qs, t.yearFraction.toString()},
        {u"forecast_year_end"_qs, t.forecastYearEnd ? QJsonValue(t.forecastYearEnd->toString()) : QJsonValue()},
        {u"budget_reached_on"_qs,
         t.budgetReachedOn ? QJsonValue(t.budgetReachedOn->toString(Qt::ISODate)) : QJsonValue()},
        {u"months"_qs, months},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// ---- progress ----------------------------------------------------------------

QString progressWithRows(const QString& text, qint64 rows, const QLocale& locale)
{
    // locale.toString groups the digits, e.g. 120000 as "120,000" in an English locale.
    return text + u' ' + locale.toString(rows) + u" rows"_qs;
}

}  // namespace davu
