/*
 * A QTcpServer that admits each connection through the shared session table. An admitted
 * connection gets its own Session on its own QThread. A refused one gets a brief TLS exchange
 * carrying the reason, handled on the listener's thread. A watchdog timer sweeps sessions past
 * their greeting or idle timeout. shutdown stops accepting, tells every session to stop and waits
 * for them within a single grace period.
 */
#include "server/wire/listener.h"

#include "server/log.h"
#include "server/wire/session.h"

#include <QDeadlineTimer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace davu::server {

namespace {
// Refusals are answered on the listener's thread; beyond this many at once a
// connection is closed without a word.
constexpr int kMaxRefusing = 32;
}  // namespace

Listener::Listener(ServerContext& ctx, QObject* parent) : QTcpServer(parent), ctx_(ctx)
{
    watchdog_ = new QTimer(this);
    const int idleMs = ctx_.options.idleTimeoutSeconds * 1000;
    const int greetingMs = ctx_.options.greetingTimeoutSeconds * 1000;
    // A quarter of the shorter timeout, clamped to 50..1000 ms: idle 600 s and greeting 30 s give
    // 7500 ms, clamped to 1000; a zero timeout gives 50.
    watchdog_->setInterval(std::clamp(std::min(idleMs, greetingMs) / 4, 50, 1000));
    connect(watchdog_, &QTimer::timeout, this, [this, idleMs, greetingMs] {
        ctx_.sessions.sweep(SteadyClock::now(), std::chrono::milliseconds(greetingMs),
                            std::chrono::milliseconds(idleMs));
    });
    watchdog_->start();
}

Listener::~Listener() { shutdown(); }

void Listener::incomingConnection(qintptr descriptor)
{
    const quint64 id = nextId_++;
    QString peer = QStringLiteral("?");
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        QHostAddress a(reinterpret_cast<const sockaddr*>(&addr));
        bool mapped = false;
        const quint32 v4 = a.toIPv4Address(&mapped);
        // An IPv4-mapped IPv6 address is shown as plain IPv4, so per-peer limits see one address
        // for both forms.
        peer = (mapped ? QHostAddress(v4) : a).toString();
    }
    QString why;
    auto slot = ctx_.sessions.admit(id, peer, {ctx_.options.maxSessions, ctx_.options.maxSessionsPerPeer}, &why);
    if (!slot) {
        logWarning(QStringLiteral("connection %1 from %2 refused: %3").arg(id).arg(peer, why));
        refuse(descriptor, why);
        return;
    }
    // Neither object has a parent: the session is deleted on its thread's finish, and the thread
    // by the lambda below or by shutdown.
    auto* thread = new QThread;
    auto* session = new Session(descriptor, ctx_, slot);
    session->moveToThread(thread);
    ctx_.sessions.attach(id, session);
    connect(thread, &QThread::started, session, &Session::start);
    // Direct: quit() is thread-safe, and during shutdown the main thread is
    // blocked in wait() and could not run a queued call.
    connect(session, &Session::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, session, &QObject::deleteLater);
    connect(this, &Listener::stopSessions, session, &Session::stop);  // queued: runs on its thread
    connect(thread, &QThread::finished, this, [this, thread] {
        // After shutdown has cleared threads_, removeOne fails and shutdown deletes the thread
        // itself, so it is never deleted twice.
        if (threads_.removeOne(thread))
            thread->deleteLater();
    });
    threads_.append(thread);
    thread->start();
}

void Listener::refuse(qintptr descriptor, const QString& why)
{
    if (refusing_ >= kMaxRefusing) {
        ::close(int(descriptor));
        return;
    }
    auto* socket = new QSslSocket(this);
    // On failure the descriptor was not taken over, so it is closed by hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    ++refusing_;
    socket->setSslConfiguration(ctx_.tls);
    // Disconnect, error and timeout may all fire for one socket; the property makes only the first
    // call count, so refusing_ drops once per socket.
    auto done = [this, socket] {
        if (socket->property("davuDone").toBool())
            return;
        socket->setProperty("davuDone", true);
        --refusing_;
        socket->deleteLater();
    };
    // The reason is written only once the handshake has completed.
    connect(socket, &QSslSocket::encrypted, socket, [socket, why] {
        socket->write(proto::encode(proto::ProtocolErrorMsg{why}));
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, this, done);
    connect(socket, &QSslSocket::errorOccurred, this, [socket, done] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            done();
    });
    // Parented to the socket, so the timer goes with it; it bounds how long a refusal may hold a
    // slot.
    QTimer::singleShot(std::chrono::seconds(ctx_.options.greetingTimeoutSeconds), socket, [socket, done] {
        socket->abort();
        done();
    });
    socket->startServerEncryption();
}

// A second call, such as the one from the destructor, returns at once. threads_ is copied and
// cleared before waiting, so the finished lambda no longer deletes these threads.
bool Listener::shutdown()
{
    if (shutDown_)
        return true;
    shutDown_ = true;
    close();
    watchdog_->stop();
    ctx_.stopping = true;
    ctx_.sessions.interruptAll();
    const QList<QThread*> threads = threads_;
    threads_.clear();
    emit stopSessions();
    // One deadline for all threads, so the whole wait stays within the grace period however many
    // sessions there are.
    QDeadlineTimer deadline(std::chrono::seconds(ctx_.options.shutdownGraceSeconds));
    int left = 0;
    for (QThread* t : threads) {
        if (t->wait(deadline)) {
            delete t;
            continue;
        }
        ++left;
    }
    if (left == 0)
        return true;
    // Threads that did not finish are neither deleted nor stopped; the sessions still listed are
    // logged and false is returned.
    for (const auto& [id, peer] : ctx_.sessions.list())
        logError(QStringLiteral("session %1 (%2) did not end within %3 s")
                     .arg(id)
                     .arg(peer)
                     .arg(ctx_.options.shutdownGraceSeconds));
    logError(QStringLiteral("%1 sessions did not end in time; exiting without them").arg(left));
    return false;
}

}  // namespace davu::server
