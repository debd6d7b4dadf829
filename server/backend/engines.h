// Which engine serves a session: PostgreSQL for a postgresql:// URI, SQLite for
// a file path. The one place that knows both engines.
#pragma once

#include "server/backend/backend.h"

namespace davu::server {

// A session on the database `db` (a file path or a PostgreSQL URI). The slot
// receives the way to interrupt the session's statement from another thread.
std::unique_ptr<DbSession> newDbSession(const QString& db, SessionSlot& slot, const std::atomic<bool>& stopping,
                                        const DbLimits& limits);

}  // namespace davu::server
