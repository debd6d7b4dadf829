// The sessions of one running server as seen from outside their threads: who is
// connected from where, when each last did something, and a handle on each
// session's database connection. The listener admits or refuses a connection here
// (caps in total and per peer address), and a watchdog on the listener's thread
// drops sessions that never greeted or went idle, even when a session's own
// thread is stuck in a statement: it interrupts the statement (through the
// interrupter its database connection left here, safe from any thread) and
// asks the session to close once its thread is free again.
#pragma once

#include "server/sessionslot.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace davu::server {

struct SessionLimits {
    int total = 1000;
    int perPeer = 600;
};

class SessionTable {
public:
    // A slot for a new connection from `peer`, or null with `refusal` saying why
    // when a cap is reached.
    std::shared_ptr<SessionSlot> admit(quint64 id, const QString& peer, const SessionLimits& limits, QString* refusal);
    // Names the object that receives expire(reason) (a queued call); until it is
    // set, the session is only counted.
    void attach(quint64 id, QObject* session);
    // Forgets the session; idempotent. After it returns no call reaches the session.
    void remove(quint64 id);
    int size() const;

    // Expires every session that has not greeted within `greeting` or has done
    // nothing for `idle`: cancels its waits, interrupts its statement and queues
    // a call of its expire(QString) slot. Each session is expired once.
    void sweep(SteadyClock::time_point now, std::chrono::milliseconds greeting, std::chrono::milliseconds idle);
    // Shutdown: cancels and interrupts every session.
    void interruptAll();
    // Id and peer of every session still registered (for the shutdown report).
    std::vector<std::pair<quint64, QString>> list() const;

private:
    struct Entry {
        std::shared_ptr<SessionSlot> slot;
        QObject* session = nullptr;
        bool expired = false;
    };
    void expire(Entry& e, const QString& reason);
    mutable std::mutex mutex_;
    std::map<quint64, Entry> entries_;
    std::map<QString, int> perPeer_;
};

}  // namespace davu::server
