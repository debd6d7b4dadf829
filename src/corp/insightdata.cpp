// The budget insight of TdmCA: the figures of a release and of the trends read
// from the local tables (and, for a release, the order's lines from the server),
// handed to the pure rules of corp/insight.h.
#include "corp/tableguards.h"
#include "corp/tdmca.h"

#include <QSet>

namespace davu {

namespace {

// Lets every row of a table be read whatever filter the user set, and puts the
// filter and the cursor back afterwards.
class AllRows {
public:
    // The members are initialised in declaration order, so the links are taken off before the
    // filter is read and cleared, and the saved row is the cursor's place among the filtered rows.
    explicit AllRows(Table& t)
        : t_(t), links_{&t}, expression_(t.filter()), filtered_(t.filtered()), row_(t.currentRow())
    {
        if (filtered_)
            t_.setFiltered(false);
    }
    ~AllRows()
    {
        // The saved expression is set again before filtering is turned back on, so the same rows
        // are hidden as before.
        if (filtered_) {
            t_.setFilter(expression_);
            t_.setFiltered(true);
        }
        // The cursor goes back only if its index is still in range: a saved row 5 with only three
        // rows visible after refiltering leaves the cursor where it is. The links member is
        // destroyed after this body, so the links come back only once the filter and cursor are
        // restored.
        if (row_ >= 0 && row_ < t_.visibleCount())
            t_.setCurrentRow(row_);
    }
    AllRows(const AllRows&) = delete;
    AllRows& operator=(const AllRows&) = delete;

private:
    Table& t_;
    corp::LinksOff links_;
    QString expression_;
    bool filtered_;
    int row_;
};

// Reads the item and R lines of one order in line-number order, as product code, size code and a
// quantity that passes through a double into Currency.
std::vector<OrderLine> orderLines(Connection& connection, const QString& orderNum)
{
    RemoteQuery q(u"qryReleaseLines"_qs, &connection);
    q.setSql({u"SELECT T.\"Prod Code\", T.\"Size Code\", T.\"## Ordered\""_qs, u"FROM OB_ORDET T"_qs,
              u"WHERE T.\"Order #\" = :OrderNum"_qs, u"   and (T.\"Line Type\" = 'I' OR T.\"Line Type\" = 'R')"_qs,
              u"ORDER BY T.\"Line #\""_qs});
    q.setDeclaredFields({{u"ProductCode"_qs, FieldType::String, 8},
                         {u"SizeCode"_qs, FieldType::String, 5},
                         {u"OrderQty"_qs, FieldType::Float, 0}});
    q.setParam(u"OrderNum", orderNum);
    q.open();
    std::vector<OrderLine> lines;
    for (int r = 0; r < q.visibleCount(); ++r)
        lines.push_back(
            {q.valueAt(r, 0).toText(), q.valueAt(r, 1).toText(), Currency::fromDouble(q.valueAt(r, 2).toDouble())});
    q.close();
    return lines;
}

}  // namespace

// Gathers the order's account and total, its item lines, the location's budget figures and each
// item's contract figures for releaseImpact. With no control row for the order it returns no value
// and leaves `locked` unwritten; otherwise only a Locked? value of exactly Y sets it true.
std::optional<ReleaseImpact> TdmCA::CAReleaseImpact(const QString& orderNum, bool* locked)
{
    RemoteQuery order(u"qrecReleaseOrder"_qs, &AstaClientSocket1);
    order.setSql({u"SELECT T.\"Cust Acct\", T.\"Merch Total\", T.\"Locked?\" FROM OB_ORCTL T"_qs,
                  u"WHERE T.\"Order #\" = :OrderNum"_qs});
    order.setDeclaredFields({{u"CustAcct"_qs, FieldType::String, 8},
                             {u"OrderTotal"_qs, FieldType::Currency, 0},
                             {u"Locked"_qs, FieldType::String, 1}});
    order.setParam(u"OrderNum", orderNum);
    order.open();
    if (order.isEmpty())
        return std::nullopt;
    const QString custAcct = order.valueAt(0, 0).toText();
    const Currency orderTotal = order.valueAt(0, 1).toCurrency();
    if (locked)
        *locked = order.valueAt(0, 2).toText() == u"Y";
    order.close();

    std::vector<ReleaseItem> items = itemsOfLines(orderLines(AstaClientSocket1, orderNum));
    // Product info is fetched only when the table has no rows and no filter, as a filtered table
    // can look empty while holding rows.
    if (dbProducts.isEmpty() && !dbProducts.filtered())
        CADownloadProductInfo();

    ReleaseLocation loc;
    loc.custAcct = custAcct;
    {
        // Each guard's scope ends before the next table is read, so the user's filter and cursor
        // are back before the products are scanned.
        AllRows all(dbLocations);
        const int row = dbLocations.findRow(u"CustAcct", {Value(custAcct)});
        if (row >= 0) {
            const auto money = [&](const char16_t* f) {
                return dbLocations.valueAt(row, dbLocations.requireField(QStringView(f))).toCurrency();
            };
            loc.name = dbLocations.valueAt(row, dbLocations.requireField(u"LocationName")).toText();
            loc.ytdPurchases = money(u"YTDPurchases");
            loc.ytdBudget = money(u"YTDBudget");
            loc.annualBudget = money(u"AnnualBudget");
            loc.maxOrderTotal = money(u"MaxOrderTotal");
        }
    }
    {
        AllRows all(dbProducts);
        const int acct = dbProducts.requireField(u"CustAcct"), code = dbProducts.requireField(u"ProductCode"),
                  size = dbProducts.requireField(u"SizeCode");
        // Each item scans every product row for its account, product code and size code, so the
        // cost is items times rows; the first matching row wins, and an item with none keeps what
        // itemsOfLines gave it.
        for (ReleaseItem& item : items) {
            for (int r = 0; r < dbProducts.visibleCount(); ++r) {
                if (dbProducts.valueAt(r, acct).toText() != custAcct
                    || dbProducts.valueAt(r, code).toText() != item.productCode
                    || dbProducts.valueAt(r, size).toText() != item.sizeCode)
                    continue;
                const auto field = [&](const char16_t* f) {
                    return dbProducts.valueAt(r, dbProducts.requireField(QStringView(f)));
                };
                item.contracted = true;
                item.maxOrderQty = field(u"MaxOrderQty").toInt();
                // YTDQty keeps its decimals by going through a double into Currency; the other
                // quantities are read as integers.
                item.ytdQty = Currency::fromDouble(field(u"YTDQty").toDouble());
                item.annualBudgetQty = field(u"AnnualBudgetQty").toInt();
                item.ytdBudgetQty = field(u"YTDBudgetQty").toInt();
                break;
            }
        }
    }
    return releaseImpact(loc, orderTotal, items);
}

Trends TdmCA::CATrends(const QString& custAcct)
{
    const BudgetPeriods periods = CASetYTDBudgetDates(budgetStartMonth());
    Currency annual, ytdBudget;
    QSet<QString> located;
    {
        AllRows all(dbLocations);
        const int acct = dbLocations.requireField(u"CustAcct"), ann = dbLocations.requireField(u"AnnualBudget"),
                  ytd = dbLocations.requireField(u"YTDBudget");
        for (int r = 0; r < dbLocations.visibleCount(); ++r) {
            const QString a = dbLocations.valueAt(r, acct).toText();
            if (!custAcct.isEmpty() && a != custAcct)
                continue;
            if (located.contains(a))
                continue;  // the location calculation fills only a key's first row
            located.insert(a);
            // Budgets are added over the accounts, so with an empty account, which means every
            // account, they are the totals of all locations.
            annual += dbLocations.valueAt(r, ann).toCurrency();
            ytdBudget += dbLocations.valueAt(r, ytd).toCurrency();
        }
    }
    std::vector<DatedAmount> invoices;
    {
        AllRows all(dbInvoices);
        const int acct = dbInvoices.requireField(u"CustAcct"), date = dbInvoices.requireField(u"InvoiceDate"),
                  total = dbInvoices.requireField(u"OrderTotal");
        // Only invoices of an account counted above are kept, so invoices without a location row
        // are left out even when every account is asked for.
        for (int r = 0; r < dbInvoices.visibleCount(); ++r)
            if (located.contains(dbInvoices.valueAt(r, acct).toText()))
                invoices.push_back({dbInvoices.valueAt(r, date).toDate(), dbInvoices.valueAt(r, total).toCurrency()});
    }
    return budgetTrends(custAcct.isEmpty() ? u"all"_qs : custAcct, periods, annual, ytdBudget, invoices);
}

}  // namespace davu
