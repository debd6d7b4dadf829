/*
 * Chooses the engine from the form of `db`: a PostgreSQL URI gives a PgSession, and anything else
 * is opened as an SQLite file.
 */
#include "server/backend/engines.h"

#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgsession.h"
#include "server/backend/sqlite/sqlitesession.h"

namespace davu::server {

std::unique_ptr<DbSession> newDbSession(const QString& db, SessionSlot& slot, const std::atomic<bool>& stopping,
                                        const DbLimits& limits)
{
    if (isPostgresUri(db))
        return std::make_unique<PgSession>(db, slot, stopping, limits);
    return std::make_unique<SqliteSession>(db, slot, stopping, limits);
}

}  // namespace davu::server
