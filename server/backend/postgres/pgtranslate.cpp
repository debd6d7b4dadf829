/*
 * Turns one SQLite statement into PostgreSQL text and its named parameters, or into an error.
 * translateForPostgres tokenizes the text, lets refusedStatement refuse it or say how many tokens
 * to keep, and hands those tokens to a Translator. The Translator runs in a fixed order. It reads
 * each token's role from scanStatement, pairs brackets, collects aliases, applies the pre-sign-on
 * and UPDATE rules, and then translates each token into pre, main and post pieces, or skips it.
 * emitRange then walks the tokens into the Writer and rewrites SQLite's LIMIT offset, count and
 * many-argument min/max on the way. Only the first failure is reported, and a failed result has an
 * empty sql.
 */
#include "server/backend/postgres/pgtranslate.h"

#include "server/backend/postgres/pgliterals.h"
#include "server/backend/postgres/pgrefusal.h"
#include "server/backend/postgres/pgscan.h"
#include "server/backend/postgres/pgwriter.h"
#include "server/sql/sqlfunctions.h"
#include "server/sql/sqltokens.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace davu::server {

namespace {
using namespace pg;

// In match_, this marks a token that has no partner, such as an unmatched '(' or a CASE without
// END.
constexpr std::size_t npos = std::string::npos;

// Lower-case names that are refused as a table or as a qualifier, so that no statement can reach
// another schema.
constexpr std::string_view kSchemaNames[] = {
    "main", "temp", "temporary", "public", "pg_catalog", "information_schema", "pg_toast"};

// Functions that mean the same in PostgreSQL; the others of the allow-list are
// the server's own in the schema davu_fn.
constexpr std::string_view kSameInPostgres[] = {"abs", "avg",    "coalesce", "count", "length", "lower", "ltrim", "max",
                                                "min", "nullif", "replace",  "rtrim", "sum",    "trim",  "upper"};

// Operators written unchanged; SQLite's "==" is handled apart and becomes "=".
constexpr std::string_view kOperators[] = {".", "=", "<>", "!=", "<", "<=", ">",  ">=", "+", "-",
                                           "*", "/", "%",  "||", "&", "|",  "<<", ">>", "~"};

// Exact comparison, so callers pass names already lowered when the list is in lower case.
template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view s)
{
    return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

// Only ASCII A–Z change, so UTF-8 bytes pass through untouched: "SY_Mastr" gives "sy_mastr".
std::string lower(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return l;
}

// Names compared as SQLite compares them; the first spelling met is kept.
class NameMap {
public:
    // emplace leaves an existing key alone, so adding "Foo" and then "FOO" keeps "Foo" as the
    // spelling that is written out.
    void add(const std::string& name) { map_.emplace(lower(name), name); }
    const std::string* find(const std::string& name) const
    {
        const auto it = map_.find(lower(name));
        // Null when the name is unknown in any case; otherwise a pointer to the stored spelling.
        return it == map_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, std::string> map_;
};

// SQLite's min(a, b, ...) and max(a, b, ...): NULL when any argument is NULL.
struct ManyArgs {
    // The token indexes of the call's '(' and ')', and the commas directly inside it, one comma
    // fewer than the arguments.
    std::size_t open = 0, close = 0;
    std::vector<std::size_t> commas;
    bool max = false;
};

// What a token becomes: pieces written before it, in its place and after it. A skipped token
// writes none of the three.
struct Out {
    std::vector<Piece> pre, main, post;
    bool skip = false;
};

class Translator {
public:
    // One Out per token; the catalog's table and column names go into case-insensitive maps.
    Translator(std::string_view sql, const std::vector<SqlToken>& tokens, const PgCatalog& catalog,
               const PgTranslateOptions& options)
        : sql_(sql), t_(tokens), n_(tokens.size()), options_(options), out_(tokens.size())
    {
        for (const std::string& name : catalog.tables)
            tables_.add(name);
        for (const std::string& name : catalog.columns)
            columns_.add(name);
    }

    PgTranslation run()
    {
        PgTranslation result;
        result.isUpdate = t_[0].kind == SqlTokenKind::Word && sameName(t_[0], "UPDATE");
        scan_ = scanStatement(t_);
        if (!scan_.error.empty())
            return failed(scan_.error);
        // Pairs are found first, because resultNames, function, typeName and operandEnd all jump
        // by match_.
        matchParens();
        collectAliases();
        if (options_.preSignOn && !beforeSignOn(result.isUpdate))
            return failed("sign-on required");
        // The assignments are dropped before translation, so that the second loop never looks at a
        // dropped assignment's tokens.
        if (result.isUpdate && !dropAssignments())
            return failed(error_);
        resultNames();
        // Tables first: a name that is not the schema's is the refusal to tell.
        for (std::size_t i = 0; i < n_ && error_.empty(); ++i)
            if (scan_.roles[i] == Role::Table)
                translate(i);
        // Skipped tokens are not translated, so an unknown name inside a dropped part raises no
        // error.
        for (std::size_t i = 0; i < n_ && error_.empty(); ++i)
            if (!out_[i].skip && scan_.roles[i] != Role::Table)
                translate(i);
        if (!error_.empty())
            return failed(error_);
        emitRange(0, n_);
        result.sql = writer_.text();
        result.params = writer_.params();
        return result;
    }

private:
    // Only the error is set: isUpdate stays false and sql and params stay empty.
    PgTranslation failed(std::string why) const
    {
        PgTranslation r;
        r.error = std::move(why);
        return r;
    }
    // The first reason wins. Returning false lets a caller end with `return fail(...)`.
    bool fail(std::string why)
    {
        if (error_.empty())
            error_ = std::move(why);
        return false;
    }
    bool word(std::size_t i, std::string_view w) const
    {
        return i < n_ && t_[i].kind == SqlTokenKind::Word && sameName(t_[i], w);
    }
    bool op(std::size_t i, std::string_view o) const { return i < n_ && isOperator(t_[i], o); }
    // This replaces only the main pieces; pre and post pieces added earlier by other steps stay.
    void set(std::size_t i, std::string text) { out_[i].main = {Piece{std::move(text)}}; }

    // Pairs each '(' with its ')' and each CASE with its END, and gives each
    // '(' the commas directly inside it: one pass, so that later steps jump
    // over a nested part instead of reading it again at every level.
    void matchParens()
    {
        // Only the CASE gets its END as partner, while both brackets of a pair point at each
        // other. Commas are filed under the innermost open '(', so a nested call's commas never
        // count for the outer one.
        match_.assign(n_, npos);
        std::vector<std::size_t> open, cases;
        for (std::size_t i = 0; i < n_; ++i) {
            if (op(i, "(")) {
                open.push_back(i);
            } else if (op(i, ")") && !open.empty()) {
                match_[open.back()] = i;
                match_[i] = open.back();
                open.pop_back();
            } else if (op(i, ",") && !open.empty()) {
                commas_[open.back()].push_back(i);
            } else if (scan_.roles[i] == Role::Keyword && word(i, "CASE")) {
                cases.push_back(i);
            } else if (scan_.roles[i] == Role::Keyword && word(i, "END") && !cases.empty()) {
                match_[cases.back()] = i;
                cases.pop_back();
            }
        }
        // Each entry is filed under the index of its LIMIT token, so that emitRange finds it when
        // it reaches that token.
        for (const LimitComma& l : scan_.limits)
            limits_.emplace(l.limit, l);
    }

    // Before sign-on nothing but a plain SELECT of the system master table, as
    // on SQLite: no UPDATE, no CTE, no compound, no subquery reading anything else.
    bool beforeSignOn(bool isUpdate) const
    {
        // Any UPDATE, any table other than SY_Mastr, and any CTE, compound or VALUES is refused.
        if (isUpdate)
            return false;
        for (std::size_t i = 0; i < n_; ++i) {
            if (scan_.roles[i] == Role::Table && !sameName(t_[i], "SY_Mastr"))
                return false;
            if (word(i, "WITH") || word(i, "UNION") || word(i, "INTERSECT") || word(i, "EXCEPT") || word(i, "VALUES"))
                return false;
        }
        return true;
    }

    void collectAliases()
    {
        // Aliases and CTE names are kept with their first spelling, so that every later use of
        // them is written the same way.
        for (std::size_t i = 0; i < n_; ++i) {
            switch (scan_.roles[i]) {
            case Role::TableAlias: tableAliases_.add(t_[i].text); break;
            case Role::ColumnAlias:
            case Role::CteColumn: columnAliases_.add(t_[i].text); break;
            case Role::CteName: ctes_.add(t_[i].text); break;
            default: break;
            }
        }
    }

    // The SET list without the assignments the caller drops (kept in order,
    // commas written anew).
    bool dropAssignments()
    {
        // With nothing to drop, the SET list is written exactly as the client wrote it.
        if (options_.dropAssignments.empty())
            return true;
        // All SET commas go, and each kept assignment but the first gets a new one. Dropping b
        // from `SET a=1, b=2, c=3` gives `a=1 , c=3`.
        for (std::size_t c : scan_.setCommas)
            out_[c].skip = true;
        bool first = true;
        for (const Assignment& a : scan_.assignments) {
            const bool drop =
                !a.column.empty()
                && std::find(options_.dropAssignments.begin(), options_.dropAssignments.end(), lower(a.column))
                       != options_.dropAssignments.end();
            if (drop) {
                for (std::size_t i = a.first; i < a.end; ++i)
                    out_[i].skip = true;
                continue;
            }
            if (!first && a.first < a.end)
                out_[a.first].pre.push_back({","});
            first = false;
        }
        // When every assignment was dropped, no assignment was kept and the UPDATE is refused.
        if (first)
            return fail("nothing to update");
        return true;
    }
    // True for a name of the schema's columns or for an alias the statement declares.
    bool resolvesAsColumn(std::size_t i) const { return columns_.find(t_[i].text) || columnAliases_.find(t_[i].text); }

    // SQLite names a result column without alias that is a plain column by the
    // column's declared name (which the exact quoted name gives in PostgreSQL
    // too), and any other expression by its text as written.
    void resultNames()
    {
        for (const SelectItem& item : scan_.items) {
            if (item.hasAlias)
                continue;
            std::size_t a = item.first, b = item.last;
            // Strips enclosing pairs of brackets, so that `((x))` is judged as `x`. The test b > a
            // + 1 keeps at least one token inside.
            while (op(a, "(") && match_[a] == b && b > a + 1) {
                ++a;
                --b;
            }
            const bool star = a == b && op(a, "*");
            const bool column = a == b && scan_.roles[a] == Role::Expr && resolvesAsColumn(a);
            const bool member = b == a + 2 && scan_.roles[a] == Role::Qualifier
                                && (op(b, "*") || (scan_.roles[b] == Role::Member && resolvesAsColumn(b)));
            if (star || column || member)
                continue;
            const std::size_t from = t_[item.first].offset;
            const std::size_t to = t_[item.last].offset + t_[item.last].length;
            // Gets the span from the first token's offset to the end of the last, spaces included.
            // For example, `a + b` is named by that very text, quoted as a name.
            out_[item.last].post.push_back({"AS " + quoteName(sql_.substr(from, to - from))});
        }
    }

    // The role decides first; only tokens with the Keyword role fall through to their kind. The
    // find results can be dereferenced because collectAliases added these very tokens.
    void translate(std::size_t i)
    {
        const SqlToken& k = t_[i];
        switch (scan_.roles[i]) {
        case Role::Table: return table(i);
        case Role::TableAlias: return set(i, quoteName(*tableAliases_.find(k.text)));
        case Role::ColumnAlias: return set(i, quoteName(k.text));
        case Role::CteName: return set(i, quoteName(*ctes_.find(k.text)));
        case Role::CteColumn: return set(i, quoteName(*columnAliases_.find(k.text)));
        case Role::Qualifier: return qualifier(i);
        case Role::Member: return member(i);
        case Role::Function: return function(i);
        case Role::TypeName: return typeName(i);
        case Role::Expr: return expression(i);
        case Role::Keyword: break;
        }
        switch (k.kind) {
        case SqlTokenKind::Word: return keyword(i);
        case SqlTokenKind::Identifier: return expression(i);
        case SqlTokenKind::String: return stringLiteral(i);
        case SqlTokenKind::Number: return number(i);
        case SqlTokenKind::Blob: return blob(i);
        case SqlTokenKind::Parameter: return parameter(i);
        case SqlTokenKind::Operator: return operatorToken(i);
        }
    }

    // A CTE is looked up before a table, so a CTE hides a schema table of the same name.
    void table(std::size_t i)
    {
        const std::string& name = t_[i].text;
        if (const std::string* cte = ctes_.find(name))
            return set(i, quoteName(*cte));
        if (const std::string* exact = tables_.find(name))
            return set(i, quoteName(*exact));
        if (listed(kSchemaNames, lower(name)))
            fail("schema names are not allowed: " + name);
        else
            fail("no such table: " + name);
    }

    // The member sits at i + 2. A '(' or '.' after it means a three-part name or a schema
    // function, as in `main.t.c`, and both are refused.
    void qualifier(std::size_t i)
    {
        const std::string& name = t_[i].text;
        const std::size_t after = i + 2;
        if (op(after + 1, "(") || op(after + 1, ".") || listed(kSchemaNames, lower(name)))
            return (void)fail("schema names are not allowed: " + name);
        if (const std::string* alias = tableAliases_.find(name))
            return set(i, quoteName(*alias));
        if (const std::string* cte = ctes_.find(name))
            return set(i, quoteName(*cte));
        if (const std::string* exact = tables_.find(name))
            return set(i, quoteName(*exact));
        fail("no such table: " + name);
    }

    void member(std::size_t i)
    {
        const std::string& name = t_[i].text;
        if (const std::string* exact = columns_.find(name))
            return set(i, quoteName(*exact));
        if (const std::string* alias = columnAliases_.find(name))
            return set(i, quoteName(*alias));
        fail("no such column: " + name);
    }

    // A name in an expression: a column of the schema, an alias of the
    // statement, or (double-quoted and naming neither) a string, as SQLite takes it.
    void expression(std::size_t i)
    {
        // SQLite reads a double-quoted name that is neither a column nor an alias as a string, so
        // "abc" becomes the literal 'abc'.
        const SqlToken& k = t_[i];
        if (const std::string* exact = columns_.find(k.text))
            return set(i, quoteName(*exact));
        if (const std::string* alias = columnAliases_.find(k.text))
            return set(i, quoteName(*alias));
        if (k.kind == SqlTokenKind::Identifier)
            return set(i, quoteString(k.text));
        fail("no such column: " + k.text);
    }

    // The call's '(' is taken to be the next token, and its partner in match_ is the ')'.
    void function(std::size_t i)
    {
        const std::string name = lower(t_[i].text);
        if (!isAllowedSqlFunction(name, options_.preSignOn))
            return (void)fail("function " + t_[i].text + " is not allowed");
        const std::size_t open = i + 1, close = match_[open];
        const auto inside = commas_.find(open);
        const std::vector<std::size_t> commas = inside == commas_.end() ? std::vector<std::size_t>{} : inside->second;
        const std::string written = listed(kSameInPostgres, name) ? name : "davu_fn." + name;
        // min or max with one argument stays the aggregate. With two or more it becomes the scalar
        // form that emitManyArgs writes.
        if ((name == "min" || name == "max") && !commas.empty())
            manyArgs_.emplace(i, ManyArgs{open, close, commas, name == "max"});
        // `round(x)` becomes `round(x, 0)` by writing ", 0" before the closing bracket.
        if (name == "round" && commas.empty()) {  // davu_fn.round(x, digits) rounds a float as SQLite does
            out_[close].pre.push_back({","});
            out_[close].pre.push_back({"0"});
        }
        // The format argument stays as written. `printf('%d', a, b)` becomes `printf('%d',
        // (a)::text, (b)::text)`.
        if (name == "printf" || name == "format") {
            // davu_fn.printf takes its arguments as text, whatever their types.
            for (std::size_t k = 0; k < commas.size(); ++k) {
                out_[commas[k]].post.push_back({"("});
                out_[k + 1 < commas.size() ? commas[k + 1] : close].pre.push_back({")::text"});
            }
        }
        out_[i].main = {Piece{written, false, true}};
    }

    void typeName(std::size_t i)
    {
        // Only the first word of a type goes through castType, and later words are dropped.
        if (i > 0 && scan_.roles[i - 1] == Role::TypeName) {  // DOUBLE PRECISION, VARYING CHARACTER ...
            out_[i].skip = true;
        } else {
            const std::string type = castType(upper(t_[i].text));
            if (type.empty())
                return (void)fail("cannot translate the type " + t_[i].text);
            set(i, type);
        }
        // The size is dropped with its brackets, so `VARCHAR(30)` is written as the cast type
        // alone.
        if (op(i + 1, "(") && match_[i + 1] != npos)  // a size: VARCHAR(30)
            for (std::size_t j = i + 1; j <= match_[i + 1]; ++j)
                out_[j].skip = true;
    }

    void keyword(std::size_t i)
    {
        const std::string w = upper(t_[i].text);
        if (w == "LIKE")
            return like(i);
        if (w == "GLOB" || w == "MATCH" || w == "REGEXP")
            return (void)fail("the " + w + " operator cannot be translated");
        // IS NULL, TRUE, FALSE and DISTINCT are kept. Otherwise SQLite's IS compares two values
        // with NULL as a value. `a IS b` becomes IS NOT DISTINCT FROM, and `a IS NOT b` becomes IS
        // DISTINCT FROM with its NOT skipped.
        if (w == "IS") {
            const std::size_t j = word(i + 1, "NOT") ? i + 2 : i + 1;
            if (word(j, "NULL") || word(j, "TRUE") || word(j, "FALSE") || word(j, "DISTINCT"))
                return set(i, t_[i].text);
            if (j == i + 2)
                out_[i + 1].skip = true;
            return set(i, j == i + 2 ? "IS DISTINCT FROM" : "IS NOT DISTINCT FROM");
        }
        // The NOT is written as "IS NOT" and the following NULL is kept, giving `x IS NOT NULL`.
        if (w == "NOT" && word(i + 1, "NULL") && i > 0 && endsValue(t_[i - 1], scan_.roles[i - 1]))
            return set(i, "IS NOT");  // SQLite's postfix `x NOT NULL`
        // Any other keyword is written as it was spelt.
        out_[i].main = {Piece{t_[i].text, false, w == "CAST"}};
    }

    // SQLite's LIKE ignores ASCII case and knows no escape character unless told.
    void like(std::size_t i)
    {
        set(i, "ILIKE");
        // The ESCAPE '' goes after the last token of the right operand. In `a LIKE 'x%' || b` it
        // follows `b`.
        const std::size_t end = operandEnd(i + 1);
        if (!word(end, "ESCAPE") && end > i + 1)
            out_[end - 1].post.push_back({"ESCAPE ''"});
    }

    // The end of the operand that starts at `from`, as far as the operators
    // that bind tighter than LIKE reach.
    std::size_t operandEnd(std::size_t from) const
    {
        // value tells whether a whole operand has just been read. After one, a '(' that does not
        // open a function call, or any further token that is not an operator, ends the operand.
        std::size_t j = from;
        bool value = false;
        while (j < n_) {
            const SqlToken& k = t_[j];
            const Role role = scan_.roles[j];
            if (op(j, "(")) {
                // A '(' that belongs to a function call continues the operand; any other '(' after
                // a value ends it.
                if (value && !(j > 0 && (role == Role::Function || scan_.roles[j - 1] == Role::Function)))
                    break;
                j = match_[j] == npos ? n_ : match_[j] + 1;
                value = true;
                continue;
            }
            if (role == Role::Keyword && word(j, "CASE")) {
                j = match_[j] == npos ? n_ : match_[j] + 1;
                value = true;
                continue;
            }
            if (k.kind == SqlTokenKind::Operator) {
                static constexpr std::string_view kTighter[] = {"||", "*", "/",  "%",  "+", "-",
                                                                "&",  "|", "<<", ">>", "~", "."};
                // Comparison and logical operators bind more loosely than LIKE and end the
                // operand.
                if (!listed(kTighter, k.text))
                    break;
                value = false;
                ++j;
                continue;
            }
            const bool keywordWord = k.kind == SqlTokenKind::Word && role == Role::Keyword && isKeyword(k);
            if (keywordWord && !endsValue(k, role) && !word(j, "CAST") && !word(j, "EXISTS"))
                break;
            if (value && k.kind != SqlTokenKind::Operator)
                break;  // an alias follows the operand
            // CAST and EXISTS must be followed by their '(', so value stays false to let that
            // bracket be read.
            value = !(word(j, "CAST") || word(j, "EXISTS"));
            ++j;
        }
        return j;
    }

    // A string right after a value is no SQLite (where it would be an alias,
    // which the scan has already told apart), but PostgreSQL reads `name 'text'`
    // and `name(n) 'text'` as a literal of the type so named, whatever the name
    // stands for here: `regclass 'pg_authid'` would look into the catalogue.
    void stringLiteral(std::size_t i)
    {
        // `name 'text'` is refused whatever name comes before the string.
        if (i > 0 && endsValue(t_[i - 1], scan_.roles[i - 1])) {
            const std::size_t from = t_[i - 1].offset;
            return (void)fail("typed literals are not allowed: "
                              + std::string(sql_.substr(from, t_[i].offset + t_[i].length - from)));
        }
        set(i, quoteString(t_[i].text));
    }

    void number(std::size_t i)
    {
        const SqlToken& k = t_[i];
        // `1abc`, a number directly followed by a word, and numbers with '_' are refused, because
        // SQLite and PostgreSQL read them differently.
        const bool touching = i + 1 < n_ && t_[i + 1].offset == k.offset + k.length
                              && (t_[i + 1].kind == SqlTokenKind::Word || t_[i + 1].kind == SqlTokenKind::Identifier);
        if (touching || k.text.find('_') != std::string::npos)
            return (void)fail("unrecognized token: " + std::string(sql_.substr(k.offset, k.length)));
        std::string out;
        if (!numberLiteral(k.text, out))
            return (void)fail("cannot translate the number " + k.text);
        set(i, out);
    }

    void blob(std::size_t i)
    {
        std::string out;
        if (!blobLiteral(t_[i].text, out))
            return (void)fail("malformed blob literal: X'" + t_[i].text + "'");
        set(i, out);
    }

    void parameter(std::size_t i)
    {
        const std::string& p = t_[i].text;
        // PostgreSQL syntax that arrives inside a parameter token is refused here, before the
        // token is written as a parameter.
        if (p.find("::") != std::string::npos)
            return (void)fail(":: casts are not allowed: " + p);
        if (p.rfind("$$", 0) == 0)
            return (void)fail("dollar quoting is not allowed: " + p);
        if (p[0] == '#')
            return (void)fail("cannot translate " + p);
        out_[i].main = {Piece{p, true, false, i}};
    }

    void operatorToken(std::size_t i)
    {
        const std::string& o = t_[i].text;
        if (o == "==")
            return set(i, "=");
        if (o == "(" || o == ")" || o == "," || listed(kOperators, o))
            return set(i, o);
        // A ':' immediately followed by a token that starts with ':' spells `::`.
        const bool cast = o == ":" && i + 1 < n_ && t_[i + 1].offset == t_[i].offset + 1 && t_[i + 1].text[0] == ':';
        if (cast)
            return (void)fail(":: casts are not allowed: :" + t_[i + 1].text);
        fail("cannot translate " + o);
    }

    void emitRange(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i) {
            // The checks keep the rewrite within the range being written. `LIMIT 10, 20` becomes
            // `LIMIT 20 OFFSET 10`, and i then jumps to the end of the count.
            const auto limit = limits_.find(i);
            if (limit != limits_.end() && limit->second.comma > i && limit->second.end > limit->second.comma
                && limit->second.end <= to) {  // SQLite's LIMIT offset, count
                writer_.put({"LIMIT"});
                emitRange(limit->second.comma + 1, limit->second.end);
                writer_.put({"OFFSET"});
                emitRange(i + 1, limit->second.comma);
                i = limit->second.end - 1;
                continue;
            }
            // The LIMIT check comes first, so a skipped token still starts a rewrite when it is
            // the LIMIT itself.
            if (out_[i].skip)
                continue;
            // The whole call, from the name to ')', is replaced. The pre pieces of its name and of
            // its ')' are not written.
            const auto many = manyArgs_.find(i);
            if (many != manyArgs_.end()) {
                emitManyArgs(many->second);
                i = many->second.close;
                continue;
            }
            for (const Piece& p : out_[i].pre)
                writer_.put(p);
            for (const Piece& p : out_[i].main)
                writer_.put(p);
            for (const Piece& p : out_[i].post)
                writer_.put(p);
        }
    }

    // Each argument once, as a row of a VALUES list: NULL when any is NULL,
    // where PostgreSQL's LEAST and GREATEST would skip it.
    void emitManyArgs(const ManyArgs& m)
    {
        // `max(a, b)` becomes `(SELECT CASE WHEN count(*) = count(v) THEN max(v) END FROM (VALUES
        // (a), (b)) AS davu_args (v))`. When any argument is NULL the counts differ and the CASE,
        // which has no ELSE, gives NULL.
        writer_.put({"("});
        writer_.put({"SELECT CASE WHEN count(*) = count(v) THEN"});
        writer_.put({m.max ? "max" : "min", false, true});
        writer_.put({"("});
        writer_.put({"v"});
        writer_.put({")"});
        writer_.put({"END FROM"});
        writer_.put({"("});
        writer_.put({"VALUES"});
        std::size_t from = m.open + 1;
        for (std::size_t k = 0; k <= m.commas.size(); ++k) {
            const std::size_t to = k < m.commas.size() ? m.commas[k] : m.close;
            if (k > 0)
                writer_.put({","});
            writer_.put({"("});
            emitRange(from, to);
            writer_.put({")"});
            from = to + 1;
        }
        writer_.put({")"});
        writer_.put({"AS davu_args"});
        writer_.put({"("});
        writer_.put({"v"});
        writer_.put({")"});
        writer_.put({")"});
        // Only the post pieces of the ')' are kept, such as an AS name that resultNames attached
        // there.
        for (const Piece& p : out_[m.close].post)
            writer_.put(p);
    }

    std::string_view sql_;
    const std::vector<SqlToken>& t_;
    const std::size_t n_;
    const PgTranslateOptions& options_;
    NameMap tables_, columns_, tableAliases_, columnAliases_, ctes_;
    Scan scan_;
    std::vector<std::size_t> match_;  // '(' and ')', CASE and END: the partner's index
    std::unordered_map<std::size_t, std::vector<std::size_t>> commas_;  // by '(': the commas directly inside
    std::unordered_map<std::size_t, LimitComma> limits_;                // by LIMIT token
    std::vector<Out> out_;
    Writer writer_;
    std::map<std::size_t, ManyArgs> manyArgs_;
    std::string error_;
};

}  // namespace

PgTranslation translateForPostgres(std::string_view sql, const PgCatalog& catalog, const PgTranslateOptions& options)
{
    SqlTokens tokens = tokenizeSql(sql);
    std::size_t count = 0;
    const std::string why = refusedStatement(sql, tokens, count);
    if (!why.empty()) {
        PgTranslation r;
        r.error = why;
        return r;
    }
    // Only the first count tokens are kept and translated, as refusedStatement decided.
    tokens.tokens.resize(count);
    return Translator(sql, tokens.tokens, catalog, options).run();
}

}  // namespace davu::server
