// Running a client's SQL: preparing exactly one statement under the session's
// access policy, and running a batch of UPDATEs as one transaction. A new password
// assigned from a bound parameter is hashed before the transaction begins; an
// empty one leaves the stored password as it is. Row streaming belongs to the
// session; confinement of corporate sessions to server/backend/sqlite/confine.h.
#pragma once

#include "protocol/messages.h"
#include "server/backend/batch.h"
#include "server/backend/signon.h"
#include "server/backend/sqlite/authorizer.h"
#include "server/backend/sqlite/stmt.h"

#include <QSet>

#include <memory>
#include <sqlite3.h>

namespace davu::server {

class StatementClock;

// Prepares the one statement of `sql`; a second statement after it (not just
// blanks, comments or ';') is refused, and so is a statement whose shape the
// session may not send (server/sql/sqlrules.h). Throws davu::ServerError with the
// reason for a refused statement or SQLite's message for a faulty one.
StmtPtr prepareSingle(sqlite3* db, AccessPolicy& policy, const QString& sql, const StatementClock* clock = nullptr);

struct BatchContext {
    StatementClock* clock = nullptr;  // the whole batch runs within one statement deadline
    bool honourSystemLock = true;     // false for staff administrators
    PasswordHasher hashPassword;      // for new passwords; hashPassword when empty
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

// The text for a statement that failed with `rc`: stopped by its deadline, by
// the server stopping or by its memory budget, or SQLite's own message.
QString stoppedText(sqlite3* db, int rc, const StatementClock* clock);

}  // namespace davu::server
