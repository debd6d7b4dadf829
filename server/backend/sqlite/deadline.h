// The deadline of a session's statements, kept by SQLite's progress handler: a
// statement (or a whole UPDATE batch) that has spent more than its time inside
// the engine is interrupted, and so is every statement once the server is
// stopping. Only time spent stepping counts, so a large result that a slow
// client reads over minutes is not cut off while it waits for the socket.
// The clock also keeps the statement's memory budget (server/backend/sqlite/
// memory.h): what the statement allocates while it runs counts, from reset() on.
// One clock per connection, used on the session's thread only.
#pragma once

#include "server/backend/sqlite/memory.h"

#include <atomic>
#include <chrono>
#include <sqlite3.h>

namespace davu::server {

class StatementClock {
public:
    // Installs itself as the connection's progress handler; must outlive every
    // statement of that connection.
    StatementClock(sqlite3* db, const std::atomic<bool>& stopping, std::chrono::milliseconds limit);
    ~StatementClock();
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;

    // A new statement: its full time is available again.
    void reset();
    // Around every sqlite3_step (and anything else that runs the engine).
    void resume();
    void pause();
    // True once the current statement has used up its time.
    bool expired() const { return expired_; }
    std::chrono::milliseconds limit() const { return limit_; }

    // The memory the statement may allocate while it runs.
    void setMemoryLimit(std::int64_t bytes) { memory_.setLimit(bytes); }
    std::int64_t memoryLimit() const { return memory_.limit(); }
    // True once an allocation of the current statement went past the budget.
    bool memoryExceeded() const { return memory_.exceeded(); }
    // The same for the bytes of temporary files.
    void setTempLimit(std::int64_t bytes) { memory_.setTempLimit(bytes); }
    std::int64_t tempLimit() const { return memory_.tempLimit(); }
    bool tempExceeded() const { return memory_.tempExceeded(); }

    // RAII for resume/pause.
    class Running {
    public:
        explicit Running(StatementClock& c) : c_(c) { c_.resume(); }
        ~Running() { c_.pause(); }
    private:
        StatementClock& c_;
    };

private:
    static int onProgress(void* self);

    using Clock = std::chrono::steady_clock;
    sqlite3* db_;
    const std::atomic<bool>& stopping_;
    const std::chrono::milliseconds limit_;
    Clock::duration used_{};
    Clock::time_point since_{};
    bool running_ = false;
    bool expired_ = false;
    StatementMemory memory_{64ll << 20};
};

}  // namespace davu::server
