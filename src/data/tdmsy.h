// TdmSY: the system data module. It holds the distributor's system-wide records
// (system master, billing and receivables options, warehouse list, the signed-on
// user's record), facts about the running session (user, application name and
// version), the customer record lookup, the order-status write and the keep-alive
// timer. Other modules read these records through the module's queries by field
// name, e.g. `sy.qrecSyMaster.value(u"Comp_Name")`.
//
// It does not connect, sign on or decide anything about the session: the session
// controller (app/session.h) binds it to the connection and starts its timer's
// owner sequence. One instance lives for the whole run, on the UI thread; the
// scratch query qryMisc is shared by routines that never nest.
#pragma once

#include "dataset/remotequery.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace davu {

class Connection;
class WindowPort;

class TdmSY : public QObject {
    Q_OBJECT
public:
    // Queries get their SQL and declared fields but no connection. (The random
    // generator behind MakeTempFileName seeds itself once per run.)
    explicit TdmSY(QObject* parent = nullptr);
    ~TdmSY() override;

    RemoteQuery qrecSyMaster;  // one row, loaded when the connection is established
    RemoteQuery qrecObCBOpt;   // billing options (SELECT * FROM OB_CBOPT)
    RemoteQuery qrecArOpts;    // receivables options; reopened by statement delivery
    RemoteQuery qryICWHous;    // warehouse list
    RemoteQuery qrecSyUsers;   // the signed-on user's row; parameter UserName
    RemoteQuery qrecCustomer;  // one customer with its billing row; parameter CustAcct
    RemoteQuery qryMisc;       // scratch query, closed and read-only between uses

    // 250 000 ms, disabled when created; the start-up sequence starts it once.
    QTimer timerKeepAlive;

    // Where progress texts go (status panel 1); may be null (no window).
    void setWindowPort(WindowPort* port);
    WindowPort* windowPort() const;

    // Binds every query to the connection and opens the system master record.
    // Throws what the query throws.
    void OvInitSYData(Connection* connection);
    // After the start-up sequence: opens the user record (for OvGetUserName), the
    // billing options and the warehouse list, which only the documents read. A
    // user without a row leaves the user record open and empty. A record that
    // cannot be opened is left closed and empty while the others are still
    // opened; then one Error names the first that failed and says why.
    void OvOpenSessionRecords();

    // The connection the system master is bound to (null before OvInitSYData).
    Connection* connection() const;

    QString OvGetUserName() const;    // the name typed at the prompt, upper-cased
    QString OvGetAppName() const;     // "ZCORPACCT"
    QString OvGetAppVersion() const;  // "3.21", as stored
    // The mail address of a mail ID (EM_USERS), else id@Domain_Name in lower case.
    QString OvGetEmailAddress(const QString& mailId);

    // Looks the customer up; the record stays open for the caller to read.
    // True when a customer was found.
    bool OvGetCustInfo(const QString& custAcct);
    // Writes status code and text to the order unless it is unknown or locked
    // ("Locked?" exactly "Y"); true when the order was updated.
    bool OvSetOrderStatus(const QString& orderNo, const QString& statusCode, const QString& statusText);

    // The keep-alive: coded message 8000 "KeepAlive", one-way. When it falls due
    // inside a wait for the server, it is sent as soon as the wait has finished.
    void timerKeepAliveTimer();

private:
    void setUpQueries();
    // Leaves qryMisc closed and read-only, whatever its last user left.
    void resetMisc();

    WindowPort* port_ = nullptr;
    bool keepAliveDeferred_ = false;
};

}  // namespace davu
