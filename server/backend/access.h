// What a client may read and write, whichever engine holds the database: the
// tables a corporate login reads as they are, the tables it reads only through
// its account's confinement, and the columns the client's dialogs may UPDATE.
// SQLite's authorizer (server/backend/sqlite) and PostgreSQL's grants and
// policies (server/backend/postgres) are both made from these lists.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace davu::server {

// Tables every signed-on session may read as they are: the system master, the
// option records, warehouses and the item master. Case-insensitive.
bool isSharedTable(const QString& table);
// Tables a corporate session sees only through its views (every other table of
// the schema). Case-insensitive.
bool isConfinedTable(const QString& table);
// The two lists in the schema's spelling, for the PostgreSQL grants and
// policies that mirror these views (server/backend/postgres/pgschema.h).
QStringList sharedTables();
QStringList confinedTables();

// True for the (table, column) pairs a client may UPDATE. Case-insensitive.
bool isWritableColumn(const QString& table, const QString& column);
// True for the pairs that only staff sessions may UPDATE (the statement comments).
bool isStaffWritableColumn(const QString& table, const QString& column);
// The same lists as (table, column) pairs in the schema's spelling, for the
// PostgreSQL grants (server/backend/postgres/pgschema.h).
struct ColumnName {
    QString table;
    QString column;
};
QList<ColumnName> writableColumns();
QList<ColumnName> staffWritableColumns();

}  // namespace davu::server
