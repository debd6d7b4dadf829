// The listening socket of `serve`: accepts connections and gives each a Session
// on a thread of its own, within the caps on sessions in total and per peer
// address; a connection beyond a cap gets a ProtocolError that says so (after
// the TLS handshake, so the client can read it) and is closed. A watchdog on the
// listener's thread drops sessions that do not greet in time or go idle, whatever
// their own threads are doing. On shutdown it stops accepting, interrupts every
// statement, ends every session and waits for their threads for a bounded time;
// a thread is never killed.
#pragma once

#include "server/wire/context.h"

#include <QList>
#include <QTcpServer>

class QThread;
class QTimer;

namespace davu::server {

class Listener : public QTcpServer {
    Q_OBJECT
public:
    explicit Listener(ServerContext& ctx, QObject* parent = nullptr);
    ~Listener() override;
    // Stops accepting, ends every session and joins their threads. False when a
    // session's thread did not end within the shutdown grace (it is left running
    // and named in the log; the process must then exit without waiting for it).
    bool shutdown();

signals:
    void stopSessions();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void refuse(qintptr descriptor, const QString& why);

    ServerContext& ctx_;
    quint64 nextId_ = 1;
    QList<QThread*> threads_;
    QTimer* watchdog_ = nullptr;
    int refusing_ = 0;  // refusals whose TLS handshake is under way
    bool shutDown_ = false;
};

}  // namespace davu::server
