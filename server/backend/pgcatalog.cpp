/*
 * Builds the schema's table and distinct column names once from schemaTables(), and says whether a
 * name is one of those tables, ignoring ASCII case.
 */
#include "server/backend/pgcatalog.h"

#include "server/backend/pgschema.h"

#include <algorithm>
#include <cctype>

namespace davu::server {

namespace {
bool sameNoCase(std::string_view a, std::string_view b)
{
    // Lengths must match first. Letters are lowered byte by byte, so multibyte UTF-8 letters match
    // only when their bytes are identical.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

const PgCatalog& pgCatalog()
{
    // A function-local static is built once, on the first call; C++ makes that first construction
    // thread-safe.
    static const PgCatalog catalog = [] {
        PgCatalog c;
        for (const SchemaTable& t : schemaTables()) {
            c.tables.push_back(t.name.toStdString());
            // A column name used by several tables is kept once, at its first position.
            for (const SchemaColumn& col : t.columns)
                if (std::find(c.columns.begin(), c.columns.end(), col.name.toStdString()) == c.columns.end())
                    c.columns.push_back(col.name.toStdString());
        }
        return c;
    }();
    return catalog;
}

bool isCatalogTable(std::string_view name)
{
    const PgCatalog& c = pgCatalog();
    return std::any_of(c.tables.begin(), c.tables.end(), [&](const std::string& t) { return sameNoCase(t, name); });
}

}  // namespace davu::server
