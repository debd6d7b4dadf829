// The SQL functions a client may call, by name: a short list before sign-on
// (what the system master query and a keep-alive need), a longer one after it.
// Shared by SQLite's authorizer (server/backend/sqlite/authorizer.h) and the PostgreSQL
// translation (server/backend/postgres/pgtranslate.h). Pure: no Qt, no database.
#pragma once

#include <span>
#include <string_view>

namespace davu::server {

// Case-insensitive (ASCII), as SQLite compares function names.
bool isAllowedSqlFunction(std::string_view name, bool preSignOn);
// Every name of the signed-on list, in lower case: the PostgreSQL schema must
// have each (server/backend/postgres/pgschema.h).
std::span<const std::string_view> allowedSqlFunctions();

}  // namespace davu::server
