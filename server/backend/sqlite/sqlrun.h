// Running a client's SQL: preparing exactly one statement under the session's
// access policy, and running a batch of UPDATEs as one transaction. A new password
// assigned from a bound parameter is hashed before the transaction begins; an
// empty one leaves the stored password as it is. Row streaming belongs to the
// session; confinement of corporate sessions to server/backend/sqlite/confine.h.
#pragma once

#include "protocol/messages.h"
#include "server/backend/sqlite/authorizer.h"
#include "server/backend/signon.h"
#include "server/sql/sqlrules.h"

#include <QSet>

#include <memory>
#include <sqlite3.h>

namespace davu::server {

class StatementClock;

struct StmtDeleter {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Limits of one UPDATE batch, checked before anything runs.
constexpr std::size_t kMaxBatchStatements = 1000;
constexpr std::size_t kMaxBatchParams = 10000;
constexpr std::size_t kMaxBatchPasswords = 4;  // distinct new passwords (one Argon2id hash each)

// Prepares the one statement of `sql`; a second statement after it (not just
// blanks, comments or ';') is refused, and so is a statement whose shape the
// session may not send (server/sql/sqlrules.h). Throws davu::ServerError with the
// reason for a refused statement or SQLite's message for a faulty one.
StmtPtr prepareSingle(sqlite3* db, AccessPolicy& policy, const QString& sql);

// Refuses a batch over kMaxBatchStatements or kMaxBatchParams (davu::ServerError).
void checkBatchLimits(const proto::Execute& batch);

// One statement of a batch as it will run: its parameters with new passwords
// replaced by their hashes, and whether an empty new password keeps the old one.
struct BatchStatement {
    proto::Params params;
    bool keep = false;
    QSet<QString> hashed;  // password columns (lower case) assigned a hash
};
// Checks the shape of every statement of the batch and hashes its new
// passwords (one Argon2id hash per distinct value, at most kMaxBatchPasswords).
// Throws davu::ServerError.
std::vector<BatchStatement> hashBatchPasswords(const ShapeContext& shape, const proto::Execute& batch);

struct BatchContext {
    StatementClock* clock = nullptr;  // the whole batch runs within one statement deadline
    bool honourSystemLock = true;     // false for staff administrators
};

// Runs the statements in one transaction (BEGIN IMMEDIATE ... COMMIT) and returns
// the rows changed by each. Any failure rolls everything back and throws
// davu::ServerError; with requireRows a statement that changes nothing does too,
// with a text beginning "no row changed". While the system master's
// "System Locked?" is "Y", a batch is refused unless honourSystemLock is false.
std::vector<std::int64_t> runUpdateBatch(sqlite3* db, AccessPolicy& policy, const proto::Execute& batch,
                                         const BatchContext& ctx = {});

// True when the system master's "System Locked?" is exactly "Y". Throws davu::Error.
bool systemLocked(sqlite3* db, AccessPolicy& policy);

// True for a staff user whose "Supervisor?" is exactly "Y": the administrators
// who may sign on and write while the system is locked. Throws davu::Error.
bool isStaffAdministrator(sqlite3* db, AccessPolicy& policy, const QString& user);

// The text of a statement stopped by its deadline or by the server stopping.
QString interruptedText(const StatementClock* clock);

// Runs the server's own statement (no client input spliced in). Throws davu::Error.
void execInternal(sqlite3* db, AccessPolicy& policy, const char* sql);

}  // namespace davu::server
