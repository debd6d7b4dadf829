// Reading a result through COPY (SELECT ...) TO STDOUT, the fastest way libpq
// has to move rows: the parameters of a translated SELECT written into its text
// as typed literals (COPY takes no parameters), and one row of COPY's text
// format split into its fields. Pure: no database, no Qt.
#pragma once

#include "server/backend/postgres/pgconn.h"

#include <string>
#include <vector>

namespace davu::server::pg {

// `value` as a literal of the type PostgreSQL inferred for its parameter
// (`typeOid`, from describing the statement): what the statement reads from
// the literal is what it would have read from the parameter. NULL stays NULL.
std::string paramLiteral(const PgParam& value, unsigned typeOid);

// `sql` with each parameter $1..$n replaced by literals[n-1]; text inside
// string literals, quoted names and comments is left alone. Empty when the text
// cannot be read or names a parameter beyond the list.
std::string inlineParams(const std::string& sql, const std::vector<std::string>& literals);

// One field of a row: its text (not NUL-terminated) or null.
struct CopyField {
    const char* text = nullptr;  // nullptr: SQL NULL
    int length = 0;
};

// Splits one row of COPY's text format (fields separated by tabs, "\N" for
// NULL, backslash escapes, an optional trailing newline) into `fields`. Fields
// without a backslash point into `row`; unescaped ones into `scratch`, which
// must outlive the fields' use. False unless the row has exactly `columns`
// fields.
bool splitCopyRow(const char* row, int length, int columns, std::vector<CopyField>& fields, std::string& scratch);

}  // namespace davu::server::pg
