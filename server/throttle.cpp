/*
 * Keeps one entry of failure times and a block deadline per peer, all behind one mutex.
 * recordFailure prunes failures older than kWindow and appends the new one. allowed only compares
 * the time with blockedUntil.
 */
#include "server/throttle.h"

namespace davu::server {

void SignOnThrottle::prune(Entry& e, Clock::time_point now) const
{
    // Relies on failures being in time order, since each is appended at the back.
    while (!e.failures.empty() && now - e.failures.front() > kWindow)
        e.failures.pop_front();
}

bool SignOnThrottle::allowed(const QString& peer, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto it = peers_.find(peer);
    if (it == peers_.end())
        return true;
    return now >= it->blockedUntil;
}

void SignOnThrottle::recordFailure(const QString& peer, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    Entry& e = peers_[peer];
    prune(e, now);
    e.failures.push_back(now);
    // The fifth failure within 60 s blocks the peer until 300 s later. Each further failure while
    // five remain in the window moves the deadline on.
    if (int(e.failures.size()) >= kMaxFailures)
        e.blockedUntil = now + kBlock;
    // Forget peers that have been quiet for a while so the table stays small.
    if (peers_.size() > 10000) {
        for (auto i = peers_.begin(); i != peers_.end();) {
            prune(i.value(), now);
            if (i.value().failures.empty() && now >= i.value().blockedUntil) i = peers_.erase(i);
            else ++i;
        }
    }
}

void SignOnThrottle::recordSuccess(const QString& peer)
{
    std::lock_guard lock(mutex_);
    auto it = peers_.find(peer);
    // Uses the real clock, not a passed time; a peer still blocked keeps its entry.
    if (it != peers_.end() && it->blockedUntil <= Clock::now())
        peers_.erase(it);
}

}  // namespace davu::server
