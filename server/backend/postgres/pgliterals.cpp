/*
 * Rewrites pieces of an SQLite text as PostgreSQL text: names in double quotes, strings in single
 * quotes (as an E'' string when they hold a backslash), hexadecimal integers in decimal, blob hex
 * digits as a bytea expression, and CAST type names as PostgreSQL types. hexValue is the one digit
 * reader that numberLiteral and blobLiteral share. No function keeps any state.
 */
#include "server/backend/postgres/pgliterals.h"

#include <cstdint>

namespace davu::server::pg {

namespace {
// Returns 0 to 15 for a hex digit of either case and -1 for any other character; the callers
// reject their input on -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string quoteName(std::string_view name)
{
    std::string q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + '"';
}

std::string quoteString(std::string_view text)
{
    const bool backslash = text.find('\\') != std::string_view::npos;
    std::string q = backslash ? "E'" : "'";
    for (char c : text) {
        q += c;
        // Only in the E'' form is a backslash doubled as well, so a\b's becomes E'a\\b''s', while
        // abc's becomes 'abc''s'.
        if (c == '\'' || (backslash && c == '\\'))
            q += c;
    }
    return q + '\'';
}

bool numberLiteral(const std::string& s, std::string& out)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // More than 16 digits would not fit in 64 bits.
        if (s.size() - 2 > 16)
            return false;  // SQLite: "hex literal too big"
        std::uint64_t v = 0;
        for (std::size_t i = 2; i < s.size(); ++i) {
            const int d = hexValue(s[i]);
            if (d < 0)
                return false;
            v = (v << 4) | std::uint64_t(d);
        }
        // The signed cast makes a value with its top bit set negative: 0xFFFFFFFFFFFFFFFF becomes
        // -1.
        out = std::to_string(static_cast<std::int64_t>(v));
        return true;
    }
    // Any text made only of digits, points, e, E and signs is passed on unchanged.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    out = s;
    return true;
}

bool blobLiteral(const std::string& hex, std::string& out)
{
    if (hex.size() % 2 != 0)
        return false;
    for (char c : hex)
        if (hexValue(c) < 0)
            return false;
    // Every character was checked to be a hex digit, so none of them can end the quoted text.
    out = "decode('" + hex + "', 'hex')";
    return true;
}

std::string castType(const std::string& u)
{
    if (u == "TEXT" || u == "VARCHAR" || u == "CHAR" || u == "CHARACTER" || u == "CLOB" || u == "NCHAR"
        || u == "NVARCHAR" || u == "VARYING" || u == "NATIVE")
        return "text";
    // Every integer name maps to bigint, so CAST(x AS SMALLINT) also yields a bigint.
    if (u == "INT" || u == "INTEGER" || u == "BIGINT" || u == "SMALLINT" || u == "TINYINT" || u == "MEDIUMINT"
        || u == "INT2" || u == "INT8")
        return "bigint";
    if (u == "REAL" || u == "DOUBLE" || u == "FLOAT")
        return "double precision";
    if (u == "NUMERIC" || u == "DECIMAL")
        return "numeric";
    if (u == "BLOB")
        return "bytea";
    return {};
}

}  // namespace davu::server::pg
