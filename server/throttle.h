// Throttling of failed sign-ons per peer address, shared by every session. After
// kMaxFailures failures within kWindow, the peer's further attempts are refused
// without checking the password until kBlock has passed since the last failure.
// Nothing waits here: a blocked attempt is answered at once, so no other session
// is held up. The clock is passed in, so the rule can be checked without waiting.
#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <deque>
#include <mutex>

namespace davu::server {

class SignOnThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kWindow{60};
    static constexpr std::chrono::seconds kBlock{300};

    // True when the peer may try now.
    bool allowed(const QString& peer, Clock::time_point now = Clock::now());
    void recordFailure(const QString& peer, Clock::time_point now = Clock::now());
    void recordSuccess(const QString& peer);

private:
    struct Entry {
        std::deque<Clock::time_point> failures;
        Clock::time_point blockedUntil{};
    };
    void prune(Entry& e, Clock::time_point now) const;
    std::mutex mutex_;
    QHash<QString, Entry> peers_;
};

}  // namespace davu::server
