// The document tests' server and session: the fixture documents.sql, and the
// staff clerk CLERK signed on under "ZonveyAR" in this process, as the program
// signs on (locator, connection, sign-on rules).
#pragma once

#include "app/session.h"
#include "data/tdmsy.h"
#include "net/connection.h"
#include "recordingport.h"
#include "testserver.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <memory>

namespace davu::test {

inline const QString kStaffApp = u"ZonveyAR"_qs;
inline const QString kPassword = u"pw-clerk"_qs;

inline ServerOptions documentsFixture()
{
    QFile f(QStringLiteral(DAVU_DOCUMENTS_FIXTURE));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(u"Cannot read the fixture %1"_qs.arg(f.fileName()));
    ServerOptions o;
    o.fixtureSql = QString::fromUtf8(f.readAll());
    return o;
}

// The staff session of this process, as the program signs on.
class StaffSession {
public:
    Connection connection;
    TdmSY sy;
    RecordingWindowPort port;
    bool started = false;

    explicit StaffSession(const TestServer& server)
    {
        connection.setAppName(kStaffApp);
        port.promptAnswers.push_back({true, u"clerk"_qs, kPassword});
        controller_ = std::make_unique<SessionController>(connection, sy, port, [this] { started = true; });
        controller_->setLocalAddressProvider([] { return u"127.0.0.1"_qs; });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (started || !port.errors.isEmpty() || port.terminated)
                loop.quit();
        });
        poll.start(10);
        QTimer limit;  // a server that never answers fails the test instead of hanging it
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(60000);
        StartSessionConnection(connection, u"/nonexistent/davu"_qs,
                               {u"127.0.0.1:%1"_qs.arg(server.port()), u"--ca"_qs, server.caFile()});
        loop.exec();
    }

private:
    std::unique_ptr<SessionController> controller_;
};

}  // namespace davu::test
