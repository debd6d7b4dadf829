#include "app/session.h"

#include "app/locator.h"
#include "core/errors.h"
#include "core/text.h"
#include "data/tdmsy.h"
#include "data/windowport.h"
#include "net/connection.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace davu {

namespace {

bool isUsableIPv4(const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback(); }

// The value of `--ca FILE` or `--ca=FILE`; empty when not given.
QString caOption(const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--ca" && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(u"--ca="))
            return args[i].mid(5);
    }
    return {};
}

}  // namespace

SessionController::SessionController(Connection& connection, TdmSY& sy, WindowPort& port, std::function<void()> startup,
                                     QObject* parent)
    : QObject(parent),
      connection_(connection),
      sy_(sy),
      port_(port),
      startup_(std::move(startup)),
      localAddress_(&LocalIPv4Address)
{
    sy_.setWindowPort(&port_);
    connection_.setSignOnPrompt(
        [this](QString& user, QString& password) { return port_.promptSignOn(user, password); });
    connection_.setBusyHook([this](bool busy) { port_.setBusy(busy); });
    connect(&connection_, &Connection::connected, this, &SessionController::onConnected);
    connect(&connection_, &Connection::signOnVerdict, this, &SessionController::onLoginAttempt);
    connect(&connection_, &Connection::disconnected, this, &SessionController::onDisconnected);
    // Cancelling the prompt was confirmed by the user: the program ends.
    connect(&connection_, &Connection::signOnCancelled, this, [this] { port_.terminate(); });
    connect(&connection_, &Connection::stateTextChanged, this,
            [this](const QString& text) { port_.setStatusPanel(0, text); });
    // An unreachable directory is no error: the locator falls back to the demo
    // endpoint.
    connect(&connection_, &Connection::socketError, this, [this](const QString& text) {
        if (!isDirectoryLookup())
            port_.showError(text);
    });
}

SessionController::~SessionController() = default;

void SessionController::setLocalAddressProvider(std::function<QString()> provider)
{
    localAddress_ = std::move(provider);
}

bool SessionController::guarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const Error& e) {
        port_.showError(e.text());
    } catch (const std::exception& e) {
        port_.showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool SessionController::isDirectoryLookup() const
{
    // The directory lookup borrows the connection on the directory port with the
    // prompt turned off; a session always prompts.
    return connection_.port() == kDirectoryPort || connection_.signOnMode() == Connection::SignOnMode::None;
}

void SessionController::onConnected()
{
    // The locator's lookup connects while the program starts; it is not a session.
    if (isDirectoryLookup())
        return;
    guarded([this] {
        sy_.OvInitSYData(&connection_);
        port_.setCaption(sy_.qrecSyMaster.value(u"Comp_Name").toText());
        port_.setStatusPanel(2, QString::fromUtf16(kVersionPanelPrefix) + sy_.OvGetAppVersion());
        port_.repaintNow();
    });
}

void SessionController::refuse(const QString& warning)
{
    connection_.closeAndWait();
    port_.showWarning(warning);
    port_.terminate();
}

void SessionController::onLoginAttempt(bool verified)
{
    ++attempts_;
    if (!verified) {
        if (attempts_ >= 3)
            port_.terminate();
        else
            guarded([this] { connection_.retrySignOn(); });
        return;
    }
    bool reachedStartup = false;
    guarded([this, &reachedStartup] {
        // The access rules need the system master. If it could not be loaded when
        // the connection was established, load it now; if that fails too, the
        // session does not start.
        if (!sy_.qrecSyMaster.isOpen())
            sy_.OvInitSYData(&connection_);
        const RemoteQuery& master = sy_.qrecSyMaster;
        if (master.value(u"SysAllowRemoteAccessFlag").toText() == u"N"
            && IsRemoteAddress(localAddress_(), master.value(u"LocalIPNetworkMask").toText())) {
            refuse(QString::fromUtf16(kRemoteAccessRefused));
            return;
        }
        if (master.value(u"System Locked?").toText() == u"Y") {
            refuse(QString::fromUtf16(kSystemLocked));
            return;
        }
        reachedStartup = true;
        if (startup_)
            startup_();
    });
    // The records that only the documents read come after the start-up sequence,
    // in a step of their own: one that cannot be opened stays empty and is
    // reported once, and the session (downloads, keep-alive) goes on without it.
    if (reachedStartup && connection_.isConnected())
        guarded([this] { sy_.OvOpenSessionRecords(); });
}

void SessionController::onDisconnected()
{
    // A lost connection is shown by the connection state in status panel 0;
    // later queries fail and report through the general error display.
}

QString FirstIPv4Address(const QList<QHostAddress>& ofHostName, const QList<QHostAddress>& ofInterfaces)
{
    for (const QHostAddress& a : ofHostName) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        // A name that resolves to loopback (127.0.1.1 on many systems) is this
        // machine itself, which counts as local like 127.0.0.1.
        return a.isLoopback() ? QStringLiteral("127.0.0.1") : a.toString();
    }
    for (const QHostAddress& a : ofInterfaces)
        if (isUsableIPv4(a))
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QString LocalIPv4Address()
{
    return FirstIPv4Address(QHostInfo::fromName(QHostInfo::localHostName()).addresses(),
                            QNetworkInterface::allAddresses());
}

void StartSessionConnection(Connection& connection, const QString& programPath, const QStringList& args)
{
    StartSessionConnection(connection, programPath, args, LocatorConfig::builtIn());
}

void StartSessionConnection(Connection& connection, const QString& programPath, const QStringList& args,
                            const LocatorConfig& config)
{
    QString ca = caOption(args);
    if (ca.isEmpty())
        ca = ReadCaFile(programPath);
    connection.setCaFile(ca);

    const QString site = GetSiteCode(QStringLiteral("Davu"), programPath, args);
    const Endpoint e = LocateServer(connection, site, programPath, args, config);
    connection.setHost(e.host);
    connection.setAddress(e.address);
    connection.setPort(e.port);
    connection.activate();
}

}  // namespace davu
