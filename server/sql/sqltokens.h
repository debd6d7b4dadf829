// A tokenizer for SQL text as SQLite reads it: words, quoted identifiers,
// string and blob literals, numbers, bound parameters and operators, with
// comments and blanks dropped. It decides nothing; the server's rules (which
// schema a name may carry, how a password column may be assigned) look at its
// tokens, so that text inside a comment or a string literal never counts.
// Pure: no globals, no Qt, no database; safe on any input, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace davu::server {

enum class SqlTokenKind {
    Word,        // bare word: keyword or unquoted identifier (text as written)
    Identifier,  // "quoted", [bracketed] or `backticked` name (text unquoted)
    String,      // 'literal' (text without quotes, '' made ')
    Blob,        // X'hex' (text: the hex digits)
    Number,      // 12, 1.5e3, 0x1F, .5
    Parameter,   // ?, ?7, :name, @name, $name (text as written, prefix included)
    Operator,    // punctuation and operators: ( ) , ; . = == <> != <= >= || -> ->> ...
};

struct SqlToken {
    SqlTokenKind kind;
    std::string text;
    std::size_t offset = 0;  // first byte of the token in the input
    std::size_t length = 0;  // bytes of the input the token covers
};

struct SqlTokens {
    std::vector<SqlToken> tokens;
    // False when the text ends inside a string literal, quoted identifier or
    // blob literal. (An unterminated /* comment runs to the end, as in SQLite.)
    bool complete = true;
    // False when a byte starts no token SQLite knows (it would refuse the text).
    bool valid = true;
};

// Splits `sql` into tokens. Never throws except std::bad_alloc.
SqlTokens tokenizeSql(std::string_view sql);

// Case-insensitive comparison of a token's text with an ASCII word; for words and
// identifiers alike (SQLite compares names without regard to ASCII case).
bool sameName(const SqlToken& t, std::string_view name);
// True for a Word or Identifier whose text names `name`.
bool isName(const SqlToken& t, std::string_view name);
// True for an Operator token with exactly this text.
bool isOperator(const SqlToken& t, std::string_view op);

}  // namespace davu::server
