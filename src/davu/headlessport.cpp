#include "davu/headlessport.h"

#include "app/session.h"
#include "data/tdmsy.h"
#include "net/connection.h"

#include <QEventLoop>
#include <QTimer>

namespace davu {

void HeadlessPort::setStatusPanel(int index, const QString& text)
{
    // Only panel 1 is shown. "\r\033[K" returns to the line start and erases the line, so each
    // text replaces the last one, and an empty text erases the line.
    if (!progressLine || index != 1)
        return;
    if (text.isEmpty()) {
        clearProgressLine();
        return;
    }
    *progressLine << "\r\033[K" << text;
    progressLine->flush();
    lineShown_ = true;
}

void HeadlessPort::clearProgressLine()
{
    if (!progressLine || !lineShown_)
        return;
    *progressLine << "\r\033[K";
    progressLine->flush();
    lineShown_ = false;
}

void HeadlessPort::showError(const QString& text)
{
    errors << text;
    if (onEnd)
        onEnd();
}

bool HeadlessPort::promptSignOn(QString& user, QString& password)
{
    // Only the first prompt is answered; a second prompt returns false.
    if (prompted_)
        return false;
    prompted_ = true;
    user = user_;
    password = password_;
    return true;
}

void HeadlessPort::terminate()
{
    terminated = true;
    if (onEnd)
        onEnd();
}

QString readPasswordLine(QTextStream& in)
{
    QString password = in.readLine();
    // Removing one trailing CR lets a password piped from a CRLF file match.
    if (password.endsWith(u'\r'))
        password.chop(1);
    return password;
}

void reportHeadless(const HeadlessPort& port, QTextStream& err, const char* what)
{
    for (const QString& w : port.warnings)
        err << "davu: warning: " << w << '\n';
    for (const QString& e : port.errors)
        err << "davu: " << what << ": " << e << '\n';
    err.flush();
}

void reportRefused(const HeadlessPort& port, QTextStream& err, const QString& user)
{
    reportHeadless(port, err, "sign-on");
    err << "davu: the server refused the sign-on of " << user << ".\n";
    err.flush();
}

HeadlessSignOn signOnHeadless(Connection& connection, TdmSY& sy, HeadlessPort& port, const QString& programPath,
                              const QStringList& args)
{
    QEventLoop loop;
    bool ready = false;
    port.onEnd = [&] { loop.quit(); };
    // Connecting and signing on must end within the connection's time-out.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop,
                     [&] { port.showError(QStringLiteral("The server did not answer the sign-on in time.")); });
    watchdog.start(connection.timeout());
    SessionController session(connection, sy, port, [&] {
        watchdog.stop();
        ready = true;
        loop.quit();
    });
    QObject::connect(&connection, &Connection::disconnected, &loop, &QEventLoop::quit);
    StartSessionConnection(connection, programPath, args);
    // The loop runs only if StartSessionConnection has not already ended things.
    if (!ready && port.errors.isEmpty() && !port.terminated)
        loop.exec();
    // onEnd and the connection hooks are cleared because the loop and the controller are locals
    // about to go.
    port.onEnd = nullptr;
    // The controller goes now; the connection outlives it and must not call it.
    connection.setBusyHook({});
    connection.setSignOnPrompt({});
    if (ready)
        return HeadlessSignOn::Ready;
    // With no error, a termination or any warning means refused. A loop that ended through
    // disconnection with no message gets the lost-connection error.
    if (port.errors.isEmpty() && (port.terminated || !port.warnings.isEmpty()))
        return HeadlessSignOn::Refused;
    if (port.errors.isEmpty())
        port.errors << QStringLiteral("The connection to the server was lost.");
    return HeadlessSignOn::Failed;
}

}  // namespace davu
