/*
 * Relays each client that connects to the local listener to the target port on 127.0.0.1. Client
 * bytes are written to the server socket as they arrive, or held in toServer until it connects.
 * Server bytes are moved by tick(), at most perTick_ per timer tick for each pair. The destructor
 * aborts and deletes both sockets of every pair.
 */
#include "slowlink.h"

#include <QTcpSocket>

namespace davu::test {

SlowLink::SlowLink(quint16 targetPort, qint64 bytesPerTick, std::chrono::milliseconds tick)
    : target_(targetPort), perTick_(bytesPerTick)
{
    // Port 0 lets the system choose a free port; port() reports it.
    listener_.listen(QHostAddress::LocalHost, 0);
    connect(&listener_, &QTcpServer::newConnection, this, &SlowLink::accept);
    connect(&clock_, &QTimer::timeout, this, &SlowLink::tick);
    clock_.start(tick);
}

SlowLink::~SlowLink()
{
    for (Pair& p : pairs_) {
        p.client->disconnect(this);
        p.server->disconnect(this);
        p.client->abort();
        p.server->abort();
        delete p.client;
        delete p.server;
    }
}

void SlowLink::accept()
{
    while (QTcpSocket* client = listener_.nextPendingConnection()) {
        // The client socket is detached from listener_ so that only the destructor deletes it,
        // together with its partner.
        client->setParent(nullptr);
        auto* server = new QTcpSocket;
        // The relay holds at most one tick's worth of the server's bytes; the rest
        // waits in the server's socket, as on a slow line.
        server->setReadBufferSize(perTick_);
        // The lambdas capture the index, not a reference, because a later push_back may move the
        // pairs in memory.
        const std::size_t index = pairs_.size();
        pairs_.push_back({client, server, {}});
        connect(client, &QTcpSocket::readyRead, this, [this, index] {
            Pair& p = pairs_[index];
            if (p.server->state() == QAbstractSocket::ConnectedState)
                p.server->write(p.client->readAll());
            else
                p.toServer += p.client->readAll();
        });
        connect(server, &QTcpSocket::connected, this, [this, index] {
            Pair& p = pairs_[index];
            p.server->write(p.toServer);
            p.toServer.clear();
        });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QHostAddress::LocalHost, target_);
    }
}

void SlowLink::tick()
{
    // While stalled, the server's bytes stay in its socket; with its read buffer capped, the
    // server sees the line as blocked.
    if (stalled_)
        return;
    for (Pair& p : pairs_) {
        const QByteArray bytes = p.server->read(perTick_);
        if (!bytes.isEmpty()) {
            p.client->write(bytes);
            forwarded_ += bytes.size();
        } else if (p.server->state() == QAbstractSocket::UnconnectedState
                   && p.client->state() == QAbstractSocket::ConnectedState) {
            // Only once the server side has closed and no more of its bytes are left does the
            // client get its close, so the close follows the last data.
            p.client->disconnectFromHost();
        }
    }
}

}  // namespace davu::test
