// Budget periods and the pro-rating rules of the corporate-account calculations,
// as free functions over plain values: the budget year's first day, this year's
// and last year's windows (both bounds inclusive), the year fraction and the
// rounding of budgets and budget quantities to date. No tables, no server.
#pragma once

#include "core/currency.h"
#include "core/value.h"

#include <QDate>
#include <cstdint>

namespace davu {

// The four dates that bound this year's window (curStart..today) and last year's
// (lastStart..lastEnd).
struct BudgetPeriods {
    QDate curStart;
    QDate today;
    QDate lastStart;
    QDate lastEnd;
    friend bool operator==(const BudgetPeriods&, const BudgetPeriods&) = default;
};

bool isValidStartMonth(int month);

// The month the calculations use for an account's stored start month: the month
// itself when it is 1 to 12, else 1 (a calendar budget year). Callers warn the
// user when the two differ.
int usableStartMonth(int storedMonth);

// The 1st of `startMonth` in today's year when today's month is that month or
// later, else in the year before. REQUIRES: isValidStartMonth(startMonth).
QDate budgetStartDate(int startMonth, QDate today);

// curStart as above; lastStart and lastEnd one year earlier, 29 February becoming
// 28 February. REQUIRES: isValidStartMonth(startMonth).
BudgetPeriods budgetPeriods(int startMonth, QDate today);

// Days from curStart to today over 365, to four decimals, halves to even:
// 0.0000 on the budget year's first day, 1.0000 at most.
Currency yearFraction(QDate curStart, QDate today);
inline Currency yearFraction(const BudgetPeriods& p) { return yearFraction(p.curStart, p.today); }

// from <= date <= to. A missing (invalid) date is in no window.
bool inDateRange(QDate date, QDate from, QDate to);

// Budget to date: budget × yf, to four decimals, halves to even.
Currency proRate(Currency budget, Currency yearFraction);

// Budget quantity to date: qty × yf to four decimals, then to a whole number,
// both halves to even.
std::int64_t proRateQty(std::int64_t qty, Currency yearFraction);

// An own amount (budget, maximum order total) when it is greater than 0, else the
// default. A null own amount counts as 0.
Currency ownOrDefault(const Value& own, Currency fallback);

}  // namespace davu
