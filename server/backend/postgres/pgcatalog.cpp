/*
 * Builds, on the first call, a list of every schema table and every distinct column name, then
 * returns that same object on every later call.
 */
#include "server/backend/postgres/pgcatalog.h"

#include "server/backend/postgres/pgschema.h"

#include <algorithm>

namespace davu::server {

const PgCatalog& pgCatalog()
{
    static const PgCatalog catalog = [] {
        PgCatalog c;
        for (const SchemaTable& t : schemaTables()) {
            c.tables.push_back(t.name.toStdString());
            // The exact-spelling search drops repeats, so a shared column name appears once.
            for (const SchemaColumn& col : t.columns)
                if (std::find(c.columns.begin(), c.columns.end(), col.name.toStdString()) == c.columns.end())
                    c.columns.push_back(col.name.toStdString());
        }
        return c;
    }();
    return catalog;
}

}  // namespace davu::server
