/*
 * Checks client SQL at the token level before it is prepared. nameTokens walks the tokens with a
 * stack of clause kinds, one per parenthesis depth, to mark which tokens SQLite will read as
 * names, including single-quoted strings that stand where a name belongs. shapeRefusal refuses a
 * few statement kinds for everyone. For corporate and pre-sign-on sessions it also uses those
 * marks to refuse schema qualifiers and names with the server's reserved prefix.
 * passwordAssignments finds the top-level SET of an UPDATE and requires each password column to be
 * assigned from a single named parameter.
 */
#include "server/sql/sqlrules.h"

#include <algorithm>
#include <iterator>

namespace davu::server {

namespace {
// Only bare words can match a keyword; a quoted identifier never does.
bool isWord(const SqlToken& t, std::string_view w) { return t.kind == SqlTokenKind::Word && sameName(t, w); }

bool isNameToken(const SqlToken& t) { return t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::Identifier; }

// A column of a SET list: a name, or a 'string', which SQLite reads as a name there.
bool isColumnToken(const SqlToken& t) { return isNameToken(t) || t.kind == SqlTokenKind::String; }

template <std::size_t N>
bool listed(const std::string_view (&words)[N], const SqlToken& t)
{
    return t.kind == SqlTokenKind::Word
           && std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return sameName(t, w); });
}

// What the text at one depth of parentheses is in, as far as its strings go:
// a FROM list (its tables) or one of its ON expressions (values), the names of
// common table expressions, a SET list (columns before '='), a list of names.
enum class Clause { Other, From, FromOn, With, Set, Names };

// Words that start a clause where a string is a value again.
constexpr std::string_view kClauseStarts[] = {"SELECT", "VALUES",    "WHERE",  "GROUP",  "HAVING",
                                              "WINDOW", "ORDER",     "LIMIT",  "UNION",  "INTERSECT",
                                              "EXCEPT", "RETURNING", "INSERT", "DELETE", "UPDATE"};
// Words after which SQLite's grammar wants a name.
constexpr std::string_view kNameAfter[] = {"UPDATE", "INTO", "TABLE", "IN", "AS", "OVER"};
// After UPDATE OR and one of these actions, the next token is the table name.
constexpr std::string_view kConflictActions[] = {"ROLLBACK", "ABORT", "REPLACE", "FAIL", "IGNORE"};

// The comparison lowers ASCII letters only, so "UserPassword" and "PASSWORD_HASH" both match.
bool containsPassword(const std::string& name)
{
    std::string l(name);
    std::transform(l.begin(), l.end(), l.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return l.find("password") != std::string::npos;
}

std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}
}  // namespace

// Returns one flag per token. Words and identifiers are always flagged, keywords included. Strings
// are flagged only where context makes them names.
std::vector<bool> nameTokens(const SqlTokens& tokens)
{
    const auto& t = tokens.tokens;
    std::vector<bool> names(t.size(), false);
    // The bottom entry is never popped; the ')' branch keeps at least one entry.
    std::vector<Clause> clauses{Clause::Other};
    auto word = [&](std::size_t i, std::string_view w) { return i < t.size() && isWord(t[i], w); };
    auto op = [&](std::size_t i, std::string_view o) { return i < t.size() && isOperator(t[i], o); };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const SqlToken& k = t[i];
        const Clause here = clauses.back();
        const bool before = i > 0;  // i - 1 names a token
        const bool listStart = before && (op(i - 1, ",") || op(i - 1, "("));
        if (isNameToken(k)) {
            names[i] = true;
        } else if (k.kind == SqlTokenKind::String) {
            // Examples: in SELECT * FROM 'x' the string is a name, because the clause is From. In
            // WHERE a = 'x' it is a value. In UPDATE OR REPLACE 'x' it is a name, by the
            // three-token look-back.
            names[i] = op(i + 1, ".") || op(i + 1, "(") || (before && op(i - 1, ".")) || here == Clause::From
                       || here == Clause::With || here == Clause::Names
                       || (here == Clause::Set && before && (word(i - 1, "SET") || op(i - 1, ",")))
                       || (before && listed(kNameAfter, t[i - 1]))
                       || (before && here != Clause::FromOn && word(i - 1, "ON"))
                       || (i >= 3 && listed(kConflictActions, t[i - 1]) && word(i - 2, "OR") && word(i - 3, "UPDATE"));
        }
        if (k.kind == SqlTokenKind::Word) {
            Clause& c = clauses.back();
            // FROM after DISTINCT belongs to IS DISTINCT FROM, a comparison, so it does not start
            // a FROM list.
            if ((sameName(k, "FROM") && !(before && word(i - 1, "DISTINCT"))) || sameName(k, "JOIN"))
                c = Clause::From;
            else if (sameName(k, "ON") && c == Clause::From)
                c = Clause::FromOn;
            else if (sameName(k, "WITH"))
                c = Clause::With;
            else if (sameName(k, "SET"))
                c = Clause::Set;
            else if (listed(kClauseStarts, k))
                c = Clause::Other;
        } else if (op(i, "(")) {
            Clause inner = Clause::Other;
            // A parenthesis that opens a table list stays From. If a SELECT follows, as in FROM
            // (SELECT ...), that word switches this depth back to Other.
            if (here == Clause::From && before && (word(i - 1, "FROM") || word(i - 1, "JOIN") || listStart))
                inner = Clause::From;  // a parenthesised join
            else if (here == Clause::Set && before && (word(i - 1, "SET") || op(i - 1, ",")))
                inner = Clause::Names;  // SET (a, b) = ...
            else if (here == Clause::With && before && names[i - 1] && !word(i - 1, "AS")
                     && !word(i - 1, "MATERIALIZED"))
                inner = Clause::Names;  // the columns of a common table expression
            else if (before && word(i - 1, "USING"))
                inner = Clause::Names;
            clauses.push_back(inner);
        } else if (op(i, ")")) {
            if (clauses.size() > 1)
                clauses.pop_back();
        } else if (op(i, ",")) {
            if (here == Clause::FromOn)
                clauses.back() = Clause::From;
        } else if (op(i, ";")) {
            // A semicolon starts a new statement, so the stack is reset to a single Other entry.
            clauses.assign(1, Clause::Other);
        }
    }
    return names;
}

// Returns an empty string when the text is allowed, otherwise the message to give. Statement kinds
// are judged by the first token alone.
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
        // Before sign-on, only a plain SELECT passes. Any of these keywords anywhere in the text
        // refuses it, but a string containing the word does not.
        if (t.empty() || !isWord(t.front(), "SELECT"))
            return "sign-on required";
        for (const SqlToken& k : t)
            if (isWord(k, "WITH") || isWord(k, "UNION") || isWord(k, "INTERSECT") || isWord(k, "EXCEPT")
                || isWord(k, "VALUES"))
                return "sign-on required";
    }
    if (ctx.corporate || ctx.preSignOn) {
        const std::vector<bool> names = nameTokens(tokens);
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!names[i])
                continue;
            const bool qualifier = i + 1 < t.size() && isOperator(t[i + 1], ".");
            // These schema names are refused only when followed by '.'.
            if (qualifier && (sameName(t[i], "main") || sameName(t[i], "temp") || sameName(t[i], "temporary")))
                return "schema names are not allowed";
            // The first five characters are compared without regard to case, for quoted
            // identifiers and name-position strings too.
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
        if (isOperator(t[i], "("))
            ++depth;
        else if (isOperator(t[i], ")"))
            --depth;
        else if (depth == 0 && isWord(t[i], "SET"))
            break;
    }
    if (i >= t.size())
        return out;
    ++i;
    // These words or a semicolon end the SET list.
    auto endOfClause = [&](const SqlToken& k) {
        return isWord(k, "WHERE") || isWord(k, "FROM") || isWord(k, "RETURNING") || isWord(k, "ORDER")
               || isWord(k, "LIMIT") || isOperator(k, ";");
    };
    while (i < t.size() && !endOfClause(t[i])) {
        // One assignment: a column or a parenthesised list of columns, '=', an expression.
        std::vector<std::string> columns;
        // In a parenthesised column list, every column token up to ')' is taken.
        if (isOperator(t[i], "(")) {
            ++i;
            while (i < t.size() && !isOperator(t[i], ")")) {
                if (isColumnToken(t[i]))
                    columns.push_back(t[i].text);
                ++i;
            }
            ++i;
        } else if (isColumnToken(t[i])) {
            columns.push_back(t[i].text);
            ++i;
        } else {
            // A token that is neither a column nor '(' is skipped.
            ++i;
            continue;
        }
        const bool hasEquals = i < t.size() && isOperator(t[i], "=");
        if (hasEquals)
            ++i;
        const std::size_t exprStart = i;
        // The expression runs to the first comma or clause end at its own depth 0.
        depth = 0;
        while (i < t.size()) {
            if (isOperator(t[i], "("))
                ++depth;
            else if (isOperator(t[i], ")"))
                --depth;
            else if (depth == 0 && (isOperator(t[i], ",") || endOfClause(t[i])))
                break;
            ++i;
        }
        const std::size_t exprEnd = i;
        if (i < t.size() && isOperator(t[i], ","))
            ++i;
        for (const std::string& c : columns) {
            if (!containsPassword(c))
                continue;
            // Example: password = :pw gives the item ("password", "pw"). By contrast, password =
            // ?, password = :a || 'x' and (password, b) = (:a, :b) are all refused.
            const bool oneParam = hasEquals && columns.size() == 1 && exprEnd == exprStart + 1
                                  && t[exprStart].kind == SqlTokenKind::Parameter && t[exprStart].text.size() > 1
                                  && t[exprStart].text[0] == ':';
            if (!oneParam) {
                out.error = "a password may only be set from a parameter (\"" + c + "\" = :name)";
                // Returns at the first column that breaks the rule, keeping the items gathered so
                // far.
                return out;
            }
            // Stores the lowered column name and the parameter name without its colon.
            out.items.push_back({lowered(c), t[exprStart].text.substr(1)});
        }
    }
    return out;
}

}  // namespace davu::server
