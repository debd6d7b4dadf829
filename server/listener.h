// The listening socket of `serve`: accepts connections and gives each a Session
// on a thread of its own. On shutdown it stops accepting, ends every session and
// waits for their threads, so the process ends cleanly.
#pragma once

#include "server/context.h"

#include <QList>
#include <QTcpServer>

class QThread;

namespace davu::server {

class Listener : public QTcpServer {
    Q_OBJECT
public:
    explicit Listener(ServerContext& ctx, QObject* parent = nullptr);
    ~Listener() override;
    // Stops accepting, ends every session and joins their threads.
    void shutdown();

signals:
    void stopSessions();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ServerContext& ctx_;
    quint64 nextId_ = 1;
    QList<QThread*> threads_;
};

}  // namespace davu::server
