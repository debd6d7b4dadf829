#include "server/backend/postgres/pgrefusal.h"

#include "server/backend/postgres/pgscan.h"

#include <algorithm>
#include <iterator>

namespace davu::server::pg {

namespace {
// Words that make another statement, change the session or reach beyond a
// plain read in PostgreSQL (SELECT ... INTO creates a table, FOR UPDATE locks,
// data-changing common table expressions), or that SQLite has and this
// translation does not.
constexpr std::string_view kRefusedWords[] = {
    "ALTER",   "ANALYZE",     "ATTACH",   "BEGIN",    "CALL",      "COLLATE", "COMMIT",   "COPY",
    "CREATE",  "DEALLOCATE",  "DELETE",   "DETACH",   "DISCARD",   "DO",      "DROP",     "EXECUTE",
    "EXPLAIN", "FETCH",       "FILTER",   "FOR",      "GRANT",     "INDEXED", "INSERT",   "INTO",
    "LATERAL", "LISTEN",      "LOCK",     "MERGE",    "NOTIFY",    "ONLY",    "OVER",     "PRAGMA",
    "PREPARE", "REINDEX",     "RELEASE",  "RESET",    "RETURNING", "REVOKE",  "ROLLBACK", "SAVEPOINT",
    "SHOW",    "TABLESAMPLE", "TRUNCATE", "UNLISTEN", "VACUUM",    "WINDOW"};

// PostgreSQL keeps every step of a row's expressions until the row is done and
// does not look for a cancel inside one row: a long run of || on a long value
// grows with the square of the run, out of the server's reach. The client's
// statements join a handful of texts.
constexpr std::size_t kMaxConcatenations = 100;
}  // namespace

std::string refusedStatement(std::string_view sql, const SqlTokens& tokens, std::size_t& count)
{
    const auto& t = tokens.tokens;
    if (sql.find('\0') != std::string_view::npos)
        return "the SQL text holds a NUL character";
    if (!tokens.complete)
        return "the SQL text ends inside a quoted string or name";
    count = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!isOperator(t[i], ";"))
            continue;
        for (std::size_t j = i + 1; j < t.size(); ++j)
            if (!isOperator(t[j], ";"))
                return "only one statement may be sent at a time";
        count = i;
        break;
    }
    if (count == 0)
        return "the SQL text holds no statement";
    const bool select = isName(t[0], "SELECT") || isName(t[0], "WITH");
    if (t[0].kind != SqlTokenKind::Word || !(select || sameName(t[0], "UPDATE")))
        return "only SELECT and UPDATE statements are accepted: " + t[0].text;
    std::size_t concatenations = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (isOperator(t[i], "||") && ++concatenations > kMaxConcatenations)
            return "a statement may join texts with || at most " + std::to_string(kMaxConcatenations) + " times";
        if (t[i].kind != SqlTokenKind::Word || (i > 0 && isOperator(t[i - 1], ".")))
            continue;
        const std::string w = upper(t[i].text);
        if (std::find(std::begin(kRefusedWords), std::end(kRefusedWords), w) != std::end(kRefusedWords)
            || (i > 0 && w == "UPDATE"))
            return w + " is not allowed";
    }
    return {};
}

}  // namespace davu::server::pg
