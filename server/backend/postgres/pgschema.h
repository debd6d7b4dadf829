// The distributor's schema on PostgreSQL. db/schema.sql (compiled in) stays
// the one description: it is laid on an in-memory SQLite database and read back
// through PRAGMAs, and the PostgreSQL DDL is made from what that gives, with
// the same table and column names quoted exactly. Beside the tables it makes
// the access objects the PostgreSQL sessions rely on:
//   - the NOLOGIN roles davu_corporate and davu_staff, granted to the owner so
//     the server can SET LOCAL ROLE to them;
//   - column privileges: SELECT of every column but the password columns,
//     UPDATE of the columns the dialogs edit (server/backend/sqlite/authorizer.h);
//   - schema davu_client: for each table with a password column a view of the
//     same name that reads NULL in its place, so that SELECT * works for the
//     client roles (their search_path is davu_client, public);
//   - row-level security on the confined tables (server/backend/sqlite/confine.h), keyed on
//     the settings davu.login, davu.acct and davu.dept of the transaction,
//     giving a corporate session the rows its SQLite views give;
//   - schema davu_fn: SQLite's functions that PostgreSQL lacks or names
//     differently, with SQLite's results (db/pgfunctions.sql).
// It does not translate client SQL (pgtranslate.h) nor run sessions.
#pragma once

#include "server/backend/postgres/pgconn.h"
#include "server/backend/signon.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace davu::server {

struct SchemaColumn {
    QString name;
    QString declType;  // as written in db/schema.sql, upper-cased ("VARCHAR(30)")
    bool notNull = false;
    QString defaultSql;  // the default's SQL text, empty when none
};

struct SchemaIndex {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct SchemaTable {
    QString name;
    std::vector<SchemaColumn> columns;
    QStringList primaryKey;  // in key order; empty when the table has none
    std::vector<SchemaIndex> indexes;
};

// The tables of db/schema.sql in the order the file creates them. Throws
// davu::Error when the text does not load.
const std::vector<SchemaTable>& schemaTables();

// The PostgreSQL type of a declared type: VARCHAR(N) varchar(N), SMALLINT
// smallint, INTEGER bigint, DOUBLE double precision, CURRENCY numeric(19,4),
// DATE date, TIMESTAMP timestamp, MEMO text, BLOB bytea. Throws davu::Error
// for a type the schema does not use.
QString postgresType(const QString& declType);

// Names of the objects the sessions use.
inline constexpr const char* kCorporateRole = "davu_corporate";
inline constexpr const char* kStaffRole = "davu_staff";
inline constexpr const char* kClientSchema = "davu_client";
inline constexpr const char* kFunctionSchema = "davu_fn";

// The one statement that makes the open transaction a client session's: the
// role (davu_corporate or davu_staff), the search path (davu_client, public)
// and the settings davu.login, davu.acct and davu.dept the policies read, all
// ending with the transaction. Run it first in every transaction that runs a
// client's statement; the values go as parameters.
struct PgStatement {
    QString sql;
    std::vector<PgParam> params;
};
PgStatement sessionSetup(const Identity& who);

// The SQLite function names that schema davu_fn provides (lower case); the
// translator writes davu_fn.name(...) for them. max and min are there in
// their scalar forms only (two or more arguments).
QStringList postgresFunctionNames();

// The whole DDL: tables, indexes, roles, grants, views, policies, functions.
// Every statement may run again without changing anything.
QString postgresSchemaSql();

// Runs postgresSchemaSql() inside the caller's open transaction, after
// waiting for any other session making the schema of this database.
void applyPostgresSchema(PgConn& db);

// Runs postgresSchemaSql() in one transaction on `db` (which must not be in a
// transaction). Throws davu::Error naming what failed; nothing is left behind.
void createPostgresSchema(PgConn& db);

}  // namespace davu::server
