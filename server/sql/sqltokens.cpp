#include "server/sql/sqltokens.h"

namespace davu::server {

namespace {
// Byte classes as SQLite's tokenizer has them. Every byte from 0x80 up belongs
// to a name; '$' continues a name but starts a parameter.
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isIdStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool isIdChar(unsigned char c) { return isIdStart(c) || isDigit(c) || c == '$'; }
// A vertical tab continues a run of blanks but cannot start one.
bool startsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isBlank(unsigned char c) { return startsBlank(c) || c == '\v'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

class Scanner {
public:
    explicit Scanner(std::string_view sql) : s_(sql.substr(0, sql.find('\0'))) { out_.end = s_.size(); }

    SqlTokens run()
    {
        std::size_t i = 0;
        while (i < s_.size()) {
            const std::size_t next = token(i);
            if (next == std::string_view::npos) {
                out_.complete = false;
                break;
            }
            i = next;
        }
        return std::move(out_);
    }

private:
    // The byte at j, or 0 past the end: SQLite reads a NUL-terminated text.
    unsigned char at(std::size_t j) const { return j < s_.size() ? static_cast<unsigned char>(s_[j]) : 0; }

    void add(SqlTokenKind k, std::string text, std::size_t from, std::size_t to)
    {
        out_.tokens.push_back(SqlToken{k, std::move(text), from, to - from});
    }
    void addAsWritten(SqlTokenKind k, std::size_t from, std::size_t to)
    {
        add(k, std::string(s_.substr(from, to - from)), from, to);
    }

    // Reads the token (or blank, or comment) at i; returns where the next one
    // starts, or npos when the text ends inside a quoted token.
    std::size_t token(std::size_t i)
    {
        const unsigned char c = at(i);
        if (startsBlank(c)) {
            while (isBlank(at(i)))
                ++i;
            return i;
        }
        if (c == 0xEF && at(i + 1) == 0xBB && at(i + 2) == 0xBF)  // a byte-order mark is a blank
            return i + 3;
        if (c == '-' && at(i + 1) == '-') {
            while (at(i) != 0 && at(i) != '\n')
                ++i;
            return i;
        }
        if (c == '/' && at(i + 1) == '*' && at(i + 2) != 0)
            return blockComment(i);
        if ((c == 'x' || c == 'X') && at(i + 1) == '\'')
            return blob(i);
        if (isIdStart(c)) {
            std::size_t j = i + 1;
            while (isIdChar(at(j)))
                ++j;
            addAsWritten(SqlTokenKind::Word, i, j);
            return j;
        }
        if (c == '\'' || c == '"' || c == '`')
            return quoted(i, c == '\'' ? SqlTokenKind::String : SqlTokenKind::Identifier);
        if (c == '[') {
            const std::size_t close = s_.find(']', i + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            add(SqlTokenKind::Identifier, std::string(s_.substr(i + 1, close - i - 1)), i, close + 1);
            return close + 1;
        }
        if (isDigit(c) || (c == '.' && isDigit(at(i + 1))))
            return number(i);
        if (c == '?') {
            std::size_t j = i + 1;
            while (isDigit(at(j)))
                ++j;
            addAsWritten(SqlTokenKind::Parameter, i, j);
            return j;
        }
        if (c == ':' || c == '@' || c == '$' || c == '#')
            return namedParameter(i);
        return operatorToken(i);
    }

    // "/*" with at least one byte after it; runs to "*/" or to the end.
    std::size_t blockComment(std::size_t i) const
    {
        unsigned char c = at(i + 2);
        std::size_t j = i + 3;
        while ((c != '*' || at(j) != '/') && (c = at(j)) != 0)
            ++j;
        return c != 0 ? j + 1 : j;
    }

    // X'...': an even run of hex digits; anything else up to the next quote is
    // one unrecognized token.
    std::size_t blob(std::size_t i)
    {
        std::size_t j = i + 2;
        while (isHex(at(j)))
            ++j;
        if (at(j) != '\'' || (j - i) % 2 != 0) {
            out_.valid = false;
            while (at(j) != 0 && at(j) != '\'')
                ++j;
        }
        if (at(j) != '\'')
            return std::string_view::npos;
        add(SqlTokenKind::Blob, std::string(s_.substr(i + 2, j - i - 2)), i, j + 1);
        return j + 1;
    }

    // '...', "..." or `...`, where a doubled quote stands for one.
    std::size_t quoted(std::size_t i, SqlTokenKind kind)
    {
        const unsigned char delim = at(i);
        std::string text;
        for (std::size_t j = i + 1; j < s_.size(); ++j) {
            if (at(j) != delim) {
                text.push_back(s_[j]);
                continue;
            }
            if (at(j + 1) == delim) {
                text.push_back(s_[j]);
                ++j;
                continue;
            }
            add(kind, std::move(text), i, j + 1);
            return j + 1;
        }
        return std::string_view::npos;
    }

    // Digits, a fraction and an exponent, or 0x and hex digits. A hexadecimal
    // number ends at its last hex digit (0x1Fg is 0x1F and the name g); any
    // other number that runs into a name character is one unrecognized token.
    // Decimal digit runs take "_" in, so that 1_000 shows as written; SQLite
    // 3.40 refuses it.
    std::size_t number(std::size_t i)
    {
        std::size_t j = i;
        auto digits = [&] {
            for (; isDigit(at(j)) || at(j) == '_'; ++j)
                if (at(j) == '_')
                    out_.valid = false;
        };
        if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && isHex(at(i + 2))) {
            j = i + 3;
            while (isHex(at(j)))
                ++j;
        } else {
            digits();
            if (at(j) == '.') {
                ++j;
                digits();
            }
            const bool sign = at(j + 1) == '+' || at(j + 1) == '-';
            if ((at(j) == 'e' || at(j) == 'E') && isDigit(at(j + (sign ? 2 : 1)))) {
                j += sign ? 2 : 1;
                while (isDigit(at(j)))
                    ++j;
            }
            if (isIdChar(at(j)))
                out_.valid = false;
        }
        addAsWritten(SqlTokenKind::Number, i, j);
        return j;
    }

    // :name, @name, $name, #name: name characters and "::", then, after at least
    // one name character, an optional "(...)" that ends at ')' (included) or, left
    // unclosed, at a blank or the end. Without a name character it is no parameter.
    std::size_t namedParameter(std::size_t i)
    {
        std::size_t j = i + 1;
        std::size_t nameChars = 0;
        bool closed = true;
        for (unsigned char c; (c = at(j)) != 0; ++j) {
            if (isIdChar(c)) {
                ++nameChars;
            } else if (c == '(' && nameChars > 0) {
                do
                    ++j;
                while ((c = at(j)) != 0 && !isBlank(c) && c != ')');
                closed = c == ')';
                if (closed)
                    ++j;
                break;
            } else if (c == ':' && at(j + 1) == ':') {
                ++j;
            } else {
                break;
            }
        }
        if (nameChars == 0 || !closed)
            out_.valid = false;
        addAsWritten(nameChars == 0 ? SqlTokenKind::Operator : SqlTokenKind::Parameter, i, j);
        return j;
    }

    std::size_t operatorToken(std::size_t i)
    {
        const unsigned char c = at(i);
        const unsigned char d = at(i + 1);
        std::size_t n = 1;
        switch (c) {
        case '(':
        case ')':
        case ';':
        case '+':
        case '*':
        case '%':
        case ',':
        case '&':
        case '~':
        case '.':
        case '/': break;
        case '-':
            if (d == '>')
                n = at(i + 2) == '>' ? 3 : 2;
            break;
        case '=': n = d == '=' ? 2 : 1; break;
        case '<': n = d == '=' || d == '>' || d == '<' ? 2 : 1; break;
        case '>': n = d == '=' || d == '>' ? 2 : 1; break;
        case '|': n = d == '|' ? 2 : 1; break;
        case '!':
            if (d == '=')
                n = 2;
            else
                out_.valid = false;
            break;
        default:  // control bytes, \ ] ^ { } and DEL start no token
            out_.valid = false;
        }
        addAsWritten(SqlTokenKind::Operator, i, i + n);
        return i + n;
    }

    std::string_view s_;
    SqlTokens out_;
};

// The states of SQLite's own test for a complete statement, which knows that
// the statements in a trigger's body end with ';' and the trigger with END;.
enum class Phase { Start, Normal, Explain, Create, Trigger, TriggerSemi, TriggerEnd };

Phase nextPhase(Phase p, const SqlToken& t)
{
    const bool word = t.kind == SqlTokenKind::Word;
    if (isOperator(t, ";")) {
        if (p == Phase::Trigger || p == Phase::TriggerSemi)
            return Phase::TriggerSemi;
        return Phase::Start;
    }
    switch (p) {
    case Phase::Start:
        if (word && sameName(t, "EXPLAIN"))
            return Phase::Explain;
        return word && sameName(t, "CREATE") ? Phase::Create : Phase::Normal;
    case Phase::Normal: return Phase::Normal;
    case Phase::Explain:
        if (word && sameName(t, "CREATE"))
            return Phase::Create;
        if (word
            && (sameName(t, "EXPLAIN") || sameName(t, "TEMP") || sameName(t, "TEMPORARY") || sameName(t, "TRIGGER")
                || sameName(t, "END")))
            return Phase::Normal;
        return Phase::Explain;
    case Phase::Create:
        if (word && (sameName(t, "TEMP") || sameName(t, "TEMPORARY")))
            return Phase::Create;
        return word && sameName(t, "TRIGGER") ? Phase::Trigger : Phase::Normal;
    case Phase::Trigger: return Phase::Trigger;
    case Phase::TriggerSemi: return word && sameName(t, "END") ? Phase::TriggerEnd : Phase::Trigger;
    case Phase::TriggerEnd: return Phase::Trigger;
    }
    return Phase::Normal;
}
}  // namespace

SqlTokens tokenizeSql(std::string_view sql) { return Scanner(sql).run(); }

SqlStatementEnd firstStatementEnd(const SqlTokens& tokens)
{
    Phase p = Phase::Start;
    for (std::size_t i = 0; i < tokens.tokens.size(); ++i) {
        const SqlToken& t = tokens.tokens[i];
        const Phase before = p;
        p = nextPhase(p, t);
        if (p == Phase::Start && before != Phase::Start)
            return {i + 1, t.offset + t.length};
    }
    return {tokens.tokens.size(), tokens.end};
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

bool isOperator(const SqlToken& t, std::string_view op) { return t.kind == SqlTokenKind::Operator && t.text == op; }

}  // namespace davu::server
