// Starting a session in a test as the program starts one: the locator with the
// server's "127.0.0.1:PORT" as the site and its CA file, then the connection's
// activation; the test's session controller takes it from there. Header only, so
// that test support itself needs no link to the start-up layer.
#pragma once

#include "app/session.h"
#include "net/connection.h"
#include "testserver.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace davu::test {

// The arguments with which the program reaches `server`.
inline QStringList sessionArgs(const TestServer& server)
{
    return {QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("--ca"), server.caFile()};
}

// Starts the session connection and runs the event loop until `done()` holds
// (checked every 10 ms) or, as a safety net for a test that would
// otherwise hang, a minute has gone by. True when `done()` held.
inline bool startSessionAndWait(Connection& connection, const TestServer& server, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(60000);
    StartSessionConnection(connection, QStringLiteral("/nonexistent/davu"), sessionArgs(server));
    if (!done())
        loop.exec();
    return done();
}

}  // namespace davu::test
