// The schema's table and column names as the PostgreSQL translation needs them
// (server/backend/postgres/pgtranslate.h), made once from the schema description.
#pragma once

#include "server/backend/postgres/pgtranslate.h"

namespace davu::server {

// Every table and column name of the schema, exact spelling. Thread-safe.
const PgCatalog& pgCatalog();

}  // namespace davu::server
