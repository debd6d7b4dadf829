// TdmCA: the corporate-account data module. It owns the session connection, the
// corporate-account record of the signed-on login, the session's account and
// department codes, the five local tables and the queries that fill them; it
// runs the start-up sequence, the downloads, the location and summary
// calculations and the order release.
//
// It shows nothing itself: texts for the main window (caption, labels, status
// panels, filter-option resets, warnings) go through a WindowPort. Errors from
// queries and the connection are not caught; they rise to the caller that owns
// the user action. UI thread only; one instance lives for the whole run.
#pragma once

#include "corp/budget.h"
#include "corp/insight.h"
#include "corp/summary.h"
#include "dataset/remotequery.h"
#include "net/connection.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <functional>

namespace davu {

class TdmSY;
class WindowPort;

inline constexpr char16_t kReleaseOnlyHeldOrders[] = u"You can only Release an order with a Status of 'Davu Hold'.";
inline constexpr char16_t kHeldStatus[] = u"Davu Hold";

class TdmCA {
public:
    TdmCA();
    ~TdmCA();
    TdmCA(const TdmCA&) = delete;
    TdmCA& operator=(const TdmCA&) = delete;

    Connection AstaClientSocket1;  // the session connection; every query is bound to it

    RemoteQuery qrecArCorps;      // the login's AR_CORPS row; cached updates, key CorpAcctLogin
    RemoteQuery qryCorpDefaults;  // location defaults of every corporate account
    RemoteQuery qryArCusts;       // locations
    RemoteQuery qryObInHst;       // invoice history; parameter HistDate
    RemoteQuery qryArCProd;       // contracted products
    RemoteQuery qryObLnHst;       // product history; parameter HistDate
    RemoteQuery qryObOrCtl;       // pending orders
    RemoteQuery qryArInCtl;       // open invoices (shown by the main window directly)

    Table dbLocations;
    Table dbInvoices;
    Table dbOrders;
    Table dbProducts;
    Table dbProdHist;

    // Set by CAStartup from the corporate-account record; empty before. An empty
    // department code means all departments.
    QString CorpAcctCode;
    QString CorpDeptCode;

    // Where window texts go; none (the default) discards them.
    void setWindowPort(WindowPort* port);
    // The locale of the summary's money and date texts (default: the system's).
    void setLocale(const QLocale& locale);
    // Fixes "today" for every date computation; an invalid date returns to the
    // system date, read at each use.
    void setToday(QDate today);
    QDate today() const;

    // Turns a signed-on connection into a working session: the record, the codes,
    // the caption and labels, locations and invoice history, the two
    // calculations, then the keep-alive. The hourglass is restored even when a
    // step fails; the error then rises after the keep-alive has been started, so
    // that a session left half-filled is not dropped as idle.
    void CAStartup(WindowPort& port, TdmSY& sy);

    // Replaces the rows of dbLocations / dbInvoices.
    void CADownloadLocationInfo();
    void CADownloadInvoiceHistory();
    // Products, then their purchase history, under the hourglass.
    void CADownloadProductInfo();
    void CADownloadProducts();
    void CADownloadProductHistory();
    // Sets MaxOrderQty of every history line of that location and item.
    void CAUpdateProdHistCPMaxQty(const QString& custAcct, const QString& productCode, const QString& sizeCode,
                                  int maxQty);
    void CADownloadPendingOrders();

    // The budget start month of the corporate-account record as the calculations
    // use it: a stored value outside 1 to 12 counts as 1, and the user is warned
    // once per such value.
    int budgetStartMonth();
    QDate CAGetBudgetStartDate(int startMonth) const;
    BudgetPeriods CASetYTDBudgetDates(int startMonth) const;
    static bool CACheckInDateRange(QDate date, QDate from, QDate to);

    void CACalcLocationPurchInfo();
    void CACalcPurchaseSummaryInfo();
    // The figures of the last CACalcPurchaseSummaryInfo.
    const PurchaseSummary& purchaseSummary() const { return summary_; }

    // Releases the order of the current dbOrders row. NotHeld: its status is not
    // exactly "Davu Hold"; the caller shows kReleaseOnlyHeldOrders as information.
    // Refused: the server's order is locked or gone; nothing is shown.
    enum class ReleaseResult { Released, NotHeld, Refused };
    ReleaseResult CAReleaseOrder(TdmSY& sy);

    // What releasing order `orderNum` does to its location's budgets (the
    // figures of the last location calculation) and to its contracted products'
    // limits. Reads the order's location, merchandise total, lock and item lines
    // from the server, and downloads products first when dbProducts is empty;
    // filters of the tables are set aside for the look-ups and restored. nullopt
    // when the server has no such order. `locked`, when given, tells whether the
    // order is marked locked (it cannot be released).
    std::optional<ReleaseImpact> CAReleaseImpact(const QString& orderNum, bool* locked = nullptr);
    // The trends and run-rate forecast of one location (its CustAcct) or, for an
    // empty `custAcct`, of the whole account, from dbLocations and dbInvoices.
    Trends CATrends(const QString& custAcct);

    // Closes `query` and points its WHERE line at the session's codes (open-invoice
    // page and other template queries on these codes).
    void pointAtSession(RemoteQuery& query) const;

private:
    WindowPort& port() const;
    void progress(const QString& text);
    // Shows the rows received so far after the current progress text (throttled).
    std::function<void(qint64)> rowCounter();
    void resetTableFilter(Table& table, const char16_t* optionGroup) const;
    // Steps 2 to 9 of a download: WHERE line, parameters, open, replace the rows.
    void download(RemoteQuery& query, Table& table, bool withHistDate);
    QDate historyStart() const;
    void writeCount(const char16_t* label, Table& table, const char16_t* suffix) const;

    WindowPort* port_ = nullptr;
    QLocale locale_;
    QDate today_;
    int warnedStartMonth_ = 0;  // last invalid start month the user was told about
    QString progressText_;      // the step's text in status panel 1, for the row counts
    PurchaseSummary summary_;
};

}  // namespace davu
