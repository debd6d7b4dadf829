// The structure of one SQLite statement as the PostgreSQL translation needs it
// (server/backend/postgres/pgtranslate.h): which name stands where (a table, an alias
// being defined, a qualifier, a column after a dot, a function), the items of
// the outermost select lists, the assignments of an UPDATE and the SQLite-only
// "LIMIT offset, count". It reads the tokens once, tracking parentheses and
// clauses; it does not check the grammar, which the database does.
// Pure: no globals, no Qt, no database.
#pragma once

#include "server/sql/sqltokens.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace davu::server::pg {

enum class Role : unsigned char {
    Keyword,      // a word of the language, or any token that is no name
    Expr,         // a name in an expression: a column, an alias or a string
    Table,        // a name where a table belongs (after FROM, JOIN, UPDATE, a comma of a FROM list)
    TableAlias,   // an alias being defined for a table or a subquery
    ColumnAlias,  // an alias being defined for a result column
    CteName,      // the name of a common table expression being defined
    CteColumn,    // a column name in a common table expression's list
    Qualifier,    // a name before '.'
    Member,       // a name after '.'
    Function,     // a name before the '(' of a call
    TypeName,     // the type of a CAST
};

// One item of a select list of the statement itself (not of a subquery):
// tokens [first, last], its alias included.
struct SelectItem {
    std::size_t first = 0;
    std::size_t last = 0;
    bool hasAlias = false;
};

// One `column = expression` of an UPDATE's SET list: tokens [first, end).
struct Assignment {
    std::size_t first = 0;
    std::size_t end = 0;
    std::string column;  // as written; empty for a parenthesised column list
};

// "LIMIT a, b": the LIMIT token, the comma and the end of b.
struct LimitComma {
    std::size_t limit = 0;
    std::size_t comma = 0;
    std::size_t end = 0;
};

struct Scan {
    std::vector<Role> roles;              // one per token
    std::vector<SelectItem> items;        // of the outermost select lists
    std::vector<Assignment> assignments;  // of the UPDATE's SET list
    std::vector<std::size_t> setCommas;   // the commas between them
    std::vector<LimitComma> limits;
    std::string error;  // non-empty: the structure is broken
};

// The deepest nesting of parentheses and CASE ... END a statement may have.
// Deeper text is refused before anything else reads it: every later step may
// then spend at most this many units of work on a token, and PostgreSQL's own
// parser never nears its stack limit. The client's texts nest a few levels.
constexpr std::size_t kMaxNesting = 100;

// `tokens` holds one statement without its trailing semicolons.
Scan scanStatement(const std::vector<SqlToken>& tokens);

// Words of the language that pass through unchanged (upper case); a Word in
// this set is never a name, except right after a '.'.
bool isKeyword(const SqlToken& t);
// True for a token after which an expression's value has ended (a name, a
// literal, a parameter, ')', NULL, END ...): the next name is an alias, the
// next LIKE an operator.
bool endsValue(const SqlToken& t, Role role);
std::string upper(std::string_view s);

}  // namespace davu::server::pg
