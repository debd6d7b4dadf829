// The product-history download of TdmCA: invoice lines of contracted products,
// joined to their invoice (date, location, department) and to the location's
// product record (description, maximum quantity), with the quantities bought in
// this year's and last year's window added into the product rows.
#include "corp/tableguards.h"
#include "corp/tdmca.h"
#include "data/windowport.h"
#include "dataset/helpers.h"

namespace davu {

using corp::firstRowIndex;
using corp::joinKey;
using corp::LinksOff;

namespace {
struct QtyTotals {
    Currency qty;  // quantities are added with four decimals
    int lines = 0;
    bool touched = false;
    void add(double q)
    {
        qty += Currency::fromDouble(q);
        lines += q > 0 ? 1 : 0;
        touched = true;
    }
};
}  // namespace

void TdmCA::CADownloadProductHistory()
{
    progress(u"Downloading Product Purchase History..."_qs);
    const BudgetPeriods p = CASetYTDBudgetDates(budgetStartMonth());

    pointAtSession(qryObLnHst);
    qryObLnHst.refreshParams();
    qryObLnHst.setParam(u"HistDate", Value(historyStart()));
    qryObLnHst.open();
    dbProdHist.setFiltered(false);
    dbProdHist.setFilter(QString());
    dbProdHist.removeAll();
    port().setLabel(u"lblNumProdHist"_qs, QString::number(CountRecords(qryObLnHst)) + u" Records"_qs);

    progress(u"Calculating Product Purchase Information..."_qs);
    resetTableFilter(dbProducts, u"radgrpProdFilter");
    resetTableFilter(dbInvoices, u"radgrpInvcFilter");
    {
        LinksOff off{&dbProdHist, &dbProducts, &dbInvoices};

        const int invNo = dbInvoices.requireField(u"Invoice");
        const int invDate = dbInvoices.requireField(u"InvoiceDate");
        const int invAcct = dbInvoices.requireField(u"CustAcct");
        const int invName = dbInvoices.requireField(u"LocationName");
        const int invDept = dbInvoices.requireField(u"CorpDeptCode");
        const auto invoices = firstRowIndex(dbInvoices, [&](int r) { return dbInvoices.valueAt(r, invNo).toText(); });

        const int pAcct = dbProducts.requireField(u"CustAcct");
        const int pCode = dbProducts.requireField(u"ProductCode");
        const int pSize = dbProducts.requireField(u"SizeCode");
        const int pDesc = dbProducts.requireField(u"Description");
        const int pMax = dbProducts.requireField(u"MaxOrderQty");
        const auto products = firstRowIndex(dbProducts, [&](int r) {
            return joinKey({dbProducts.valueAt(r, pAcct).toText(), dbProducts.valueAt(r, pCode).toText(),
                            dbProducts.valueAt(r, pSize).toText()});
        });
        std::vector<QtyTotals> cur(dbProducts.visibleCount()), last(dbProducts.visibleCount());

        // Lines are joined while they are copied: a line that would be removed
        // (no invoice in dbInvoices, or no product record of the invoiced location
        // for its item) is never appended. A line whose invoice is missing cannot
        // be placed with any location, so it cannot be given another invoice's
        // date, location or department.
        const int n = qryObLnHst.visibleCount();
        for (int row = 0; row < n; ++row) {
            const QString invoice = qryObLnHst.valueAt(row, 0).toText();
            const auto inv = invoices.constFind(invoice);
            if (inv == invoices.cend())
                continue;
            const QString code = qryObLnHst.valueAt(row, 1).toText();
            const QString size = qryObLnHst.valueAt(row, 2).toText();
            const Value acct = dbInvoices.valueAt(*inv, invAcct);
            const auto prod = products.constFind(joinKey({acct.toText(), code, size}));
            if (prod == products.cend())
                continue;
            const Value qty = qryObLnHst.valueAt(row, 3);
            const Value date = dbInvoices.valueAt(*inv, invDate);

            dbProdHist.append();
            dbProdHist.setValue(0, Value(invoice));
            dbProdHist.setValue(1, Value(code));
            dbProdHist.setValue(2, Value(size));
            dbProdHist.setValue(3, qty);
            dbProdHist.setValue(4, dbProducts.valueAt(*prod, pMax));
            dbProdHist.setValue(5, dbProducts.valueAt(*prod, pDesc));
            dbProdHist.setValue(6, date);
            dbProdHist.setValue(7, acct);
            dbProdHist.setValue(8, dbInvoices.valueAt(*inv, invName));
            dbProdHist.setValue(9, dbInvoices.valueAt(*inv, invDept));
            dbProdHist.post();

            const QDate d = date.toDate();
            if (inDateRange(d, p.curStart, p.today))
                cur[*prod].add(qty.toDouble());
            if (inDateRange(d, p.lastStart, p.lastEnd))
                last[*prod].add(qty.toDouble());
        }
        qryObLnHst.close();

        // Products of a missing location start empty; an empty value counts as 0.
        const int ytdN = dbProducts.requireField(u"YTDNumOrders");
        const int ytdQ = dbProducts.requireField(u"YTDQty");
        const int lastN = dbProducts.requireField(u"LastYTDNumOrders");
        const int lastQ = dbProducts.requireField(u"LastYTDQty");
        const auto addInto = [&](const QtyTotals& t, int nField, int qField) {
            const Currency q = Currency::fromDouble(dbProducts.value(qField).toDouble()) + t.qty;
            dbProducts.setValue(qField, Value(q.toDouble()));
            if (t.lines > 0)
                dbProducts.setValue(nField, Value(dbProducts.value(nField).toInt() + t.lines));
        };
        for (int row = 0; row < int(cur.size()); ++row) {
            if (!cur[row].touched && !last[row].touched)
                continue;
            dbProducts.setCurrentRow(row);
            dbProducts.edit();
            if (cur[row].touched)
                addInto(cur[row], ytdN, ytdQ);
            if (last[row].touched)
                addInto(last[row], lastN, lastQ);
            dbProducts.post();
        }
        dbProducts.first();
        dbInvoices.first();
        dbProdHist.first();
    }
    dbProdHist.sort(u"LocationName;Description;InvoiceDate", {false, false, true});
    writeCount(u"lblNumProdHist", dbProdHist, u" Records");
    progress(QString());
}

}  // namespace davu
