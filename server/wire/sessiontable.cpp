/*
 * Keeps every live session in a map keyed by id, each entry holding its shared SessionSlot and,
 * once attached, the session object, plus a count of sessions per peer address; one mutex guards
 * both. admit checks the caps and creates the slot, attach records the session, and remove drops
 * the entry and the peer's count. sweep and interruptAll set the slot's cancel flag and interrupt
 * it, and sweep also asks the session to end itself.
 */
#include "server/wire/sessiontable.h"

#include "server/log.h"

#include <QMetaObject>

namespace davu::server {

std::shared_ptr<SessionSlot> SessionTable::admit(quint64 id, const QString& peer, const SessionLimits& limits,
                                                 QString* refusal)
{
    std::lock_guard lock(mutex_);
    // The total cap is checked before the peer's, so a full server refuses with the total limit
    // even when the peer is also at its own.
    if (int(entries_.size()) >= limits.total) {
        if (refusal)
            *refusal = QStringLiteral("refused: the server has reached its limit of %1 sessions; try again later")
                           .arg(limits.total);
        return nullptr;
    }
    // operator[] creates a zero count the first time a peer is seen.
    int& fromPeer = perPeer_[peer];
    if (fromPeer >= limits.perPeer) {
        if (refusal)
            *refusal =
                QStringLiteral("refused: too many sessions from your address (limit %1); close one and try again")
                    .arg(limits.perPeer);
        return nullptr;
    }
    ++fromPeer;
    auto slot = std::make_shared<SessionSlot>(id, peer);
    entries_[id] = Entry{slot, nullptr, false};
    return slot;
}

void SessionTable::attach(quint64 id, QObject* session)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it != entries_.end())
        it->second.session = session;
}

void SessionTable::remove(quint64 id)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    auto p = perPeer_.find(it->second.slot->peer());
    // A count that reaches zero is erased, so the map holds only peers with live sessions.
    if (p != perPeer_.end() && --p->second <= 0)
        perPeer_.erase(p);
    entries_.erase(it);
}

int SessionTable::size() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

void SessionTable::expire(Entry& e, const QString& reason)
{
    e.expired = true;
    e.slot->cancelled = true;
    e.slot->interrupt();
    // Queued, so Session::expire runs on the session's own thread; its call to remove then takes
    // the mutex after sweep has let it go.
    if (e.session)
        QMetaObject::invokeMethod(e.session, "expire", Qt::QueuedConnection, Q_ARG(QString, reason));
}

void SessionTable::sweep(SteadyClock::time_point now, std::chrono::milliseconds greeting,
                         std::chrono::milliseconds idle)
{
    std::lock_guard lock(mutex_);
    for (auto& [id, e] : entries_) {
        // Sessions not yet attached are skipped, and an expired one is never expired twice.
        if (e.expired || !e.session)
            continue;
        // A missing greeting is checked before idleness; a greeting limit of 2500 ms reads as "2.5
        // seconds".
        if (!e.slot->greeted && now - e.slot->connected() > greeting)
            expire(e, QStringLiteral("no greeting within %1 seconds").arg(greeting.count() / 1000.0));
        else if (now - e.slot->lastActive() > idle)
            expire(e, QStringLiteral("session idle for more than %1 seconds").arg(idle.count() / 1000.0));
    }
}

void SessionTable::interruptAll()
{
    std::lock_guard lock(mutex_);
    for (auto& [id, e] : entries_) {
        e.slot->cancelled = true;
        e.slot->interrupt();
    }
}

std::vector<std::pair<quint64, QString>> SessionTable::list() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::pair<quint64, QString>> out;
    for (const auto& [id, e] : entries_)
        out.emplace_back(id, e.slot->peer());
    return out;
}

}  // namespace davu::server
