/*
 * Computes budget-year boundaries and pro-rated amounts from a stored start month and today's
 * date. Every fraction and product is kept in Currency fixed point through mulDiv, so amounts
 * round the same way on each call.
 */
#include "corp/budget.h"

namespace davu {

bool isValidStartMonth(int month) { return month >= 1 && month <= 12; }

int usableStartMonth(int storedMonth) { return isValidStartMonth(storedMonth) ? storedMonth : 1; }

QDate budgetStartDate(int startMonth, QDate today)
{
    Q_ASSERT(isValidStartMonth(startMonth));
    // With start month 7 and today 15 Mar 2024, month 3 is before 7, so the year starts on 1 Jul
    // 2023. On 15 Jul 2024 it starts on 1 Jul 2024.
    const int year = today.month() >= startMonth ? today.year() : today.year() - 1;
    return QDate(year, startMonth, 1);
}

BudgetPeriods budgetPeriods(int startMonth, QDate today)
{
    BudgetPeriods p;
    p.curStart = budgetStartDate(startMonth, today);
    p.today = today;
    p.lastStart = p.curStart.addYears(-1);
    // QDate::addYears lands on the month's last valid day: 29 Feb -> 28 Feb.
    p.lastEnd = today.addYears(-1);
    return p;
}

Currency yearFraction(QDate curStart, QDate today)
{
    // For example, from 1 Jan 2023 to 1 Apr 2023 is 90 days, and 90/365 gives 0.2466.
    return Currency::fromWhole(1).mulDiv(curStart.daysTo(today), 365);
}

bool inDateRange(QDate date, QDate from, QDate to) { return date.isValid() && from <= date && date <= to; }

Currency proRate(Currency budget, Currency yf) { return budget.mulDiv(yf.units(), Currency::kScale); }

std::int64_t proRateQty(std::int64_t qty, Currency yf) { return proRate(Currency::fromWhole(qty), yf).roundToWhole(); }

Currency ownOrDefault(const Value& own, Currency fallback)
{
    const Currency c = own.toCurrency();
    // Negative own amounts also fall back to the default, not only zero and null.
    return c > Currency() ? c : fallback;
}

}  // namespace davu
