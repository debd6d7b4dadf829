// A tokenizer for SQL text as SQLite 3.40 reads it: words, quoted identifiers,
// string and blob literals, numbers, bound parameters and operators, with
// comments and blanks dropped. It decides nothing; the server's rules (which
// schema a name may carry, how a password column may be assigned) look at its
// tokens, so that text inside a comment or a string literal never counts.
// Where a token starts and ends, where a statement ends and which parameters it
// binds follow SQLite's own reading; fuzz/sqldiff.cpp checks that against SQLite.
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
    String,      // 'literal' (text without quotes, '' made '); SQLite reads some as names
    Blob,        // X'hex' (text: what stands between the quotes)
    Number,      // 12, 1.5e3, 0x1F, .5
    Parameter,   // ?, ?7, :name, @name, $name, #name, with "::" inside and a "(...)" suffix
                 // as SQLite takes them (text as written, prefix included)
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
    // Bytes SQLite reads: the whole text, or the text up to its first NUL byte
    // (SQLite takes a NUL for the end of the text, whatever length it is given).
    std::size_t end = 0;
    // False when the text ends inside a string literal, quoted identifier or
    // blob literal; the tokens stop before it. (An unterminated /* comment runs
    // to the end, as in SQLite.)
    bool complete = true;
    // False when the text holds a token SQLite refuses as unrecognized: a byte
    // that starts no token, "!" alone, a blob literal that is not an even run of
    // hex digits, a number run into a name or written with "_", a parameter
    // without a name or with an unclosed "(". Such a token is kept, split where
    // SQLite would not split it (a number stops before the letters run into it).
    bool valid = true;
};

// Splits `sql` into tokens. Never throws except std::bad_alloc.
SqlTokens tokenizeSql(std::string_view sql);

// Where SQLite's prepare stops after the first statement (its tail): just past
// the ';' that ends it, or the end of what it reads. Empty statements before it
// (lone ';') are passed over, and the ';' inside the body of CREATE TRIGGER
// ... BEGIN ... END do not end it, as in SQLite.
struct SqlStatementEnd {
    std::size_t tokens = 0;  // tokens of the first statement, its ';' included
    std::size_t offset = 0;  // byte offset of the tail
};
SqlStatementEnd firstStatementEnd(const SqlTokens& tokens);

// Case-insensitive comparison of a token's text with an ASCII word; for words and
// identifiers alike (SQLite compares names without regard to ASCII case).
bool sameName(const SqlToken& t, std::string_view name);
// True for a Word or Identifier whose text names `name`.
bool isName(const SqlToken& t, std::string_view name);
// True for an Operator token with exactly this text.
bool isOperator(const SqlToken& t, std::string_view op);

}  // namespace davu::server
