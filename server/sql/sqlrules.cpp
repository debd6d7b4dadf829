#include "server/sql/sqlrules.h"

#include <algorithm>

namespace davu::server {

namespace {
bool isWord(const SqlToken& t, std::string_view w) { return t.kind == SqlTokenKind::Word && sameName(t, w); }

bool isNameToken(const SqlToken& t) { return t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::Identifier; }

bool containsPassword(const std::string& name)
{
    std::string l(name);
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return l.find("password") != std::string::npos;
}

std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}
}  // namespace

std::string shapeRefusal(const SqlTokens& tokens, const ShapeContext& ctx)
{
    const auto& t = tokens.tokens;
    if (!tokens.complete)
        return "the SQL text ends inside a quoted string or name";
    if (!t.empty() && isWord(t.front(), "VACUUM"))
        return "VACUUM is not allowed";
    // Said here as well as by the authorizer, which a confined session's views
    // would otherwise pre-empt with a message about views.
    if (!t.empty() && (isWord(t.front(), "INSERT") || isWord(t.front(), "REPLACE")))
        return "INSERT is not allowed";
    if (!t.empty() && isWord(t.front(), "DELETE"))
        return "DELETE is not allowed";
    if (ctx.preSignOn) {
        if (t.empty() || !isWord(t.front(), "SELECT"))
            return "sign-on required";
        for (const SqlToken& k : t)
            if (isWord(k, "WITH") || isWord(k, "UNION") || isWord(k, "INTERSECT") || isWord(k, "EXCEPT")
                || isWord(k, "VALUES"))
                return "sign-on required";
    }
    if (ctx.corporate || ctx.preSignOn) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!isNameToken(t[i]))
                continue;
            const bool qualifier = i + 1 < t.size() && isOperator(t[i + 1], ".");
            if (qualifier && (sameName(t[i], "main") || sameName(t[i], "temp") || sameName(t[i], "temporary")))
                return "schema names are not allowed";
            if (t[i].text.size() >= 5 && sameName(SqlToken{t[i].kind, t[i].text.substr(0, 5)}, "davu_"))
                return "names beginning with davu_ belong to the server";
        }
    }
    return {};
}

PasswordAssignments passwordAssignments(const SqlTokens& tokens)
{
    PasswordAssignments out;
    const auto& t = tokens.tokens;
    // The SET of the UPDATE: the first SET at parenthesis depth 0.
    std::size_t i = 0;
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (isOperator(t[i], "(")) ++depth;
        else if (isOperator(t[i], ")")) --depth;
        else if (depth == 0 && isWord(t[i], "SET")) break;
    }
    if (i >= t.size())
        return out;
    ++i;
    auto endOfClause = [&](const SqlToken& k) {
        return isWord(k, "WHERE") || isWord(k, "FROM") || isWord(k, "RETURNING") || isWord(k, "ORDER")
            || isWord(k, "LIMIT") || isOperator(k, ";");
    };
    while (i < t.size() && !endOfClause(t[i])) {
        // One assignment: a column or a parenthesised list of columns, '=', an expression.
        std::vector<std::string> columns;
        if (isOperator(t[i], "(")) {
            ++i;
            while (i < t.size() && !isOperator(t[i], ")")) {
                if (isNameToken(t[i]))
                    columns.push_back(t[i].text);
                ++i;
            }
            ++i;
        } else if (isNameToken(t[i])) {
            columns.push_back(t[i].text);
            ++i;
        } else {
            ++i;
            continue;
        }
        const bool hasEquals = i < t.size() && isOperator(t[i], "=");
        if (hasEquals)
            ++i;
        const std::size_t exprStart = i;
        depth = 0;
        while (i < t.size()) {
            if (isOperator(t[i], "(")) ++depth;
            else if (isOperator(t[i], ")")) --depth;
            else if (depth == 0 && (isOperator(t[i], ",") || endOfClause(t[i]))) break;
            ++i;
        }
        const std::size_t exprEnd = i;
        if (i < t.size() && isOperator(t[i], ","))
            ++i;
        for (const std::string& c : columns) {
            if (!containsPassword(c))
                continue;
            const bool oneParam = hasEquals && columns.size() == 1 && exprEnd == exprStart + 1
                && t[exprStart].kind == SqlTokenKind::Parameter && t[exprStart].text.size() > 1
                && t[exprStart].text[0] == ':';
            if (!oneParam) {
                out.error = "a password may only be set from a parameter (\"" + c + "\" = :name)";
                return out;
            }
            out.items.push_back({lowered(c), t[exprStart].text.substr(1)});
        }
    }
    return out;
}

}  // namespace davu::server
