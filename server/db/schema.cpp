#include "server/db/schema.h"

#include "core/errors.h"

#include <sqlite3.h>

namespace davu::server {

extern const char* const kSchemaSql;

namespace {
void exec(sqlite3* db, const char* sql, const char* what)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QStringLiteral("%1 failed: %2")
                                 .arg(QLatin1String(what),
                                      QString::fromUtf8(message ? message : sqlite3_errmsg(db)));
        sqlite3_free(message);
        throw Error(text);
    }
}
}  // namespace

const char* schemaSql() { return kSchemaSql; }

void createSchema(sqlite3* db)
{
    if (!db)
        throw Error(QStringLiteral("creating the schema failed: no database"));
    exec(db, "PRAGMA journal_mode=WAL", "switching the database to write-ahead logging");
    exec(db, kSchemaSql, "creating the schema");
}

}  // namespace davu::server
