// Throttling of sign-ons, shared by every session, counted both per peer address
// and per login (so that neither many addresses nor many logins give an attacker
// more guesses). Every attempt is counted before its password is checked: while
// it is being checked it counts as a failure, so attempts sent side by side cannot
// slip past the limit. An attempt that would reach the limit only because of
// attempts still being checked waits for them; one that meets `failures` real
// failures within `window` is refused at once, and the peer or login stays
// refused until `block` has passed since its last failure. A success withdraws its
// own attempt and clears the failures of its own login only; the peer's record
// keeps the failures of other logins. Attempts that wait go on in the order they
// came, per peer and per login: a crowd of sign-ons from one address is served
// in turn. The clock is passed in, so the rule can be checked without waiting.
#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace davu::server {

class SignOnThrottle {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int failures = 5;
        std::chrono::seconds window{60};
        std::chrono::seconds block{300};
    };
    enum class Verdict { Go, Refused, Cancelled };

    SignOnThrottle() = default;
    explicit SignOnThrottle(const Limits& limits) : limits_(limits) {}
    void setLimits(const Limits& limits);

    // Counts an attempt of `login` from `peer`. Go: check the password, then call
    // finish() exactly once. Refused: too many failures, nothing to finish.
    // Waits (until `cancel` is set: Cancelled) while attempts still being checked
    // fill the limit.
    Verdict begin(const QString& peer, const QString& login, const std::atomic<bool>& cancel,
                  Clock::time_point now = Clock::now());
    void finish(const QString& peer, const QString& login, bool ok, Clock::time_point now = Clock::now());

    // The key under which a login is counted: the application's kind and the
    // login upper-cased, cut to a sane length.
    static QString loginKey(bool corporate, const QString& login);

    // How many attempts are waiting for attempts still being checked.
    int waiting();

private:
    struct Entry {
        std::deque<Clock::time_point> failures;
        int inFlight = 0;
        Clock::time_point blockedUntil{};
        std::deque<std::uint64_t> queue;  // tickets of the attempts waiting here, oldest first
    };
    enum class State { Free, Full, Blocked };
    State state(Entry& e, Clock::time_point now) const;
    void prune(Entry& e, Clock::time_point now) const;
    void fail(Entry& e, Clock::time_point now) const;
    void forgetQuiet(QHash<QString, Entry>& table, Clock::time_point now);
    static bool firstInLine(const Entry& e, std::uint64_t ticket);
    void leaveLine(const QString& peer, const QString& login, std::uint64_t ticket);

    Limits limits_;
    std::mutex mutex_;
    std::condition_variable cv_;
    QHash<QString, Entry> peers_;
    QHash<QString, Entry> logins_;
    std::uint64_t lastTicket_ = 0;
    int waiting_ = 0;
};

}  // namespace davu::server
