// The names the PostgreSQL translation (server/backend/pgtranslate.h) resolves
// the client's SQL against: every table and column of db/schema.sql in its
// exact spelling, as server/backend/pgschema.h creates them.
#pragma once

#include "server/backend/pgtranslate.h"

namespace davu::server {

// Built once from schemaTables(). Throws davu::Error when the schema text does not load.
const PgCatalog& schemaCatalog();

}  // namespace davu::server
