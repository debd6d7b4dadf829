/*
 * Returns the built-in schema text and applies it: a null handle is refused, write-ahead logging
 * is switched on, then every schema statement runs through execSql.
 */
#include "server/db/schema.h"

#include "core/errors.h"
#include "server/db/sqlstatement.h"

#include <sqlite3.h>

namespace davu::server {

extern const char* const kSchemaSql;

const char* schemaSql() { return kSchemaSql; }

void createSchema(sqlite3* db)
{
    if (!db)
        throw Error(QStringLiteral("creating the schema failed: no database"));
    execSql(db, "PRAGMA journal_mode=WAL", "switching the database to write-ahead logging");
    execSql(db, kSchemaSql, "creating the schema");
}

}  // namespace davu::server
