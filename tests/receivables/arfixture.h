// A receivables session against a real zelmarcd with the receivables fixture:
// a connection signed on as the corporate buyer (ZCorpAcct) or as the staff
// user (any other application name), the system data module bound to it and a
// recording window port for the status bar. Today is 2024-03-15, the locale
// English (United States).
#pragma once

#include "data/tdmsy.h"
#include "modal.h"
#include "recordingport.h"
#include "testserver.h"
#include "ui/receivables/arsession.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace davu::test {

inline ServerOptions receivablesFixture()
{
    QFile f(QStringLiteral(DAVU_AR_FIXTURE));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the fixture %1").arg(f.fileName()));
    ServerOptions o;
    o.fixtureSql = QString::fromUtf8(f.readAll());
    return o;
}

inline const QLocale& usLocale()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

class ArTestSession {
public:
    TestServer server;
    std::unique_ptr<Connection> connection;
    TdmSY sy;
    RecordingWindowPort port;
    ui::ArSession session;

    explicit ArTestSession(const QString& app = QStringLiteral("ZCorpAcct")) : server(receivablesFixture())
    {
        const bool corp = app == u"ZCorpAcct";
        const QString user = corp ? QStringLiteral("BUYER") : QStringLiteral("CSR1");
        server.setPassword(user, QStringLiteral("pw-test"), !corp);
        connection = connectSignedOn(server, user, QStringLiteral("pw-test"), app);
        sy.OvInitSYData(connection.get());
        sy.setWindowPort(&port);
        session = ui::ArSession{&sy, usLocale(), QDate(2024, 3, 15), {}};
    }

    // Changes the system master on the server and reads it again.
    void setMaster(const QString& assignments)
    {
        server.exec(QStringLiteral("UPDATE SY_Mastr SET ") + assignments);
        sy.qrecSyMaster.close();
        sy.qrecSyMaster.open();
    }
    QString serverValue(const QString& sql) const
    {
        const auto rows = server.select(sql);
        return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().value(0);
    }
};

// The values of one field over the visible rows, in order.
inline QStringList columnOf(Table& t, const char* field)
{
    QStringList out;
    const int f = t.requireField(QString::fromLatin1(field));
    for (int r = 0; r < t.visibleCount(); ++r)
        out << t.valueAt(r, f).toText();
    return out;
}

// Runs `action` and returns the text of the message box it showed ("" if none).
inline QString boxFrom(const std::function<void()>& action)
{
    QString text;
    ModalHandler box(readAndClose(text));
    action();
    return text;
}

}  // namespace davu::test
