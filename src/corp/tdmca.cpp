/*
 * Data module of the corporate account. The constructor binds every query to the one session
 * connection and gives the local tables their field layouts. CAStartup then opens the tables,
 * loads the login's record, takes the session codes from it and runs the downloads and
 * calculations in order. All window output goes through port(), which falls back to a port that
 * discards everything, so the module also runs headless. Calculations clear the table filters and
 * suspend display links while they rewrite rows.
 */
#include "corp/tdmca.h"

#include "corp/corptables.h"
#include "corp/locationcalc.h"
#include "corp/tableguards.h"
#include "data/tdmsy.h"
#include "data/windowport.h"
#include "dataset/helpers.h"

namespace davu {

namespace {
// Used until a window port is set: the module then runs without a window.
class SilentPort final : public WindowPort {
public:
    // Every override discards its input, so code paths that report to the window need no null
    // checks.
    void setCaption(const QString&) override {}
    void setStatusPanel(int, const QString&) override {}
    void setLabel(const QString&, const QString&) override {}
    void setControlEnabled(const QString&, bool) override {}
    void resetOptionGroup(const QString&) override {}
    void setBusy(bool) override {}
    void showWarning(const QString&) override {}
    void showError(const QString&) override {}
    // Reports the sign-on prompt as declined, since there is no window to ask in.
    bool promptSignOn(QString&, QString&) override { return false; }
    void terminate() override {}
};

void setUpQuery(RemoteQuery& q, Connection& c, const QStringList& sql, std::vector<FieldDef> fields = {})
{
    q.setConnection(&c);
    q.setSql(sql);
    if (!fields.empty())
        q.setDeclaredFields(std::move(fields));
}
}  // namespace

TdmCA::TdmCA()
    : qrecArCorps(u"qrecArCorps"_qs),
      qryCorpDefaults(u"qryCorpDefaults"_qs),
      qryArCusts(u"qryArCusts"_qs),
      qryObInHst(u"qryObInHst"_qs),
      qryArCProd(u"qryArCProd"_qs),
      qryObLnHst(u"qryObLnHst"_qs),
      qryObOrCtl(u"qryObOrCtl"_qs),
      qryArInCtl(u"qryArInCtl"_qs),
      dbLocations(u"dbLocations"_qs),
      dbInvoices(u"dbInvoices"_qs),
      dbOrders(u"dbOrders"_qs),
      dbProducts(u"dbProducts"_qs),
      dbProdHist(u"dbProdHist"_qs)
{
    setUpQuery(qrecArCorps, AstaClientSocket1, corp::corpRecordSql(), corp::corpRecordFields());
    // Gives the record query a target table and key for writing its edits back, with cached
    // updates switched on.
    qrecArCorps.setUpdateTable(u"AR_CORPS"_qs);
    qrecArCorps.setKeyFields({u"CorpAcctLogin"_qs});
    qrecArCorps.setCachedUpdates(true);
    setUpQuery(qryCorpDefaults, AstaClientSocket1, corp::corpDefaultsSql(), corp::corpDefaultsFields());
    setUpQuery(qryArCusts, AstaClientSocket1, corp::locationSql());
    setUpQuery(qryObInHst, AstaClientSocket1, corp::invoiceSql());
    setUpQuery(qryArCProd, AstaClientSocket1, corp::productSql());
    setUpQuery(qryObLnHst, AstaClientSocket1, corp::prodHistSql());
    setUpQuery(qryObOrCtl, AstaClientSocket1, corp::orderSql());
    setUpQuery(qryArInCtl, AstaClientSocket1, corp::openInvoiceSql(), corp::openInvoiceFields());

    // Only the layouts are set here; the rows come later from the downloads.
    dbLocations.setFields(corp::locationFields());
    dbInvoices.setFields(corp::invoiceFields());
    dbOrders.setFields(corp::orderFields());
    dbProducts.setFields(corp::productFields());
    dbProdHist.setFields(corp::prodHistFields());
}

TdmCA::~TdmCA() = default;

void TdmCA::setWindowPort(WindowPort* port) { port_ = port; }
void TdmCA::setLocale(const QLocale& locale) { locale_ = locale; }
void TdmCA::setToday(QDate today) { today_ = today; }
QDate TdmCA::today() const { return today_.isValid() ? today_ : QDate::currentDate(); }

WindowPort& TdmCA::port() const
{
    // A function-local static shared by every instance and created on first use; port_ itself is
    // not owned.
    static SilentPort silent;
    return port_ ? *port_ : silent;
}

void TdmCA::progress(const QString& text)
{
    // Kept so that row counters can append the rows received so far after this text.
    progressText_ = text;
    port().setStatusPanel(1, text);
    port().repaintNow();
}

void TdmCA::resetTableFilter(Table& table, const char16_t* optionGroup) const
{
    // Clears both the filtered flag and the filter text, so the calculation that follows sees
    // every row, and resets the matching option group so the window agrees.
    port().resetOptionGroup(QString::fromUtf16(optionGroup));
    table.setFiltered(false);
    table.setFilter(QString());
}

void TdmCA::writeCount(const char16_t* label, Table& table, const char16_t* suffix) const
{
    // The label becomes the record count followed directly by the suffix, such as 12 and "
    // Locations" giving "12 Locations".
    port().setLabel(QString::fromUtf16(label), QString::number(CountRecords(table)) + QString::fromUtf16(suffix));
}

void TdmCA::pointAtSession(RemoteQuery& query) const
{
    // Closed first because its SQL is about to change; the existing WHERE line is found and
    // replaced with the session's account and department condition.
    query.close();
    query.setSqlLine(FindWhereLine(query.sql()), BuildCorpWhere(CorpAcctCode, CorpDeptCode));
}

// Counts back CAInvcHistoryDays from today(); with 90 days, the start falls 90 days before today.
QDate TdmCA::historyStart() const { return today().addDays(-qrecArCorps.value(u"CAInvcHistoryDays").toInt()); }

void TdmCA::CAStartup(WindowPort& port, TdmSY& sy)
{
    // Set before any step runs, so progress texts from the downloads and calculations reach this
    // window.
    setWindowPort(&port);
    port.setBusy(true);
    try {
        for (Table* t : {&dbLocations, &dbInvoices, &dbOrders, &dbProducts, &dbProdHist})
            t->open();
        qryCorpDefaults.open();

        qrecArCorps.close();
        // The record is looked up by the connection's user name in upper case.
        qrecArCorps.setParam(u"CorpAcct", AstaClientSocket1.userName().toUpper());
        qrecArCorps.open();

        const auto master = [&](const char16_t* field) { return sy.qrecSyMaster.value(field).toText(); };
        port.setCaption(qrecArCorps.value(u"CorpAcctType").toText() + u" Kestrona * "_qs + master(u"Comp_Name")
                        + u" * "_qs + master(u"Comp_Telephone").trimmed());
        port.setStatusPanel(3, sy.OvGetUserName());
        CorpAcctCode = qrecArCorps.value(u"CorpAcctCode").toText();
        CorpDeptCode = qrecArCorps.value(u"CorpDeptCode").toText();
        port.setLabel(u"lblCorpAcctName"_qs, qrecArCorps.value(u"CorpAcctName").toText());
        port.setControlEnabled(u"btnSupplierWebsite"_qs, !master(u"CompanyWebAddress").isEmpty());

        // The order is required: the calculations read the downloaded locations and invoices, and
        // the summary sums the figures that the location calculation has just written.
        CADownloadLocationInfo();
        CADownloadInvoiceHistory();
        CACalcLocationPurchInfo();
        CACalcPurchaseSummaryInfo();

        progress(QString());
    } catch (...) {
        // A failed step keeps the session usable: the pages that download on
        // demand still work, so the server must not drop it as idle.
        sy.timerKeepAlive.start();
        port.setBusy(false);
        // Rethrown only after the hourglass is restored, so the caller's handler sees the original
        // error.
        throw;
    }
    sy.timerKeepAlive.start();
    port.setBusy(false);
}

int TdmCA::budgetStartMonth()
{
    const int stored = int(qrecArCorps.value(u"CABudgetStartMonth").toInt());
    const int used = usableStartMonth(stored);
    // Warns only when the value is invalid and differs from the last one warned about; stored 13
    // warns once, later calls with 13 stay silent, and a change to 14 warns again.
    if (used != stored && stored != warnedStartMonth_) {
        warnedStartMonth_ = stored;
        port().showWarning(
            u"The account's budget start month (%1) is not a month from 1 to 12.\n"
            u"Budget figures are calculated for a budget year starting in January "
            u"until the start month is corrected."_qs.arg(stored));
    }
    return used;
}

QDate TdmCA::CAGetBudgetStartDate(int startMonth) const
{
    // Normalises the month again, so callers may pass any integer, including an unchecked stored
    // value.
    return budgetStartDate(usableStartMonth(startMonth), today());
}

BudgetPeriods TdmCA::CASetYTDBudgetDates(int startMonth) const
{
    return budgetPeriods(usableStartMonth(startMonth), today());
}

bool TdmCA::CACheckInDateRange(QDate date, QDate from, QDate to) { return inDateRange(date, from, to); }

void TdmCA::CACalcLocationPurchInfo()
{
    progress(u"Calculating Location Purchase Information..."_qs);
    const BudgetPeriods p = CASetYTDBudgetDates(budgetStartMonth());
    // Links stay off for the whole calculation and come back on when the guard leaves scope, also
    // on a throw.
    corp::LinksOff off{&dbLocations, &dbInvoices};
    resetTableFilter(dbLocations, u"radgrpCustFilter");
    resetTableFilter(dbInvoices, u"radgrpInvcFilter");
    corp::calcLocationPurchInfo(dbLocations, dbInvoices, qryCorpDefaults, CorpAcctCode, p);
    progress(QString());
}

void TdmCA::CACalcPurchaseSummaryInfo()
{
    progress(u"Calculating Purchase Summary Information..."_qs);
    PurchaseSummary s;
    {
        corp::LinksOff off{&dbLocations};
        resetTableFilter(dbLocations, u"radgrpCustFilter");
        corp::sumLocations(dbLocations, s);
        dbLocations.first();
    }
    s.periods = CASetYTDBudgetDates(budgetStartMonth());
    // The account's own annual budgets, kept apart from the sums of the locations' budgets.
    s.cTotBudget = qrecArCorps.value(u"CACurrentBudget").toCurrency();
    s.lTotBudget = qrecArCorps.value(u"CALastBudget").toCurrency();
    // Kept for purchaseSummary() after the labels have been built from it.
    summary_ = s;
    for (const auto& [label, text] : summaryLabelTexts(s, locale_))
        port().setLabel(label, text);
    progress(QString());
}

TdmCA::ReleaseResult TdmCA::CAReleaseOrder(TdmSY& sy)
{
    const int status = dbOrders.requireField(u"OrderStatus");
    // An empty table or any status other than the exact held text ends here, before the server is
    // asked anything.
    if (dbOrders.isEmpty() || dbOrders.value(status).toText() != QString::fromUtf16(kHeldStatus))
        return ReleaseResult::NotHeld;
    // The server is updated first; the local row is edited only once the server has accepted the
    // change, so a refusal leaves both unchanged.
    if (!sy.OvSetOrderStatus(dbOrders.value(u"OrderNum").toText(), u"N"_qs, u"New Order"_qs))
        return ReleaseResult::Refused;
    dbOrders.edit();
    // The local status takes the same text that was sent to the server.
    dbOrders.setValue(status, u"New Order"_qs);
    dbOrders.post();
    return ReleaseResult::Released;
}

}  // namespace davu
