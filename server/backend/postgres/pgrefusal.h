// What the PostgreSQL translation (server/backend/postgres/pgtranslate.h) refuses before
// it looks at a statement's structure: a NUL byte, an unterminated literal,
// more than one statement, a statement other than SELECT, WITH ... SELECT or
// UPDATE, and words that would make another statement or reach beyond a plain
// read on PostgreSQL anywhere in the text. Pure.
#pragma once

#include "server/sql/sqltokens.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace davu::server::pg {

// Empty when acceptable; then `count` is the number of tokens of the statement
// without its trailing semicolons.
std::string refusedStatement(std::string_view sql, const SqlTokens& tokens, std::size_t& count);

}  // namespace davu::server::pg
