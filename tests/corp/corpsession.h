// A corporate-account session against a real zelmarcd, started as the program
// starts one: the locator with a "host:port" site, the connection, the sign-on
// rules of the session controller and the start-up sequence. Today is fixed.
#pragma once

#include "app/session.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "recordingport.h"
#include "sessionstart.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QFile>
#include <memory>
#include <ostream>

namespace davu::test {

// The fixture of these tests (tests/corp/fixtures/session.sql) with the given
// logins' passwords set to "pw-" + login in lower case.
inline ServerOptions sessionFixture()
{
    QFile f(QStringLiteral(DAVU_CORP_FIXTURE));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the fixture %1").arg(f.fileName()));
    ServerOptions o;
    o.fixtureSql = QString::fromUtf8(f.readAll());
    return o;
}

inline QString passwordOf(const QString& login) { return QStringLiteral("pw-") + login.toLower(); }

class CorpSession {
public:
    TdmSY sy;
    TdmCA ca;
    RecordingWindowPort port;
    bool started = false;

    CorpSession(TestServer& server, const QString& login, QDate today = QDate(2024, 3, 15))
    {
        server.setPassword(login, passwordOf(login));
        ca.setToday(today);
        ca.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        port.promptAnswers.push_back({true, login.toLower(), passwordOf(login)});
        controller_ = std::make_unique<SessionController>(ca.AstaClientSocket1, sy, port, [&] {
            ca.CAStartup(port, sy);
            started = true;
        });
        controller_->setLocalAddressProvider([] { return QStringLiteral("127.0.0.1"); });
        startSessionAndWait(ca.AstaClientSocket1, server,
                            [this] { return started || !port.errors.isEmpty() || port.terminated; });
    }

private:
    std::unique_ptr<SessionController> controller_;
};

// The visible rows of a table as text, one "a|b|c" line per row, for the fields named.
inline QStringList rowsOf(Table& t, const QStringList& fields)
{
    QStringList out;
    for (int row = 0; row < t.visibleCount(); ++row) {
        QStringList cells;
        for (const QString& f : fields)
            cells << t.valueAt(row, t.requireField(f)).toText();
        out << cells.join(u'|');
    }
    return out;
}

}  // namespace davu::test

// Readable failure messages for Qt text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(u", ").toStdString() << ']'; }
QT_END_NAMESPACE
