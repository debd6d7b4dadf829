// The location purchase calculation and the location half of the purchase
// summary: pure work on the local tables, handed the budget periods and the
// account by the data module. They show nothing and reset no filter; the caller
// clears the filters and holds the display links off. Joins go through hash
// look-ups built once per call, so both are linear in the rows.
#pragma once

#include "corp/budget.h"
#include "corp/summary.h"

class QString;

namespace davu {
class Table;
}

namespace davu::corp {

// Sets the budgets, maximum order and year-to-date figures of every location of
// `locations` from its own amounts, else the defaults of `corpAcct` in
// `corpDefaults` (its department's row, else the account's row), and the
// maximum order and department of each invoice of a known location.
// REQUIRES: neither table filtered.
void calcLocationPurchInfo(Table& locations, Table& invoices, const Table& corpDefaults, const QString& corpAcct,
                           const BudgetPeriods& p);

// Sums the figures of every visible location into `s` (and counts them).
void sumLocations(const Table& locations, PurchaseSummary& s);

}  // namespace davu::corp
