#include "server/wire/throttle.h"

#include <algorithm>

namespace davu::server {

void SignOnThrottle::setLimits(const Limits& limits)
{
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

QString SignOnThrottle::loginKey(bool corporate, const QString& login)
{
    return (corporate ? QStringLiteral("C:") : QStringLiteral("S:")) + login.trimmed().left(64).toUpper();
}

void SignOnThrottle::prune(Entry& e, Clock::time_point now) const
{
    while (!e.failures.empty() && now - e.failures.front() > limits_.window)
        e.failures.pop_front();
}

SignOnThrottle::State SignOnThrottle::state(Entry& e, Clock::time_point now) const
{
    if (now < e.blockedUntil)
        return State::Blocked;
    prune(e, now);
    if (int(e.failures.size()) >= limits_.failures)
        return State::Blocked;
    if (int(e.failures.size()) + e.inFlight >= limits_.failures)
        return State::Full;
    return State::Free;
}

void SignOnThrottle::fail(Entry& e, Clock::time_point now) const
{
    prune(e, now);
    e.failures.push_back(now);
    if (int(e.failures.size()) >= limits_.failures)
        e.blockedUntil = now + limits_.block;
}

bool SignOnThrottle::firstInLine(const Entry& e, std::uint64_t ticket)
{
    return e.queue.empty() || e.queue.front() == ticket;
}

// Takes a waiting attempt out of both lines; the mutex is held.
void SignOnThrottle::leaveLine(const QString& peer, const QString& login, std::uint64_t ticket)
{
    for (Entry* e : {&peers_[peer], &logins_[login]})
        e->queue.erase(std::find(e->queue.begin(), e->queue.end(), ticket));
    --waiting_;
    cv_.notify_all();  // the next in line may be first now
}

SignOnThrottle::Verdict SignOnThrottle::begin(const QString& peer, const QString& login,
                                              const std::atomic<bool>& cancel, Clock::time_point now)
{
    std::unique_lock lock(mutex_);
    // 0 until the attempt has to wait; then its place in the lines of its peer and
    // of its login. Tickets only grow, so the oldest waiting attempt is first in
    // both of its lines and nothing waits in a circle.
    std::uint64_t ticket = 0;
    for (;;) {
        Entry& p = peers_[peer];
        Entry& l = logins_[login];
        const State sp = state(p, now), sl = state(l, now);
        const bool first = firstInLine(p, ticket) && firstInLine(l, ticket);
        if (sp == State::Blocked || sl == State::Blocked || (sp == State::Free && sl == State::Free && first)
            || cancel.load()) {
            if (ticket != 0)
                leaveLine(peer, login, ticket);
            if (sp == State::Blocked || sl == State::Blocked)
                return Verdict::Refused;
            if (sp == State::Free && sl == State::Free && first) {
                Entry& pp = peers_[peer];
                Entry& ll = logins_[login];
                ++pp.inFlight;
                ++ll.inFlight;
                return Verdict::Go;
            }
            return Verdict::Cancelled;
        }
        if (ticket == 0) {
            ticket = ++lastTicket_;
            p.queue.push_back(ticket);
            l.queue.push_back(ticket);
            ++waiting_;
        }
        // Woken when an attempt finishes or leaves a line; the cancel flag is looked
        // at now and then.
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

int SignOnThrottle::waiting()
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

void SignOnThrottle::finish(const QString& peer, const QString& login, bool ok, Clock::time_point now)
{
    {
        std::lock_guard lock(mutex_);
        Entry& p = peers_[peer];
        Entry& l = logins_[login];
        p.inFlight = std::max(0, p.inFlight - 1);
        l.inFlight = std::max(0, l.inFlight - 1);
        if (ok) {
            l.failures.clear();
            l.blockedUntil = {};
        } else {
            fail(p, now);
            fail(l, now);
        }
        forgetQuiet(peers_, now);
        forgetQuiet(logins_, now);
    }
    cv_.notify_all();
}

// Forgets peers and logins that have been quiet for a while so the tables stay small.
void SignOnThrottle::forgetQuiet(QHash<QString, Entry>& table, Clock::time_point now)
{
    if (table.size() <= 10000)
        return;
    for (auto i = table.begin(); i != table.end();) {
        prune(i.value(), now);
        if (i.value().failures.empty() && i.value().inFlight == 0 && i.value().queue.empty()
            && now >= i.value().blockedUntil)
            i = table.erase(i);
        else
            ++i;
    }
}

}  // namespace davu::server
