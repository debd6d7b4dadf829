/*
 * Runs fixed SQL through sqlite3_exec while the policy is held at Internal by a scope object, and
 * throws Error with SQLite's message, or the connection's last error when none came back.
 */
#include "server/backend/sqlite/stmt.h"

#include "core/errors.h"

namespace davu::server {

void execInternal(sqlite3* db, AccessPolicy& policy, const char* sql)
{
    AccessModeScope scope(policy, AccessMode::Internal);
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString text = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(msg);
        throw Error(text);
    }
}

}  // namespace davu::server
