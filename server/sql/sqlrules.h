// Rules about the shape of a client's SQL text, decided on its tokens (see
// server/sql/sqltokens.h) before SQLite prepares it: what SQLite's authorizer cannot
// see (a schema name written by the client, VACUUM, a CTE or compound before
// sign-on) and how a password column is assigned in an UPDATE. Pure functions.
#pragma once

#include "server/sql/sqltokens.h"

#include <string>
#include <vector>

namespace davu::server {

struct ShapeContext {
    bool preSignOn = false;  // nothing but a plain SELECT of the system master
    bool corporate = false;  // confined session: no schema names, no server objects
};

// Empty when the statement's shape is acceptable; otherwise why not.
std::string shapeRefusal(const SqlTokens& tokens, const ShapeContext& ctx);

// One flag per token: true where the text may name something. Words and quoted
// identifiers always; a 'string' where SQLite's grammar wants a name and so
// reads it as one: before or after a '.', before a '(', a table of a FROM list
// (outside its ON expressions), after JOIN, UPDATE [OR ...], INTO, TABLE, IN, AS
// and OVER, a common table expression and its columns, a column of a SET list.
// Errs on the side of a name: a string taken for a name that is a value costs
// nothing unless it spells a schema or a server object.
std::vector<bool> nameTokens(const SqlTokens& tokens);

// `Column = :param` in the SET clause of an UPDATE, for every column whose name
// contains "password" (any case).
struct PasswordAssignment {
    std::string column;  // lower case
    std::string param;   // without its prefix character
};
struct PasswordAssignments {
    std::vector<PasswordAssignment> items;
    std::string error;  // non-empty: a password column is set from anything but one named parameter
};
PasswordAssignments passwordAssignments(const SqlTokens& tokens);

}  // namespace davu::server
