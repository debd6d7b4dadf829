// SQLite's functions whose one call can be slow: trim, ltrim and rtrim with a
// set of characters, replace and instr compare every position of one argument
// with the whole of another, and printf (format) pads a huge width one
// character at a time. One such call can take as long as a whole statement may
// run, in one virtual machine step that the deadline cannot interrupt. On a
// client's connection these forms are replaced by ones that refuse arguments
// whose sizes multiply past a bound (or a width past a bound), and otherwise give
// exactly SQLite's own result (they ask SQLite's built-in function, on a private
// in-memory connection of the thread).
#pragma once

#include <cstdint>
#include <sqlite3.h>

namespace davu::server {

// Bytes of the first argument times bytes of the second that one call may compare.
constexpr std::int64_t kMaxFunctionWork = std::int64_t(1) << 24;
// The largest width or precision printf() and format() take: SQLite pads one
// character at a time, so a width of two thousand million is seconds in one step.
constexpr std::int64_t kMaxFormatWidth = 1000000;

// Installs the bounded forms on `db`. False when SQLite refused one.
bool installBoundedFunctions(sqlite3* db);

}  // namespace davu::server
