// A bound on the temporary storage of a client's statement. SQLite writes
// sorts, DISTINCT and UNION sets, materialized subqueries and the TEMP
// database to temporary files; a recursive query can grow them without end.
// A client's connection opens its files through a thin layer over the default
// VFS that counts, per thread, the bytes its temporary files hold; while a
// statement budget is active (server/backend/sqlite/memory.h) a write past the
// budget fails, and SQLite ends the statement with SQLITE_FULL. The database
// file itself and its journals pass through untouched.
#pragma once

#include <cstdint>

namespace davu::server {

// The name of the VFS to open client connections with; registered on first use.
// Null when it could not be registered (the default VFS is used then).
const char* boundedTempVfs();

}  // namespace davu::server
