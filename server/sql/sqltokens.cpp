#include "server/sql/sqltokens.h"

namespace davu::server {

namespace {
bool isIdStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool isIdChar(unsigned char c) { return isIdStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Reads a quoted run that starts at s[i] (the opening quote) and ends at `close`,
// where a doubled closing quote stands for one (not for brackets). Returns the
// index past the closing quote, or npos when the text ends first.
std::size_t quoted(std::string_view s, std::size_t i, char close, bool doubling, std::string& out)
{
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) {
            out.push_back(s[j]);
            continue;
        }
        if (doubling && j + 1 < s.size() && s[j + 1] == close) {
            out.push_back(close);
            ++j;
            continue;
        }
        return j + 1;
    }
    return std::string_view::npos;
}

std::size_t number(std::string_view s, std::size_t i)
{
    std::size_t j = i;
    if (s[j] == '0' && j + 1 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X')) {
        j += 2;
        while (j < s.size() && (isHex(s[j]) || s[j] == '_')) ++j;
        return j;
    }
    while (j < s.size() && (isDigit(s[j]) || s[j] == '_')) ++j;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && (isDigit(s[j]) || s[j] == '_')) ++j;
    }
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && isDigit(s[k])) {
            j = k;
            while (j < s.size() && isDigit(s[j])) ++j;
        }
    }
    return j;
}

// Operators of more than one character, longest first.
constexpr std::string_view kLongOps[] = {"->>", "||", "<=", ">=", "==", "!=", "<>", "<<", ">>", "->"};
}  // namespace

SqlTokens tokenizeSql(std::string_view s)
{
    SqlTokens out;
    std::size_t i = 0;
    auto add = [&](SqlTokenKind k, std::string text, std::size_t from, std::size_t to) {
        out.tokens.push_back(SqlToken{k, std::move(text), from, to - from});
    };
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (isSpace(c)) { ++i; continue; }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
            continue;
        }
        if ((c == 'x' || c == 'X') && i + 1 < s.size() && s[i + 1] == '\'') {
            std::string text;
            const std::size_t end = quoted(s, i + 1, '\'', false, text);
            if (end == std::string_view::npos) { out.complete = false; return out; }
            add(SqlTokenKind::Blob, std::move(text), i, end);
            i = end;
            continue;
        }
        if (isIdStart(c)) {
            std::size_t j = i;
            while (j < s.size() && isIdChar(static_cast<unsigned char>(s[j]))) ++j;
            add(SqlTokenKind::Word, std::string(s.substr(i, j - i)), i, j);
            i = j;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            std::string text;
            const char close = c == '[' ? ']' : char(c);
            const std::size_t end = quoted(s, i, close, c != '[', text);
            if (end == std::string_view::npos) { out.complete = false; return out; }
            add(c == '\'' ? SqlTokenKind::String : SqlTokenKind::Identifier, std::move(text), i, end);
            i = end;
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            const std::size_t j = number(s, i);
            add(SqlTokenKind::Number, std::string(s.substr(i, j - i)), i, j);
            i = j;
            continue;
        }
        if (c == '?') {
            std::size_t j = i + 1;
            while (j < s.size() && isDigit(static_cast<unsigned char>(s[j]))) ++j;
            add(SqlTokenKind::Parameter, std::string(s.substr(i, j - i)), i, j);
            i = j;
            continue;
        }
        if (c == ':' || c == '@' || c == '$' || c == '#') {
            std::size_t j = i + 1;
            while (j < s.size()) {
                if (isIdChar(static_cast<unsigned char>(s[j]))) { ++j; continue; }
                // Names with "::" inside, as SQLite takes them for $ and : parameters.
                if (s[j] == ':' && j + 1 < s.size() && s[j + 1] == ':') { j += 2; continue; }
                break;
            }
            if (j == i + 1) {
                out.valid = false;
                add(SqlTokenKind::Operator, std::string(1, char(c)), i, j);
            } else {
                add(SqlTokenKind::Parameter, std::string(s.substr(i, j - i)), i, j);
            }
            i = j;
            continue;
        }
        bool matched = false;
        for (std::string_view op : kLongOps) {
            if (s.substr(i, op.size()) == op) {
                add(SqlTokenKind::Operator, std::string(op), i, i + op.size());
                i += op.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        static constexpr std::string_view kSingle = "()[],;.=<>+-*/%&|~!";
        if (kSingle.find(char(c)) == std::string_view::npos)
            out.valid = false;
        add(SqlTokenKind::Operator, std::string(1, char(c)), i, i + 1);
        ++i;
    }
    return out;
}

bool sameName(const SqlToken& t, std::string_view name)
{
    if (t.text.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(t.text[i]) != lower(name[i]))
            return false;
    return true;
}

bool isName(const SqlToken& t, std::string_view name)
{
    return (t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::Identifier) && sameName(t, name);
}

bool isOperator(const SqlToken& t, std::string_view op)
{
    return t.kind == SqlTokenKind::Operator && t.text == op;
}

}  // namespace davu::server
