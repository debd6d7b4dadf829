// How names, strings, numbers, blobs and CAST types of an SQLite text are
// written for PostgreSQL (see server/backend/postgres/pgtranslate.h). Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace davu::server::pg {

// "name" with inner quotes doubled.
std::string quoteName(std::string_view name);
// 'text' with inner quotes doubled; E'...' with backslashes doubled as well
// when the text holds one, so that it reads the same whatever the server's
// standard_conforming_strings.
std::string quoteString(std::string_view text);
// An SQLite number as PostgreSQL reads it: hexadecimal integers (64-bit two's
// complement, as SQLite takes them) in decimal. False when it is no number
// SQLite accepts.
bool numberLiteral(const std::string& sqlite, std::string& out);
// The hex digits of X'..' as a bytea expression. False unless an even number
// of hex digits.
bool blobLiteral(const std::string& hex, std::string& out);
// The PostgreSQL type for an SQLite CAST type name (upper case); empty when
// there is none.
std::string castType(const std::string& upperName);

}  // namespace davu::server::pg
