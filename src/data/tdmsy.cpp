#include "data/tdmsy.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/windowport.h"
#include "net/connection.h"

namespace davu {

namespace {

constexpr int kKeepAliveMs = 250000;
constexpr int kKeepAliveCode = 8000;

// Clears the progress text however the step ends, so that a failed lookup does
// not leave "Downloading..." behind in the status bar.
class ProgressText {
public:
    ProgressText(WindowPort* port, const QString& text) : port_(port) { show(text); }
    ~ProgressText() { show({}); }

private:
    void show(const QString& text)
    {
        if (!port_)
            return;
        port_->setStatusPanel(1, text);
        port_->repaintNow();
    }
    WindowPort* port_;
};

}  // namespace

TdmSY::TdmSY(QObject* parent)
    : QObject(parent),
      qrecSyMaster(QStringLiteral("qrecSyMaster")),
      qrecObCBOpt(QStringLiteral("qrecObCBOpt")),
      qrecArOpts(QStringLiteral("qrecArOpts")),
      qryICWHous(QStringLiteral("qryICWHous")),
      qrecSyUsers(QStringLiteral("qrecSyUsers")),
      qrecCustomer(QStringLiteral("qrecCustomer")),
      qryMisc(QStringLiteral("qryMisc"))
{
    setUpQueries();
    timerKeepAlive.setInterval(kKeepAliveMs);
    timerKeepAlive.setSingleShot(false);
    connect(&timerKeepAlive, &QTimer::timeout, this, &TdmSY::timerKeepAliveTimer);
}

TdmSY::~TdmSY() = default;

void TdmSY::setWindowPort(WindowPort* port) { port_ = port; }
WindowPort* TdmSY::windowPort() const { return port_; }

Connection* TdmSY::connection() const { return qrecSyMaster.connection(); }

void TdmSY::OvInitSYData(Connection* c)
{
    for (RemoteQuery* q :
         {&qrecSyMaster, &qrecSyUsers, &qrecObCBOpt, &qrecArOpts, &qrecCustomer, &qryICWHous, &qryMisc})
        q->setConnection(c);
    qrecSyMaster.close();
    qrecSyMaster.open();
}

void TdmSY::OvOpenSessionRecords()
{
    // Each record is tried on its own: one that cannot be opened stays empty
    // (its fields read as empty values) and does not keep the others closed.
    QString firstError;
    const auto tryOpen = [&](RemoteQuery& q, const QString& what) {
        q.close();
        try {
            q.open();
        } catch (const Error& e) {
            q.close();
            if (firstError.isEmpty())
                firstError = QStringLiteral("%1 (%2) could not be loaded; printed documents will go without it.\n%3")
                                 .arg(what, q.name(), e.text());
        }
    };
    qrecSyUsers.setParam(u"UserName", OvGetUserName());
    tryOpen(qrecSyUsers, QStringLiteral("The user record"));
    tryOpen(qrecObCBOpt, QStringLiteral("The billing options"));
    tryOpen(qryICWHous, QStringLiteral("The warehouse list"));
    if (!firstError.isEmpty())
        throw Error(firstError);
}

QString TdmSY::OvGetUserName() const
{
    const Connection* c = connection();
    return c ? c->userName().toUpper() : QString();
}

QString TdmSY::OvGetAppName() const
{
    const Connection* c = connection();
    return c ? c->appName().toUpper() : QString();
}

QString TdmSY::OvGetAppVersion() const
{
    const Connection* c = connection();
    return c ? c->appVersion() : QString();
}

void TdmSY::resetMisc()
{
    qryMisc.close();
    qryMisc.setKeyFields({});
    qryMisc.setUpdateTable({});
    qryMisc.setCachedUpdates(false);
}

QString TdmSY::OvGetEmailAddress(const QString& mailId)
{
    const QString id = mailId.toUpper();
    resetMisc();
    qryMisc.setSql({QStringLiteral("Select T.\"Mail Address\""), QStringLiteral("From EM_USERS T"),
                    QStringLiteral("Where T.\"Mail ID\" = ") + QuoteSqlText(id)});
    qryMisc.open();
    const QString address = qryMisc.isEmpty() ? id.toLower() + u'@' + qrecSyMaster.value(u"Domain_Name").toText()
                                              : qryMisc.value(u"Mail Address").toText();
    qryMisc.close();
    return address;
}

bool TdmSY::OvGetCustInfo(const QString& custAcct)
{
    ProgressText progress(port_, QStringLiteral("Downloading Customer Information..."));
    qrecCustomer.close();
    qrecCustomer.setParam(u"CustAcct", custAcct);
    qrecCustomer.open();
    return !qrecCustomer.isEmpty();
}

bool TdmSY::OvSetOrderStatus(const QString& orderNo, const QString& statusCode, const QString& statusText)
{
    resetMisc();
    qryMisc.setSql({QStringLiteral("SELECT T.\"Order #\", T.\"Status Code\", T.\"Status\", T.\"Locked?\""),
                    QStringLiteral("FROM OB_ORCTL T"),
                    QStringLiteral("Where T.\"Order #\" = ") + QuoteSqlText(orderNo)});
    qryMisc.open();
    // The lock flag as read is part of the key, so the update changes the order
    // only while it is still unlocked: an order locked between the read and the
    // write is left alone. An empty flag reads as null, which cannot tell a
    // stored empty text from a stored null; the order number alone names the
    // row then.
    QStringList key{QStringLiteral("Order #")};
    if (!qryMisc.isEmpty() && !qryMisc.value(u"Locked?").isNull())
        key << QStringLiteral("Locked?");
    qryMisc.setUpdateTable(QStringLiteral("OB_ORCTL"));
    qryMisc.setKeyFields(key);
    qryMisc.setCachedUpdates(false);

    bool updated = false;
    if (!qryMisc.isEmpty() && qryMisc.value(u"Locked?").toText() != u"Y") {
        qryMisc.edit();
        qryMisc.setValue(u"Status Code", statusCode);
        qryMisc.setValue(u"Status", statusText);
        try {
            qryMisc.post();
            updated = true;
        } catch (const RecordGoneError&) {
            // Locked or removed since it was read: nothing written.
        }
    }
    resetMisc();
    return updated;
}

void TdmSY::timerKeepAliveTimer()
{
    Connection* c = connection();
    if (!c)
        return;
    if (c->isBusy()) {
        // Never inside a wait for the server: once, when the wait is over.
        if (!keepAliveDeferred_) {
            keepAliveDeferred_ = true;
            connect(
                c, &Connection::waitFinished, this,
                [this] {
                    keepAliveDeferred_ = false;
                    timerKeepAliveTimer();
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    c->send(kKeepAliveCode, {Value(QStringLiteral("KeepAlive"))});
}

}  // namespace davu
