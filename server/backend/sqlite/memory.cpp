/*
 * Counts, per thread, what SQLite allocates for the statement under way, by wrapping SQLite's
 * default allocator. installSqliteMemoryBudget saves the default methods in g_base and installs
 * counting versions that charge or refund the StatementMemory in t_active. enter() and leave() set
 * and clear that pointer, and take() and give() move its used_ total. Temporary-file bytes are
 * kept apart in t_tempBytes, which counts even when no statement is active but is checked against
 * a limit only while one is.
 */
#include "server/backend/sqlite/memory.h"

#include <sqlite3.h>

namespace davu::server {

namespace {
sqlite3_mem_methods g_base;
thread_local StatementMemory* t_active = nullptr;
thread_local std::int64_t t_tempBytes = 0;  // what the thread's temporary files hold

// Charges the rounded size before allocating, so a refused charge means SQLite never allocates. If
// the base allocator then fails, the charge is given back.
void* countedMalloc(int n)
{
    StatementMemory* m = t_active;
    if (m && !m->take(g_base.xRoundup(n)))
        return nullptr;
    void* p = g_base.xMalloc(n);
    if (m && !p)
        m->give(g_base.xRoundup(n));
    return p;
}

void countedFree(void* p)
{
    if (StatementMemory* m = t_active; m && p)
        m->give(g_base.xSize(p));
    g_base.xFree(p);
}

// Charges only growth and only before the resize. A shrink is refunded only after the resize
// succeeds, because a failed realloc leaves the old block, and its charge, in place. A null p
// counts as size 0, so it behaves like malloc.
void* countedRealloc(void* p, int n)
{
    StatementMemory* m = t_active;
    if (!m)
        return g_base.xRealloc(p, n);
    const std::int64_t before = p ? g_base.xSize(p) : 0;
    const std::int64_t after = g_base.xRoundup(n);
    if (after > before && !m->take(after - before))
        return nullptr;
    void* q = g_base.xRealloc(p, n);
    if (!q) {
        if (after > before)
            m->give(after - before);
        return nullptr;
    }
    if (after < before)
        m->give(before - after);
    return q;
}

int baseSize(void* p) { return g_base.xSize(p); }
int baseRoundup(int n) { return g_base.xRoundup(n); }
int baseInit(void* a) { return g_base.xInit(a); }
void baseShutdown(void* a) { g_base.xShutdown(a); }
}  // namespace

bool installSqliteMemoryBudget()
{
    // The lambda runs once per process, and every later call returns its cached result, including
    // a failure.
    static const bool installed = [] {
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_base) != SQLITE_OK)
            return false;
        // The slots after the three counting functions pass straight to the saved defaults, and
        // the last one is pAppData.
        static sqlite3_mem_methods counted{countedMalloc, countedFree, countedRealloc, baseSize,
                                           baseRoundup,   baseInit,    baseShutdown,   nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
    }();
    return installed;
}

void StatementMemory::enter()
{
    if (!active_) {
        t_active = this;
        active_ = true;
    }
}

void StatementMemory::leave()
{
    if (active_) {
        if (t_active == this)
            t_active = nullptr;
        active_ = false;
    }
}

bool statementTempTake(std::int64_t bytes)
{
    // The running total outlives any single statement, so bytes already held by the thread's
    // temporary files count against the next statement's temporary limit too.
    if (StatementMemory* m = t_active; m && t_tempBytes + bytes > m->tempLimit_) {
        m->tempExceeded_ = true;
        return false;
    }
    t_tempBytes += bytes;
    return true;
}

void statementTempRelease(std::int64_t bytes) { t_tempBytes -= bytes; }

bool StatementMemory::take(std::int64_t bytes)
{
    if (used_ + bytes > limit_) {
        exceeded_ = true;
        return false;
    }
    used_ += bytes;
    return true;
}

}  // namespace davu::server
