// Confinement of a corporate session to its own account's rows, whatever SQL it
// sends. At sign-on the session's connection gets TEMP views named like the
// tables; an unqualified name finds the TEMP schema first. Each reads a second
// TEMP view whose name holds a random secret of the session (v_<secret>_AR_CUSTS),
// and that view alone reads the table of the main database, filtered by the
// login's account (and department) codes, written into it as literals so that
// SQLite uses the tables' indexes. Shared reference tables have no view.
//
// The authorizer (server/backend/sqlite/authorizer.h) lets a corporate session
// read a confined table of the main database only where SQLite reports one of
// the session's secret objects as the innermost view or trigger. That report
// is SQLite's own, made after it has parsed the text, so the gate holds however
// the client spells a name or a schema; the shape rules (server/sql/sqlrules.h)
// are a second line in front of it.
//
// An UPDATE of a view runs its INSTEAD OF trigger, which checks the rules for
// the row and notes the new values in a TEMP table; applyConfinedWrites then
// writes them to the real table by key. The client's WHERE and SET therefore
// only ever see the account's own rows. Staff sessions are not confined.
#pragma once

#include "server/backend/access.h"
#include "server/backend/signon.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <sqlite3.h>

namespace davu::server {

class AccessPolicy;

// The statements that create the views, triggers and note tables for `who`
// (a corporate identity), their secret names made with `secret` (hex digits).
// Pure: the codes are quoted as SQL literals.
QByteArray confinementSql(const Identity& who, const QByteArray& secret);
// The lower-case names of the secret views and triggers made with `secret`.
QSet<QString> confinementNames(const QByteArray& secret);

// Creates the confinement objects on the session's connection.
void confineToAccount(sqlite3* db, AccessPolicy& policy, const Identity& who);

// Writes the rows noted by the INSTEAD OF triggers since the last call to the
// real tables and forgets them; returns how many rows of the views the client's
// statement matched. Call after each UPDATE of a corporate session, inside its
// transaction. Throws davu::Error.
std::int64_t applyConfinedWrites(sqlite3* db, AccessPolicy& policy);

}  // namespace davu::server
