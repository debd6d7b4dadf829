/*
 * Creates an SQLite session for every database string, passing the slot, stop flag and limits
 * through unchanged.
 */
#include "server/backend/backend.h"

#include "server/backend/sqlitesession.h"

namespace davu::server {

std::unique_ptr<DbSession> newDbSession(const QString& db, SessionSlot& slot, const std::atomic<bool>& stopping,
                                        const DbLimits& limits)
{
    return std::make_unique<SqliteSession>(db, slot, stopping, limits);
}

}  // namespace davu::server
