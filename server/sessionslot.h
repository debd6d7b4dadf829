// The state of one session that other threads share: when it last did something,
// whether it greeted, whether the server gave up on it, and a handle that stops
// the statement of its database connection. The session table (server/wire)
// watches it; the database engines (server/backend) leave their interrupter here.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace davu::server {

using SteadyClock = std::chrono::steady_clock;

// What one session shares with the rest of the server. The session's thread
// writes `lastActive` and `greeted`; any thread may read them, interrupt the
// connection or cancel the session's waits.
class SessionSlot {
public:
    SessionSlot(quint64 id, QString peer) : id_(id), peer_(std::move(peer)) { touch(); }
    quint64 id() const { return id_; }
    const QString& peer() const { return peer_; }

    void touch() { lastActive_ = SteadyClock::now().time_since_epoch().count(); }
    SteadyClock::time_point lastActive() const
    {
        return SteadyClock::time_point(SteadyClock::duration(lastActive_.load()));
    }
    SteadyClock::time_point connected() const { return connected_; }
    std::atomic<bool> greeted{false};
    // Set when the server gives up on the session: waits of its thread (password
    // slot, busy database) end at once.
    std::atomic<bool> cancelled{false};

    // How to stop the statement of the session's connection from another
    // thread, or empty; set and cleared by the session's thread.
    void setInterrupter(std::function<void()> interrupt);
    // Ends the statement under way, if any.
    void interrupt();

private:
    const quint64 id_;
    const QString peer_;
    const SteadyClock::time_point connected_ = SteadyClock::now();
    std::atomic<SteadyClock::rep> lastActive_{0};
    std::mutex dbMutex_;
    std::function<void()> interrupt_;
};

}  // namespace davu::server
