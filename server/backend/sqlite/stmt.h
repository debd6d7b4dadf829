// Small pieces every part of the SQLite engine uses: an owning statement
// handle, and running the server's own statements with the authorizer's
// Internal rights.
#pragma once

#include "server/backend/sqlite/authorizer.h"

#include <memory>
#include <sqlite3.h>

namespace davu::server {

struct StmtDeleter {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Runs the server's own statement (no client input spliced in). Throws davu::Error.
void execInternal(sqlite3* db, AccessPolicy& policy, const char* sql);

}  // namespace davu::server
