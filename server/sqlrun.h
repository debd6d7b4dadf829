// Running a client's SQL: preparing exactly one statement under the session's
// access policy, and running a batch of UPDATEs as one transaction. A new password
// assigned from a bound parameter is hashed before it is bound; an empty one
// leaves the stored password as it is. Row streaming belongs to the session.
#pragma once

#include "protocol/messages.h"
#include "server/authorizer.h"
#include "server/signon.h"

#include <memory>
#include <sqlite3.h>

namespace davu::server {

struct StmtDeleter {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Prepares the one statement of `sql`; a second statement after it (not just
// blanks, comments or ';') is refused. Throws davu::ServerError with the policy's
// reason for a refused statement or SQLite's message for a faulty one.
StmtPtr prepareSingle(sqlite3* db, AccessPolicy& policy, const QString& sql);

// Runs the statements in one transaction (BEGIN IMMEDIATE ... COMMIT) and returns
// the rows changed by each. Any failure rolls everything back and throws
// davu::ServerError; with requireRows a statement that changes nothing does too,
// with a text beginning "no row changed".
std::vector<std::int64_t> runUpdateBatch(sqlite3* db, AccessPolicy& policy, const proto::Execute& batch);

// Corporate sessions may change only their own account's rows: temporary
// triggers on this connection refuse an UPDATE of another account's record,
// location, contracted product or order. Staff sessions are not confined.
void confineToAccount(sqlite3* db, AccessPolicy& policy, const Identity& who);

// Runs the server's own statement (no client input spliced in). Throws davu::Error.
void execInternal(sqlite3* db, AccessPolicy& policy, const char* sql);

}  // namespace davu::server
