#include "server/backend/postgres/pgcopy.h"

#include "server/backend/postgres/pgliterals.h"
#include "server/sql/sqltokens.h"

#include <cstring>

namespace davu::server::pg {

namespace {
// The built-in types a parameter of the client's statements is inferred as, by
// OID (pg_type.h); any other is written as an untyped literal, which PostgreSQL
// resolves from its place just as it resolved the parameter.
const char* typeName(unsigned oid)
{
    switch (oid) {
    case 16: return "boolean";
    case 17: return "bytea";
    case 20: return "bigint";
    case 21: return "smallint";
    case 23: return "integer";
    case 25: return "text";
    case 700: return "real";
    case 701: return "double precision";
    case 1042: return "bpchar";
    case 1043: return "varchar";
    case 1082: return "date";
    case 1083: return "time";
    case 1114: return "timestamp";
    case 1184: return "timestamptz";
    case 1700: return "numeric";
    default: return nullptr;
    }
}

const char kHex[] = "0123456789abcdef";
}  // namespace

std::string paramLiteral(const PgParam& value, unsigned typeOid)
{
    const char* type = typeName(typeOid);
    std::string out = "(";
    if (!value.value) {
        out += "NULL";
    } else if (value.binary) {
        // Raw bytes go as bytea's hex input form.
        std::string hex = "\\x";
        for (const char c : *value.value) {
            hex += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            hex += kHex[static_cast<unsigned char>(c) & 0xF];
        }
        out += quoteString(hex);
        type = "bytea";
    } else {
        out += quoteString(std::string_view(value.value->constData(), std::size_t(value.value->size())));
    }
    if (type) {
        out += "::";
        out += type;
    }
    out += ')';
    return out;
}

std::string inlineParams(const std::string& sql, const std::vector<std::string>& literals)
{
    const SqlTokens tokens = tokenizeSql(sql);
    if (!tokens.complete || tokens.end != sql.size())
        return {};
    std::string out;
    std::size_t copied = 0;
    for (const SqlToken& t : tokens.tokens) {
        // "$3", or "$3::text" as SQLite's tokenizer takes a cast right after it.
        if (t.kind != SqlTokenKind::Parameter || t.text.size() < 2 || t.text[0] != '$' || t.text[1] < '0'
            || t.text[1] > '9')
            continue;
        std::size_t digits = 1;
        std::size_t n = 0;
        while (digits < t.text.size() && t.text[digits] >= '0' && t.text[digits] <= '9' && n <= literals.size())
            n = n * 10 + std::size_t(t.text[digits++] - '0');
        if (n == 0 || n > literals.size())
            return {};
        out.append(sql, copied, t.offset - copied);
        out += literals[n - 1];
        copied = t.offset + digits;
    }
    out.append(sql, copied, std::string::npos);
    return out;
}

bool splitCopyRow(const char* row, int length, int columns, std::vector<CopyField>& fields, std::string& scratch)
{
    fields.clear();
    if (length > 0 && row[length - 1] == '\n')
        --length;
    // Unescaped fields are appended to scratch; reserving the row's length up
    // front keeps the pointers into it valid.
    scratch.clear();
    scratch.reserve(std::size_t(length));
    const char* p = row;
    const char* end = row + length;
    // Escapes (and "\N") are rare: one search of the whole row spares most
    // rows a search of each field.
    const bool escapes = std::memchr(row, '\\', std::size_t(length)) != nullptr;
    for (;;) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', std::size_t(end - p)));
        const char* stop = tab ? tab : end;
        CopyField f;
        if (escapes && stop - p == 2 && p[0] == '\\' && p[1] == 'N') {
            f.text = nullptr;
        } else if (!escapes || !std::memchr(p, '\\', std::size_t(stop - p))) {
            f.text = p;
            f.length = int(stop - p);
        } else {
            const std::size_t start = scratch.size();
            for (const char* q = p; q < stop; ++q) {
                if (*q != '\\' || q + 1 == stop) {
                    scratch += *q;
                    continue;
                }
                switch (*++q) {
                case 'b': scratch += '\b'; break;
                case 'f': scratch += '\f'; break;
                case 'n': scratch += '\n'; break;
                case 'r': scratch += '\r'; break;
                case 't': scratch += '\t'; break;
                case 'v': scratch += '\v'; break;
                default: scratch += *q; break;  // "\\" and any other character stands for itself
                }
            }
            f.text = scratch.data() + start;
            f.length = int(scratch.size() - start);
        }
        fields.push_back(f);
        if (!tab)
            break;
        p = tab + 1;
    }
    return int(fields.size()) == columns;
}

}  // namespace davu::server::pg
