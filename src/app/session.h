// SessionController: what the program does when the session connection is
// established and when the server's sign-on verdict arrives. It binds the system
// data module and loads the system master record, gives the user three sign-on
// attempts, applies the remote-access rule and the system lock, and then hands
// over to the start-up sequence it was given. The keep-alive belongs to TdmSY.
//
// It knows no window and no corporate-account module: windows are reached through
// WindowPort, and the start-up sequence is a callback. Errors rising out of a
// handler are shown with WindowPort::showError; none escapes into the event loop.
// UI thread only.
#pragma once

#include <QHostAddress>
#include <QList>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace davu {

class Connection;
class TdmSY;
class WindowPort;
struct LocatorConfig;

inline constexpr char16_t kRemoteAccessRefused[] = u"The Database Server is not available for Remote Access.";
inline constexpr char16_t kSystemLocked[] =
    u"The Database Server is not currently available.\n"
    u"Please try again in a few minutes.  Thank You.";
inline constexpr char16_t kVersionPanelPrefix[] = u"ORVEX Extranet Software v";

class SessionController : public QObject {
    Q_OBJECT
public:
    // Connects itself to the connection's events, routes the sign-on prompt, the
    // hourglass and the connection state (status panel 0) to the window port, and
    // gives `sy` the port for its progress texts.
    SessionController(Connection& connection, TdmSY& sy, WindowPort& port, std::function<void()> startup,
                      QObject* parent = nullptr);
    ~SessionController() override;

    // The machine's own IPv4 address, as the remote-access rule sees it. Tests
    // put in a fixed address.
    void setLocalAddressProvider(std::function<QString()> provider);

    // Verdicts received so far; never reset.
    int signOnAttempts() const { return attempts_; }

    // Handlers (public so that tests and the headless export can drive them).
    void onConnected();
    void onLoginAttempt(bool verified);
    void onDisconnected();

private:
    // Runs `step`; an error is shown, not thrown. False when it failed.
    bool guarded(const std::function<void()>& step);
    bool isDirectoryLookup() const;
    void refuse(const QString& warning);

    Connection& connection_;
    TdmSY& sy_;
    WindowPort& port_;
    std::function<void()> startup_;
    std::function<QString()> localAddress_;
    int attempts_ = 0;
};

// The first IPv4 address the machine's host name resolves to, a loopback
// address (many systems map their own name to 127.0.1.1) given as "127.0.0.1",
// which counts as local; only when the name has no IPv4 address, the first
// non-loopback IPv4 address of the machine's interfaces; else "127.0.0.1".
QString FirstIPv4Address(const QList<QHostAddress>& ofHostName, const QList<QHostAddress>& ofInterfaces);
QString LocalIPv4Address();

// The start of the session: the site code from the program's name or arguments
// (prefix "Davu"), the endpoint from the locator, the CA file (option --ca, else
// the INI files), then activation. The outcome arrives as the connection's events.
void StartSessionConnection(Connection& connection, const QString& programPath, const QStringList& args);
void StartSessionConnection(Connection& connection, const QString& programPath, const QStringList& args,
                            const LocatorConfig& config);

}  // namespace davu
