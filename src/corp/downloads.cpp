// The downloads of TdmCA: each replaces one local table's rows with those of a
// template query pointed at the session's account and department, then joins the
// rows to their locations (and, for product history, to invoices and products).
#include "corp/corptables.h"
#include "corp/tableguards.h"
#include "corp/tdmca.h"
#include "data/windowport.h"
#include "dataset/helpers.h"

#include <QElapsedTimer>

namespace davu {

using corp::firstRowIndex;
using corp::LinksOff;

namespace {
// Points the query at the session, sets HistDate when asked and opens it.
void openForSession(const TdmCA& ca, RemoteQuery& query, std::optional<QDate> histDate)
{
    // The query is pointed at the session before its parameters are refreshed, so any parameter
    // list is the one of the query as it will run.
    ca.pointAtSession(query);
    if (!query.paramNames().isEmpty()) {
        query.refreshParams();
        // HistDate is set only when the query has parameters and a date was asked for; a query
        // without parameters is opened as is.
        if (histDate)
            query.setParam(u"HistDate", Value(*histDate));
    }
    query.open();
}

void clearRows(Table& table)
{
    // Both the filtering switch and the filter text are reset, so every copied row is visible to
    // the visibleCount loops that follow a download.
    table.setFiltered(false);
    table.setFilter(QString());
    table.removeAll();
}
}  // namespace

std::function<void(qint64)> TdmCA::rowCounter()
{
    // The step's progress text gains the rows received so far: at the first
    // chunk, then at most four times a second.
    return [this, shown = QElapsedTimer()](qint64 rows) mutable {
        if (shown.isValid() && shown.elapsed() < 250)
            return;
        shown.start();
        port().setStatusPanel(1, progressWithRows(progressText_, rows, locale_));
        port().repaintNow();
    };
}

void TdmCA::download(RemoteQuery& query, Table& table, bool withHistDate)
{
    query.setRowsReceived(rowCounter());
    // Clears the counter on every way out of download, thrown errors included, so the query keeps
    // no callback into this step once it returns.
    struct Unhook {
        RemoteQuery& q;
        ~Unhook() { q.setRowsReceived({}); }
    } unhook{query};
    openForSession(*this, query, withHistDate ? std::optional(historyStart()) : std::nullopt);
    // Emptied only now: a query that fails to open leaves the old rows in place.
    clearRows(table);
    CopyDataSetRows(query, table);
}

void TdmCA::CADownloadLocationInfo()
{
    progress(u"Downloading Location Information..."_qs);
    download(qryArCusts, dbLocations, false);
    // Sorted by name, with the account breaking ties between locations of the same name.
    dbLocations.sort(u"LocationName;CustAcct");
    qryArCusts.close();
    const QString count = QString::number(CountRecords(dbLocations)) + u" Locations"_qs;
    // Both labels receive the same count text.
    port().setLabel(u"lblNumCustPurchs"_qs, count);
    port().setLabel(u"lblNumLocations"_qs, count);
    progress(QString());
}

void TdmCA::CADownloadInvoiceHistory()
{
    progress(u"Downloading Invoice History Information..."_qs);
    download(qryObInHst, dbInvoices, true);
    dbInvoices.sort(u"LocationName;Invoice");
    qryObInHst.close();
    writeCount(u"lblNumHistInvcs", dbInvoices, u" Invoices");
    progress(QString());
}

void TdmCA::CADownloadProductInfo()
{
    // The busy state is reset by Restore even if either step throws.
    port().setBusy(true);
    struct Restore {
        WindowPort& p;
        ~Restore() { p.setBusy(false); }
    } restore{port()};
    // Products come first: the history download joins its lines to products as well as invoices.
    CADownloadProducts();
    CADownloadProductHistory();
}

void TdmCA::CADownloadProducts()
{
    progress(u"Downloading Product Information..."_qs);
    download(qryArCProd, dbProducts, false);
    qryArCProd.close();
    writeCount(u"lblNumCustProds", dbProducts, u" Products");

    // One year fraction, worked out from the budget start month, serves every product row below.
    const Currency yf = yearFraction(CASetYTDBudgetDates(budgetStartMonth()));
    // The locations' filter is reset before the lookup index is built from dbLocations' rows.
    resetTableFilter(dbLocations, u"radgrpCustFilter");
    {
        // The guard spans the edit loop and the two first() calls; its scope ends before the sort.
        LinksOff off{&dbProducts, &dbLocations};
        const int locAcct = dbLocations.requireField(u"CustAcct");
        const int locName = dbLocations.requireField(u"LocationName");
        const int locDept = dbLocations.requireField(u"CorpDeptCode");
        const auto locations =
            firstRowIndex(dbLocations, [&](int r) { return dbLocations.valueAt(r, locAcct).toText(); });

        const int acct = dbProducts.requireField(u"CustAcct");
        const int name = dbProducts.requireField(u"LocationName");
        const int dept = dbProducts.requireField(u"CorpDeptCode");
        const int maxQty = dbProducts.requireField(u"MaxOrderQty");
        const int annualQty = dbProducts.requireField(u"AnnualBudgetQty");
        const int lastQty = dbProducts.requireField(u"LastYearBudgetQty");
        const int ytdBudgetQty = dbProducts.requireField(u"YTDBudgetQty");
        const int lastYtdBudgetQty = dbProducts.requireField(u"LastYTDBudgetQty");
        const int zeroed[] = {dbProducts.requireField(u"YTDNumOrders"), dbProducts.requireField(u"YTDQty"),
                              dbProducts.requireField(u"LastYTDNumOrders"), dbProducts.requireField(u"LastYTDQty")};

        const int n = dbProducts.visibleCount();
        for (int row = 0; row < n; ++row) {
            const auto loc = locations.constFind(dbProducts.valueAt(row, acct).toText());
            if (loc == locations.cend())
                continue;  // kept as copied: no location, no budget to date
            dbProducts.setCurrentRow(row);
            dbProducts.edit();
            dbProducts.setValue(name, dbLocations.valueAt(*loc, locName));
            dbProducts.setValue(dept, dbLocations.valueAt(*loc, locDept));
            // A missing or negative maximum becomes 0.
            if (dbProducts.value(maxQty).toInt() <= 0)
                dbProducts.setValue(maxQty, Value(0));
            for (int f : zeroed)
                dbProducts.setValue(f, Value(0));
            // Both YTD budget quantities are the annual and last-year quantities scaled by the
            // same fraction yf.
            dbProducts.setValue(ytdBudgetQty, Value(proRateQty(dbProducts.value(annualQty).toInt(), yf)));
            dbProducts.setValue(lastYtdBudgetQty, Value(proRateQty(dbProducts.value(lastQty).toInt(), yf)));
            dbProducts.post();
        }
        // Leaves both tables on their first row before the guard's scope ends.
        dbProducts.first();
        dbLocations.first();
    }
    // The sort by LocationName comes only after the loop, once every matched row has its
    // LocationName written.
    dbProducts.sort(u"LocationName;Description");
    progress(QString());
}

void TdmCA::CADownloadPendingOrders()
{
    progress(u"Downloading Pending Order Information..."_qs);
    download(qryObOrCtl, dbOrders, false);
    // Sorting before the loop is harmless here: the loop writes only MaxOrderTotal and
    // CorpDeptCode, not the sort keys.
    dbOrders.sort(u"LocationName;PONumber");
    qryObOrCtl.close();
    writeCount(u"lblNumPendingOrders", dbOrders, u" Orders");

    resetTableFilter(dbLocations, u"radgrpCustFilter");
    {
        LinksOff off{&dbOrders, &dbLocations};
        const int locAcct = dbLocations.requireField(u"CustAcct");
        const int locMax = dbLocations.requireField(u"MaxOrderTotal");
        const int locDept = dbLocations.requireField(u"CorpDeptCode");
        const auto locations =
            firstRowIndex(dbLocations, [&](int r) { return dbLocations.valueAt(r, locAcct).toText(); });
        const int acct = dbOrders.requireField(u"CustAcct");
        const int max = dbOrders.requireField(u"MaxOrderTotal");
        const int dept = dbOrders.requireField(u"CorpDeptCode");
        const int n = dbOrders.visibleCount();
        for (int row = 0; row < n; ++row) {
            const auto loc = locations.constFind(dbOrders.valueAt(row, acct).toText());
            if (loc == locations.cend())
                continue;
            dbOrders.setCurrentRow(row);
            dbOrders.edit();
            dbOrders.setValue(max, dbLocations.valueAt(*loc, locMax));
            dbOrders.setValue(dept, dbLocations.valueAt(*loc, locDept));
            dbOrders.post();
        }
        dbOrders.first();
        dbLocations.first();
    }
    progress(QString());
}

void TdmCA::CAUpdateProdHistCPMaxQty(const QString& custAcct, const QString& productCode, const QString& sizeCode,
                                     int maxQty)
{
    progress(u"Updating Product Purchase Records..."_qs);
    {
        LinksOff off{&dbProdHist};
        // Compared directly rather than through a filter expression, and as the
        // filter compares text, without regard to case; an empty size matches only
        // lines without a size, as "SizeCode is Null" would.
        dbProdHist.setFiltered(false);
        const int acct = dbProdHist.requireField(u"CustAcct");
        const int prod = dbProdHist.requireField(u"ProductCode");
        const int size = dbProdHist.requireField(u"SizeCode");
        const int max = dbProdHist.requireField(u"MaxOrderQty");
        const int n = dbProdHist.visibleCount();
        for (int row = 0; row < n; ++row) {
            // Example: custAcct "a100" matches a row holding "A100"; all three fields must match
            // for the row to be updated.
            const auto differs = [&](int field, const QString& wanted) {
                return dbProdHist.valueAt(row, field).toText().compare(wanted, Qt::CaseInsensitive) != 0;
            };
            if (differs(acct, custAcct) || differs(prod, productCode) || differs(size, sizeCode))
                continue;
            dbProdHist.setCurrentRow(row);
            dbProdHist.edit();
            dbProdHist.setValue(max, Value(maxQty));
            dbProdHist.post();
        }
        dbProdHist.first();
    }
    resetTableFilter(dbProdHist, u"radgrpProdHistFilter");
    progress(QString());
}

}  // namespace davu
