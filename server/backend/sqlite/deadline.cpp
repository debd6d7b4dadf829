#include "server/backend/sqlite/deadline.h"

namespace davu::server {

namespace {
// Virtual machine instructions between two looks at the clock: well under a
// millisecond of work, and no single instruction is slow (the functions whose
// one call could take long are bounded, server/backend/sqlite/functions.h), so
// a deadline is kept to within milliseconds.
constexpr int kProgressSteps = 1000;
}  // namespace

StatementClock::StatementClock(sqlite3* db, const std::atomic<bool>& stopping, std::chrono::milliseconds limit)
    : db_(db), stopping_(stopping), limit_(limit)
{
    sqlite3_progress_handler(db_, kProgressSteps, &StatementClock::onProgress, this);
}

StatementClock::~StatementClock() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }

void StatementClock::reset()
{
    used_ = {};
    expired_ = false;
    running_ = false;
    memory_.leave();
    memory_.reset();
}

void StatementClock::resume()
{
    if (!running_) {
        since_ = Clock::now();
        running_ = true;
        memory_.enter();
    }
}

void StatementClock::pause()
{
    if (running_) {
        used_ += Clock::now() - since_;
        running_ = false;
        memory_.leave();
    }
}

int StatementClock::onProgress(void* self)
{
    auto* c = static_cast<StatementClock*>(self);
    if (c->stopping_.load())
        return 1;
    // Outside resume/pause (the server's own statements) only the stop counts.
    if (!c->running_)
        return 0;
    if (c->used_ + (Clock::now() - c->since_) > c->limit_)
        c->expired_ = true;
    return c->expired_ ? 1 : 0;
}

}  // namespace davu::server
