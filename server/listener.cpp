#include "server/listener.h"

#include "server/log.h"
#include "server/session.h"

#include <QThread>

namespace davu::server {

Listener::Listener(ServerContext& ctx, QObject* parent) : QTcpServer(parent), ctx_(ctx) {}

Listener::~Listener()
{
    shutdown();
}

void Listener::incomingConnection(qintptr descriptor)
{
    auto* thread = new QThread;
    auto* session = new Session(descriptor, ctx_, nextId_++);
    session->moveToThread(thread);
    connect(thread, &QThread::started, session, &Session::start);
    // Direct: quit() is thread-safe, and during shutdown the main thread is
    // blocked in wait() and could not run a queued call.
    connect(session, &Session::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, session, &QObject::deleteLater);
    connect(this, &Listener::stopSessions, session, &Session::stop);  // queued: runs on its thread
    connect(thread, &QThread::finished, this, [this, thread] {
        if (threads_.removeOne(thread))
            thread->deleteLater();
    });
    threads_.append(thread);
    thread->start();
}

void Listener::shutdown()
{
    close();
    const QList<QThread*> threads = threads_;
    threads_.clear();
    emit stopSessions();
    for (QThread* t : threads) {
        if (!t->wait(15000)) {
            logWarning(QStringLiteral("a session did not end in time"));
            t->terminate();
            t->wait();
        }
    }
}

}  // namespace davu::server
