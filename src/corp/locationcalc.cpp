/*
 * Fills each location's budget and year-to-date figures from its own amounts or the corporate
 * defaults, and totals the invoices into them. calcLocationPurchInfo runs three passes: each
 * location row gets its budgets and maximum order set and its counts zeroed; each invoice of a
 * known account then gets that location's maximum order and department stamped on it and is added
 * to per-location window totals; last, the touched locations get those totals written.
 * sumLocations then adds every visible location's six figures into a summary.
 */
#include "corp/locationcalc.h"

#include "corp/tableguards.h"
#include "dataset/table.h"

#include <QHash>
#include <optional>

namespace davu::corp {

namespace {
struct Defaults {
    Currency currentBudget, lastBudget, maxOrder;
};

// The location defaults of one corporate account by department: a department's
// own row, else the account's row with an empty department, else none. Rows of
// other accounts are never used.
class DefaultsLookup {
public:
    // Keeps only the first row of each department of `corpAcct`: rows (A, empty, 10), (A, D1, 20),
    // (A, D1, 30) and (B, D1, 40) give, for A, empty to 10 and D1 to 20.
    DefaultsLookup(const Table& q, const QString& corpAcct)
    {
        const int acct = q.requireField(u"CorpAcctCode");
        const int dept = q.requireField(u"CorpDeptCode");
        const int cur = q.requireField(u"CACustCurrentBudgetDflt");
        const int last = q.requireField(u"CACustLastBudgetDflt");
        const int max = q.requireField(u"CACustMaxOrderDflt");
        for (int row = 0; row < q.visibleCount(); ++row) {
            if (q.valueAt(row, acct).toText() != corpAcct)
                continue;
            const QString d = q.valueAt(row, dept).toText();
            if (!byDept_.contains(d))
                byDept_.insert(d, {q.valueAt(row, cur).toCurrency(), q.valueAt(row, last).toCurrency(),
                                   q.valueAt(row, max).toCurrency()});
        }
    }
    // An exact department wins, then the empty department's row; a location with an empty
    // department looks up the same row twice.
    std::optional<Defaults> find(const QString& dept) const
    {
        auto it = byDept_.constFind(dept);
        if (it == byDept_.cend())
            it = byDept_.constFind(QString());
        if (it == byDept_.cend())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QString, Defaults> byDept_;
};

// Credit memos add their total to purchases but not to the order count; touched marks a location
// to write back even when its sums are zero.
struct WindowTotals {
    Currency purchases;
    int orders = 0;
    bool touched = false;
    void add(Currency total, bool isOrder)
    {
        purchases += total;
        orders += isOrder ? 1 : 0;
        touched = true;
    }
};
}  // namespace

void calcLocationPurchInfo(Table& dbLocations, Table& dbInvoices, const Table& corpDefaults, const QString& corpAcct,
                           const BudgetPeriods& p)
{
    const Currency yf = yearFraction(p);
    const DefaultsLookup defaults(corpDefaults, corpAcct);

    const int locAcct = dbLocations.requireField(u"CustAcct");
    const int locDept = dbLocations.requireField(u"CorpDeptCode");
    const int ownBudget = dbLocations.requireField(u"CustAnnualBudget");
    const int ownLast = dbLocations.requireField(u"CustLastBudget");
    const int ownMax = dbLocations.requireField(u"CustMaxOrderTotal");
    const int annual = dbLocations.requireField(u"AnnualBudget");
    const int lastYear = dbLocations.requireField(u"LastYearBudget");
    const int maxOrder = dbLocations.requireField(u"MaxOrderTotal");
    const int ytdOrders = dbLocations.requireField(u"YTDNumOrders");
    const int ytdPurch = dbLocations.requireField(u"YTDPurchases");
    const int ytdBudget = dbLocations.requireField(u"YTDBudget");
    const int lastOrders = dbLocations.requireField(u"LastYTDNumOrders");
    const int lastPurch = dbLocations.requireField(u"LastYTDPurchases");
    const int lastBudget = dbLocations.requireField(u"LastYTDBudget");

    const int nLoc = dbLocations.visibleCount();
    for (int row = 0; row < nLoc; ++row) {
        dbLocations.setCurrentRow(row);
        // A location without a defaults row of its department or of its account
        // has no defaults: only its own positive amounts count.
        const Defaults d = defaults.find(dbLocations.value(locDept).toText()).value_or(Defaults{});
        const Currency a = ownOrDefault(dbLocations.value(ownBudget), d.currentBudget);
        const Currency l = ownOrDefault(dbLocations.value(ownLast), d.lastBudget);
        // Counts and purchases are zeroed for every location here, so one with no invoices in
        // either window ends at zero and the last pass may skip it.
        dbLocations.edit();
        dbLocations.setValue(annual, Value(a));
        dbLocations.setValue(lastYear, Value(l));
        dbLocations.setValue(maxOrder, Value(ownOrDefault(dbLocations.value(ownMax), d.maxOrder)));
        dbLocations.setValue(ytdOrders, Value(0));
        dbLocations.setValue(ytdPurch, Value(Currency()));
        dbLocations.setValue(lastOrders, Value(0));
        dbLocations.setValue(lastPurch, Value(Currency()));
        // The pro-rated budgets use this year's fraction for both the annual and last year's
        // budget.
        dbLocations.setValue(ytdBudget, Value(proRate(a, yf)));
        dbLocations.setValue(lastBudget, Value(proRate(l, yf)));
        dbLocations.post();
    }

    // Keyed by account text; every invoice of an account is added to the one row this gives, which
    // also indexes the totals vectors below.
    const auto locations = firstRowIndex(dbLocations, [&](int r) { return dbLocations.valueAt(r, locAcct).toText(); });
    std::vector<WindowTotals> cur(nLoc), last(nLoc);

    const int acct = dbInvoices.requireField(u"CustAcct");
    const int date = dbInvoices.requireField(u"InvoiceDate");
    const int total = dbInvoices.requireField(u"OrderTotal");
    const int type = dbInvoices.requireField(u"Type");
    const int invMax = dbInvoices.requireField(u"MaxOrderTotal");
    const int invDept = dbInvoices.requireField(u"CorpDeptCode");
    const int nInv = dbInvoices.visibleCount();
    for (int row = 0; row < nInv; ++row) {
        // The invoices are read in their shown order, which need not be the
        // order they were stored in.
        dbInvoices.prefetchAhead(row);
        const auto loc = locations.constFind(dbInvoices.valueAt(row, acct).toText());
        if (loc == locations.cend())
            continue;
        dbInvoices.setCurrentRow(row);
        dbInvoices.edit();
        // The values stamped come from the first pass, so it must run before this loop.
        dbInvoices.setValue(invMax, dbLocations.valueAt(*loc, maxOrder));
        dbInvoices.setValue(invDept, dbLocations.valueAt(*loc, locDept));
        dbInvoices.post();

        const QDate d = dbInvoices.value(date).toDate();
        const Currency t = dbInvoices.value(total).toCurrency();
        // Any type other than CM counts as an order.
        const bool isOrder = dbInvoices.value(type).toText() != u"CM";
        // The two windows are tested separately, so an invoice falling in both counts in both.
        if (inDateRange(d, p.curStart, p.today))
            cur[*loc].add(t, isOrder);
        if (inDateRange(d, p.lastStart, p.lastEnd))
            last[*loc].add(t, isOrder);
    }

    // Untouched locations keep the zeros of the first pass.
    for (int row = 0; row < nLoc; ++row) {
        if (!cur[row].touched && !last[row].touched)
            continue;
        dbLocations.setCurrentRow(row);
        dbLocations.edit();
        dbLocations.setValue(ytdOrders, Value(cur[row].orders));
        dbLocations.setValue(ytdPurch, Value(cur[row].purchases));
        dbLocations.setValue(lastOrders, Value(last[row].orders));
        dbLocations.setValue(lastPurch, Value(last[row].purchases));
        dbLocations.post();
    }
    dbLocations.first();
    dbInvoices.first();
}

void sumLocations(const Table& locations, PurchaseSummary& s)
{
    // The figures are listed in the order each summary entry is built from them, so changing one
    // order without the other mixes them up.
    const int fields[] = {
        locations.requireField(u"YTDPurchases"),  locations.requireField(u"YTDBudget"),
        locations.requireField(u"AnnualBudget"),  locations.requireField(u"LastYTDPurchases"),
        locations.requireField(u"LastYTDBudget"), locations.requireField(u"LastYearBudget"),
    };
    const int n = locations.visibleCount();
    for (int row = 0; row < n; ++row) {
        const auto c = [&](int i) { return locations.valueAt(row, fields[i]).toCurrency(); };
        s.add({c(0), c(1), c(2), c(3), c(4), c(5)});
    }
    // The figures are added onto what `s` held, but the count is assigned, not added.
    s.numLocations = n;
}

}  // namespace davu::corp
