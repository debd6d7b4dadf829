// The distributor's database schema (db/schema.sql, compiled in) and the one
// call that lays it on an SQLite database. Running it on a database that has
// the tables already changes nothing; it neither migrates nor removes tables.
#pragma once

struct sqlite3;

namespace davu::server {

// The text of db/schema.sql as built into this binary.
const char* schemaSql();

// Creates every table and index that is missing and switches the database to
// write-ahead logging (a database in memory keeps its own journal). Throws
// davu::Error naming the failed step.
void createSchema(sqlite3* db);

}  // namespace davu::server
