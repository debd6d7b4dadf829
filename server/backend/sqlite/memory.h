// What a client's statement may allocate inside SQLite. Every allocation of the
// engine goes through an allocator of ours that counts, per thread, what the
// statement under way has taken; past its budget an allocation fails, and
// SQLite ends the statement with "out of memory" and goes on. A session's
// statements run on the session's own thread, so the count needs no lock. Outside
// a statement (the server's own work, the admin commands) nothing is counted.
#pragma once

#include <cstdint>

namespace davu::server {

// Installs the counting allocator. Call once, before SQLite is first used;
// true when it is in place (false when SQLite was already initialized).
bool installSqliteMemoryBudget();

// The budget of the statements of one connection, used on its session's thread.
class StatementMemory {
public:
    explicit StatementMemory(std::int64_t limitBytes) : limit_(limitBytes) {}
    ~StatementMemory() { leave(); }
    StatementMemory(const StatementMemory&) = delete;
    StatementMemory& operator=(const StatementMemory&) = delete;

    void setLimit(std::int64_t bytes) { limit_ = bytes; }
    std::int64_t limit() const { return limit_; }
    // The bytes the thread's temporary files may hold while a statement runs
    // (server/backend/sqlite/tempfiles.h).
    void setTempLimit(std::int64_t bytes) { tempLimit_ = bytes; }
    std::int64_t tempLimit() const { return tempLimit_; }
    bool tempExceeded() const { return tempExceeded_; }
    // A new statement: its whole budget is available again.
    void reset()
    {
        used_ = 0;
        exceeded_ = false;
        tempExceeded_ = false;
    }
    // Counts the allocations of this thread until leave().
    void enter();
    void leave();
    // True once an allocation of the current statement was refused.
    bool exceeded() const { return exceeded_; }

    // For the allocator.
    bool take(std::int64_t bytes);
    void give(std::int64_t bytes) { used_ -= bytes; }

private:
    friend bool statementTempTake(std::int64_t bytes);
    std::int64_t limit_;
    std::int64_t tempLimit_ = std::int64_t(1) << 30;
    bool tempExceeded_ = false;
    std::int64_t used_ = 0;
    bool exceeded_ = false;
    bool active_ = false;
};

// Counts bytes that the thread's temporary files grow by or give back. False
// (nothing counted) when a statement is active and its temporary budget would
// be passed.
bool statementTempTake(std::int64_t bytes);
void statementTempRelease(std::int64_t bytes);

}  // namespace davu::server
