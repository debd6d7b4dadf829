/*
 * Walks a statement's tokens once, left to right, and gives each token a Role (table, alias,
 * function, qualifier, CTE name, type name and so on). Along the way it collects the top-level
 * select list's items, the SET assignments and LIMIT a, b clauses into a Scan. A stack of Frames,
 * one for each open parenthesis, records which clause each level is in and what the next name is
 * expected to be. step routes each token to open, close, comma, keyword or name, and these update
 * the top frame. The first error stops the walk, and the partly filled Scan is returned with it.
 */
#include "server/backend/postgres/pgscan.h"

#include <algorithm>

namespace davu::server::pg {

namespace {
constexpr std::size_t npos = std::string::npos;

// A word is handled as a keyword only when it is on this list and does not follow a dot, stand
// where an alias is expected, or name a CAST type; every other word goes to name.
constexpr std::string_view kKeywords[] = {
    "ALL",       "AND",          "AS",      "ASC",          "BETWEEN",      "BY",
    "CASE",      "CAST",         "CROSS",   "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "DESC",      "DISTINCT",     "ELSE",    "END",          "ESCAPE",       "EXCEPT",
    "EXISTS",    "FALSE",        "FIRST",   "FROM",         "FULL",         "GLOB",
    "GROUP",     "HAVING",       "IN",      "INNER",        "INTERSECT",    "IS",
    "ISNULL",    "JOIN",         "LAST",    "LEFT",         "LIKE",         "LIMIT",
    "MATCH",     "MATERIALIZED", "NATURAL", "NOT",          "NOTNULL",      "NULL",
    "NULLS",     "OFFSET",       "ON",      "OR",           "ORDER",        "OUTER",
    "RECURSIVE", "REGEXP",       "RIGHT",   "SELECT",       "SET",          "THEN",
    "TRUE",      "UNION",        "UPDATE",  "USING",        "VALUES",       "WHEN",
    "WHERE",     "WITH"};

// Words that stand for a value, so that what follows them is an alias or an operator.
constexpr std::string_view kValueWords[] = {
    "NULL", "TRUE", "FALSE", "END", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"};

// Clause is the clause the frame's tokens belong to. Cte is the position within one WITH entry: at
// its name, after the name (an optional column list may follow), in the body after AS, or after
// the body (a comma then starts the next entry). Kind is what opened the frame.
enum class Clause { None, SelectList, From, Other, With, Set, UpdateTarget };
enum class Cte { Name, AfterName, Body, AfterBody };
enum class Kind { Top, Query, Call, Group, JoinGroup, CteColumns, Cast };

struct Frame {
    Kind kind = Kind::Top;
    Clause clause = Clause::None;
    Cte cte = Cte::Name;
    bool cteBody = false;      // this query is the body of a common table expression
    bool tableParen = false;   // opened where a table belongs: an alias may follow its ')'
    bool expectTable = false;  // the next name is a table
    bool afterTable = false;   // the next name (or string) is the table's alias
    bool aliasNext = false;    // after AS: the next name is an alias
    bool castAs = false;       // inside CAST( ... AS: the type follows
    // itemStart is the first token of the current select-list item. setStart is the first token of
    // the current SET assignment, or npos when there is none. limit is the index of LIMIT, and
    // limitComma is the index of the comma in LIMIT a, b.
    std::size_t itemStart = 0;
    std::size_t setStart = npos;
    std::size_t limit = npos;
    std::size_t limitComma = npos;
};

template <std::size_t N>
bool inList(const std::string_view (&list)[N], const std::string& word)
{
    return std::find(std::begin(list), std::end(list), std::string_view(word)) != std::end(list);
}

class Scanner {
public:
    // Every role starts as Keyword. Parentheses, commas, operators and keywords keep it unless a
    // rule below sets another.
    explicit Scanner(const std::vector<SqlToken>& t) : t_(t), n_(t.size()) { s_.roles.assign(n_, Role::Keyword); }

    Scan run()
    {
        // The Top frame stands for the statement outside any parenthesis.
        frames_.emplace_back();
        for (std::size_t i = 0; i < n_ && s_.error.empty(); ++i)
            step(i);
        if (!s_.error.empty())
            return std::move(s_);
        // When the walk ends with more than one frame, a parenthesis was left open. The Top frame
        // is finished only when there is no error, so its last item, assignment and limit are
        // recorded then.
        if (frames_.size() > 1) {
            s_.error = "a parenthesis is not closed";
            return std::move(s_);
        }
        finishFrame(frames_.back(), n_);
        return std::move(s_);
    }

private:
    bool word(std::size_t i, std::string_view w) const
    {
        return i < n_ && t_[i].kind == SqlTokenKind::Word && sameName(t_[i], w);
    }
    bool op(std::size_t i, std::string_view o) const { return i < n_ && isOperator(t_[i], o); }
    bool startsQuery(std::size_t i) const { return word(i, "SELECT") || word(i, "WITH") || word(i, "VALUES"); }
    // Reads roles that were already set, which works because tokens are handled from left to
    // right.
    bool valueBefore(std::size_t i) const { return i > 0 && endsValue(t_[i - 1], s_.roles[i - 1]); }

    void finishItem(Frame& f, std::size_t end)
    {
        // The item covers the range [itemStart, end), after any leading DISTINCT or ALL. For
        // SELECT a b FROM, the item starts at 1 and end is 3, so last is 2. b has the role Expr
        // and a ends a value, so b becomes the ColumnAlias. The check last > a keeps a one-token
        // item from being taken as its own alias.
        std::size_t a = f.itemStart;
        while (a < end && (word(a, "DISTINCT") || word(a, "ALL")))
            ++a;
        if (a >= end)
            return;
        const std::size_t last = end - 1;
        bool alias = s_.roles[last] == Role::ColumnAlias;
        const bool nameLike = s_.roles[last] == Role::Expr || t_[last].kind == SqlTokenKind::String;
        if (!alias && last > a && nameLike && valueBefore(last) && !op(last - 1, ".")) {
            s_.roles[last] = Role::ColumnAlias;  // `expr alias` without AS
            alias = true;
        }
        // Subquery lists still get alias roles, but only the Top frame's items are recorded.
        if (f.kind == Kind::Top)
            s_.items.push_back({a, last, alias});
    }

    void finishSet(Frame& f, std::size_t end)
    {
        if (f.setStart == npos)
            return;
        // The assignment spans [setStart, end). Its column is the first token when that token is a
        // word or a quoted name, and it is left empty otherwise.
        Assignment a{f.setStart, end, {}};
        if (f.setStart < end
            && (t_[f.setStart].kind == SqlTokenKind::Word || t_[f.setStart].kind == SqlTokenKind::Identifier))
            a.column = t_[f.setStart].text;
        s_.assignments.push_back(std::move(a));
        f.setStart = npos;
    }

    void finishFrame(Frame& f, std::size_t end)
    {
        if (f.clause == Clause::SelectList)
            finishItem(f, end);
        if (f.clause == Clause::Set)
            finishSet(f, end);
        // Only a LIMIT with a comma is recorded, and the frame's end closes its range. A plain
        // LIMIT n is never recorded.
        if (f.limitComma != npos)
            s_.limits.push_back({f.limit, f.limitComma, end});
        f.limit = f.limitComma = npos;
    }

    bool tooDeep()
    {
        // The depth counts open parentheses (frames other than Top) plus open CASEs. Going too
        // deep sets the error, and the loop in run stops before the next token.
        if (frames_.size() - 1 + cases_ <= kMaxNesting)
            return false;
        s_.error = "the statement nests parentheses and CASE more than " + std::to_string(kMaxNesting) + " levels deep";
        return true;
    }

    void open(std::size_t i)
    {
        Frame& f = frames_.back();
        Frame nf;
        // The order of these checks decides how the parenthesis is read. A call after a function
        // name comes first, then CAST, then a parenthesis where a table is expected after FROM or
        // JOIN.
        if (i > 0 && s_.roles[i - 1] == Role::Function) {
            nf.kind = Kind::Call;
        } else if (i > 0 && word(i - 1, "CAST")) {
            nf.kind = Kind::Cast;
        } else if (f.expectTable) {
            f.expectTable = false;
            nf.tableParen = true;
            // In a table position, a parenthesis followed by SELECT, WITH or VALUES is a derived
            // table. Any other is a parenthesised join, whose inner frame expects a table at once.
            if (startsQuery(i + 1)) {
                nf.kind = Kind::Query;
            } else {  // a parenthesised join
                nf.kind = Kind::JoinGroup;
                nf.clause = Clause::From;
                nf.expectTable = true;
            }
        } else if (f.clause == Clause::With && f.cte == Cte::AfterName && i > 0 && s_.roles[i - 1] == Role::CteName) {
            // A column list right after a CTE name, as in WITH t(a, b) AS (...).
            nf.kind = Kind::CteColumns;
        } else if (f.clause == Clause::With && f.cte == Cte::Body) {
            nf.kind = Kind::Query;
            nf.cteBody = true;
        } else {
            nf.kind = startsQuery(i + 1) ? Kind::Query : Kind::Group;
        }
        // An opening parenthesis cancels any pending alias in the outer frame. close restores
        // afterTable when the parenthesis stood for a table.
        f.afterTable = f.aliasNext = false;
        frames_.push_back(nf);
        tooDeep();
    }

    void close()
    {
        if (frames_.size() == 1) {
            s_.error = "a parenthesis closes that was not opened";
            return;
        }
        // A copy is taken because the reference would dangle after pop_back. pos_ is the index of
        // the ')', which ends the frame's last item.
        Frame closed = frames_.back();
        finishFrame(closed, pos_);
        frames_.pop_back();
        Frame& o = frames_.back();
        // After a derived table's ')' an alias may follow, as in (SELECT 1) s.
        if (closed.tableParen)
            o.afterTable = true;
        if (closed.kind == Kind::CteColumns)
            o.cte = Cte::AfterName;
        if (closed.cteBody)
            o.cte = Cte::AfterBody;
    }

    void comma(std::size_t i)
    {
        Frame& f = frames_.back();
        f.aliasNext = false;
        if (f.clause == Clause::SelectList) {
            finishItem(f, i);
            f.itemStart = i + 1;
        } else if (f.clause == Clause::From) {
            f.expectTable = true;
            f.afterTable = false;
        } else if (f.clause == Clause::With && f.cte == Cte::AfterBody) {
            f.cte = Cte::Name;
        } else if (f.clause == Clause::Set) {
            finishSet(f, i);
            s_.setCommas.push_back(i);
            f.setStart = i + 1;
        } else if (f.limit != npos && f.limitComma == npos) {
            // Only the first comma after LIMIT is recorded, as the split in LIMIT a, b.
            f.limitComma = i;
        }
    }

    void keyword(std::size_t i, const std::string& w)
    {
        Frame& f = frames_.back();
        // IS DISTINCT FROM and IS NOT DISTINCT FROM are comparisons, so this FROM starts no
        // clause.
        if (w == "FROM" && i > 0 && word(i - 1, "DISTINCT") && i > 1 && (word(i - 2, "IS") || word(i - 2, "NOT")))
            return;  // IS [NOT] DISTINCT FROM
        // Each of these words closes the current select item or SET assignment.
        const bool endsList = w == "FROM" || w == "WHERE" || w == "GROUP" || w == "HAVING" || w == "ORDER"
                              || w == "LIMIT" || w == "UNION" || w == "INTERSECT" || w == "EXCEPT";
        if (endsList && f.clause == Clause::SelectList)
            finishItem(f, i);
        if (endsList && f.clause == Clause::Set)
            finishSet(f, i);
        if (w == "SELECT") {
            f.clause = Clause::SelectList;
            f.itemStart = i + 1;
            f.expectTable = f.afterTable = false;
        } else if (w == "FROM") {
            f.clause = Clause::From;
            f.expectTable = true;
            f.afterTable = false;
        } else if (w == "JOIN") {
            f.expectTable = true;
            f.afterTable = false;
        } else if (endsList) {
            f.clause = Clause::Other;
            f.expectTable = f.afterTable = false;
            if (w == "LIMIT") {
                // A second LIMIT in the same frame records the earlier LIMIT a, b, whose range
                // ends at this LIMIT.
                if (f.limitComma != npos)
                    s_.limits.push_back({f.limit, f.limitComma, i});
                f.limit = i;
                f.limitComma = npos;
            }
        } else if (w == "UPDATE" && i == 0) {
            f.clause = Clause::UpdateTarget;
            f.expectTable = true;
        } else if (w == "SET" && f.clause == Clause::UpdateTarget) {
            f.clause = Clause::Set;
            f.setStart = i + 1;
            f.expectTable = f.afterTable = false;
        } else if (w == "WITH") {
            f.clause = Clause::With;
            f.cte = Cte::Name;
        } else if (w == "AS") {
            // After AS, the next name is an alias in a select list or after a table. After a CTE
            // name, AS begins the body. Inside CAST, AS means a type name follows.
            if (f.clause == Clause::SelectList || f.afterTable)
                f.aliasNext = true;
            else if (f.clause == Clause::With && f.cte == Cte::AfterName)
                f.cte = Cte::Body;
            else if (f.kind == Kind::Cast)
                f.castAs = true;
        } else {
            // Any other keyword ends the chance of a table alias.
            f.afterTable = false;
        }
    }

    void name(std::size_t i)
    {
        Frame& f = frames_.back();
        const SqlToken& k = t_[i];
        const bool nameTok = k.kind == SqlTokenKind::Word || k.kind == SqlTokenKind::Identifier;
        const bool dotAfter = op(i + 1, ".");
        const bool dotBefore = i > 0 && op(i - 1, ".");
        // After AS, a name or a string is a table alias when it follows a table and a column alias
        // otherwise.
        if (f.aliasNext && (nameTok || k.kind == SqlTokenKind::String)) {
            s_.roles[i] = f.afterTable ? Role::TableAlias : Role::ColumnAlias;
            f.aliasNext = f.afterTable = false;
            return;
        }
        f.aliasNext = false;
        if (f.kind == Kind::Cast && f.castAs && k.kind == SqlTokenKind::Word) {
            s_.roles[i] = Role::TypeName;
            return;
        }
        // A name right after a table is its alias without AS, unless a dot follows it.
        if (f.afterTable && (nameTok || k.kind == SqlTokenKind::String) && !dotAfter) {
            s_.roles[i] = Role::TableAlias;
            f.afterTable = false;
            return;
        }
        f.afterTable = false;
        if (!nameTok)
            return;
        if (f.expectTable) {
            // A dot after a table name would make it schema.table.
            if (dotAfter) {
                s_.error = "schema names are not allowed: " + k.text;
                return;
            }
            s_.roles[i] = Role::Table;
            f.expectTable = false;
            f.afterTable = true;
        } else if (f.clause == Clause::With && f.cte == Cte::Name) {
            s_.roles[i] = Role::CteName;
            f.cte = Cte::AfterName;
        } else if (f.kind == Kind::CteColumns) {
            s_.roles[i] = Role::CteColumn;
        } else if (op(i + 1, "(") && !dotBefore) {
            s_.roles[i] = Role::Function;
        } else if (dotAfter) {
            if (dotBefore) {
                // In a.b.c the error names a, the first of the three parts.
                s_.error = "schema names are not allowed: " + t_[i - 2].text;
                return;
            }
            s_.roles[i] = Role::Qualifier;
        } else {
            s_.roles[i] = dotBefore ? Role::Member : Role::Expr;
        }
    }

    void step(std::size_t i)
    {
        pos_ = i;
        const SqlToken& k = t_[i];
        Frame& f = frames_.back();
        if (op(i, "("))
            return open(i);
        if (op(i, ")"))
            return close();
        if (op(i, ","))
            return comma(i);
        const bool dotBefore = i > 0 && op(i - 1, ".");
        const bool castType = f.kind == Kind::Cast && f.castAs;
        // A keyword after a dot (t.end), where an alias is expected, or as a CAST type is handled
        // as a name.
        if (k.kind == SqlTokenKind::Word && !dotBefore && !f.aliasNext && !castType && isKeyword(k)) {
            const std::string w = upper(k.text);
            // The comma operator counts the CASE first and then checks the depth.
            if (w == "CASE" && (++cases_, tooDeep()))
                return;
            // An END with no CASE open leaves the counter at zero.
            if (w == "END" && cases_ > 0)
                --cases_;
            const bool operatorWord = w == "LIKE" || w == "GLOB" || w == "MATCH" || w == "REGEXP";
            // LIKE, GLOB, MATCH or REGEXP followed by "(" and with no value before it is a
            // function call.
            if (operatorWord && op(i + 1, "(") && !valueBefore(i)) {
                s_.roles[i] = Role::Function;  // like(pattern, text)
                return;
            }
            return keyword(i, w);
        }
        // Operators other than "." cancel a pending alias. A "." goes on to name, which clears
        // afterTable and returns.
        if (k.kind == SqlTokenKind::Operator && !op(i, ".")) {
            f.afterTable = f.aliasNext = false;
            return;
        }
        name(i);
    }

    const std::vector<SqlToken>& t_;
    const std::size_t n_;
    std::size_t pos_ = 0;
    std::size_t cases_ = 0;  // CASE ... END open around the token
    std::vector<Frame> frames_;
    Scan s_;
};
}  // namespace

// Only ASCII letters are changed.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return u;
}

bool isKeyword(const SqlToken& t) { return t.kind == SqlTokenKind::Word && inList(kKeywords, upper(t.text)); }

// Tells whether a token can end a value, so that a name after it is an alias. For example, ")"
// ends one but a function name does not.
bool endsValue(const SqlToken& t, Role role)
{
    switch (t.kind) {
    case SqlTokenKind::String:
    case SqlTokenKind::Number:
    case SqlTokenKind::Blob:
    case SqlTokenKind::Parameter: return true;
    case SqlTokenKind::Identifier: return role != Role::Function;
    case SqlTokenKind::Operator: return t.text == ")";
    case SqlTokenKind::Word:
        // A word with the Keyword role ends a value only when it is a value word such as NULL or
        // END. A keyword with another role, such as a member after a dot, ends one unless it is a
        // function.
        if (isKeyword(t) && role == Role::Keyword)
            return inList(kValueWords, upper(t.text));
        return role != Role::Function;
    }
    return false;
}

Scan scanStatement(const std::vector<SqlToken>& tokens) { return Scanner(tokens).run(); }

}  // namespace davu::server::pg
