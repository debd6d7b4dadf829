#include "server/backend/pgcatalog.h"

#include "server/backend/pgschema.h"

namespace davu::server {

const PgCatalog& schemaCatalog()
{
    static const PgCatalog catalog = [] {
        PgCatalog c;
        for (const SchemaTable& table : schemaTables()) {
            c.tables.push_back(table.name.toStdString());
            for (const SchemaColumn& column : table.columns)
                c.columns.push_back(column.name.toStdString());
        }
        return c;
    }();
    return catalog;
}

}  // namespace davu::server
