// Confinement of a corporate session to its own account's rows, whatever SQL it
// sends. At sign-on the session's connection gets TEMP views named like the
// tables; an unqualified name finds the TEMP schema first, so every read of a
// confined table goes through a view filtered by the login's account (and
// department) codes, with the codes written into the view as literals so that
// SQLite uses the tables' indexes. Shared reference tables have no view. The
// authorizer (server/backend/sqlite/authorizer.h) and the shape rules (server/sql/sqlrules.h)
// close the other doors: schema names, the schema table, server objects.
//
// An UPDATE of a view runs its INSTEAD OF trigger, which checks the rules for
// the row and notes the new values in a TEMP table; applyConfinedWrites then
// writes them to the real table by key. The client's WHERE and SET therefore
// only ever see the account's own rows. Staff sessions are not confined.
#pragma once

#include "server/backend/access.h"
#include "server/backend/signon.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <sqlite3.h>

namespace davu::server {

class AccessPolicy;

// The statements that create the views, triggers and note tables for `who`
// (a corporate identity). Pure: the codes are quoted as SQL literals.
QByteArray confinementSql(const Identity& who);

// Creates the confinement objects on the session's connection.
void confineToAccount(sqlite3* db, AccessPolicy& policy, const Identity& who);

// Writes the rows noted by the INSTEAD OF triggers since the last call to the
// real tables and forgets them; returns how many rows of the views the client's
// statement matched. Call after each UPDATE of a corporate session, inside its
// transaction. Throws davu::Error.
std::int64_t applyConfinedWrites(sqlite3* db, AccessPolicy& policy);

}  // namespace davu::server
