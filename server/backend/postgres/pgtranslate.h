// The client's SQL texts, written for SQLite, made into PostgreSQL texts that
// give the same rows under the same result column names. Works on the tokens of
// server/sql/sqltokens.h, never on the raw text: every table and column name of the
// schema is written as its exact quoted name (SQLite matches names without
// regard to ASCII case, PostgreSQL folds unquoted ones to lower case),
// parameters become $1..$n, SQLite-only functions and operators their
// equivalents (functions in the schema davu_fn). Only one SELECT (or WITH ...
// SELECT) or UPDATE is accepted, naming only the schema's tables and the
// functions a client may call; anything else is refused with an error that names
// the token. Pure: no Qt, no database; safe on any input, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace davu::server {

struct PgCatalog {  // the schema's names, exact spelling
    std::vector<std::string> tables;
    std::vector<std::string> columns;  // all column names of all tables
};

struct PgTranslateOptions {
    bool preSignOn = false;  // function allow-list for before sign-on
    // Lower-case column names whose `col = :param` assignment is removed from an
    // UPDATE's SET list (an empty new password keeps the stored one).
    std::vector<std::string> dropAssignments;
};

struct PgTranslation {
    std::string sql;                  // the PostgreSQL text
    std::vector<std::string> params;  // $1..$n: the names as written, without a leading ':'
                                      // (@x, $x, ?, ?3 keep their prefix)
    std::string error;                // non-empty: refused or untranslatable, naming the token
    bool isUpdate = false;
};

PgTranslation translateForPostgres(std::string_view sql, const PgCatalog& catalog,
                                   const PgTranslateOptions& options = {});

}  // namespace davu::server
