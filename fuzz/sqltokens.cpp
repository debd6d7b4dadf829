// The server's SQL tokenizer on any text. Every token lies inside the input,
// after the one before it; and blanks and comments only separate tokens: the
// tokens of a complete, valid text, written out again with one space between them,
// read back as the same tokens.
#include "server/sql/sqltokens.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace davu::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    const SqlTokens t = tokenizeSql(sql);
    std::size_t end = 0;
    std::string again;
    for (const SqlToken& tok : t.tokens) {
        if (tok.offset < end || tok.length == 0 || tok.offset + tok.length > size)
            std::abort();
        end = tok.offset + tok.length;
        (void)isName(tok, "CorpAcctPassword");
        (void)isOperator(tok, "=");
        again.append(sql.substr(tok.offset, tok.length)).push_back(' ');
    }
    // Only for texts SQLite accepts: how an unrecognized token reads may depend
    // on the byte before it (a vertical tab after a blank is part of the blank).
    if (!t.complete || !t.valid)
        return 0;
    const SqlTokens back = tokenizeSql(again);
    if (!back.complete || back.tokens.size() != t.tokens.size())
        std::abort();
    for (std::size_t i = 0; i < back.tokens.size(); ++i)
        if (back.tokens[i].kind != t.tokens[i].kind || back.tokens[i].text != t.tokens[i].text)
            std::abort();
    return 0;
}
