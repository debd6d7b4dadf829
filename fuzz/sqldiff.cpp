// The server's reading of SQL text against SQLite's own. The same text goes to
// the tokenizer and to sqlite3_prepare_v3 on an in-memory database that holds
// the distributor's schema; when SQLite prepares it without error, the two must
// agree on
//   - where the first statement ends (SQLite's tail against the tokenizer's
//     end of the first statement), and that its tokens are all ones SQLite knows;
//   - the parameters it binds: their count and names, numbered as SQLite numbers
//     ?, ?NNN and named parameters;
//   - the tables it reads: every table SQLite reports reading (SQLITE_READ)
//     is spelled by a token that the shape rules take for a name.
// Any disagreement aborts. Texts SQLite refuses prove nothing either way.
#include "server/sql/sqlrules.h"
#include "server/sql/sqltokens.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace davu::server {
extern const char* const kSchemaSql;
}

using namespace davu::server;

namespace {

sqlite3* g_db = nullptr;
std::set<std::string> g_reads;  // lower-case names of the tables the last prepare read
bool g_schemaChange = false;    // the last prepare creates, drops or alters something

std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Records the tables read. A PRAGMA would take effect while it is prepared (and
// might spoil the database for the inputs after it): it is made a no-op, which
// SQLite still prepares. Attaching another database would leave it attached for
// the next input.
// SQLite reads its schema table on its own, named by no text: at the first
// use of each eponymous virtual table (json_each, pragma_table_info: its rowid)
// and in the code of a statement that changes the schema.
int authorize(void*, int action, const char* a, const char* b, const char*, const char*)
{
    const bool schemaTable = a && (lowered(a) == "sqlite_master" || lowered(a) == "sqlite_temp_master");
    const bool ownRead = schemaTable && (g_schemaChange || (b && lowered(b) == "rowid"));
    const bool createOrDrop = action >= SQLITE_CREATE_INDEX && action <= SQLITE_DROP_VIEW && action != SQLITE_DELETE;
    if (createOrDrop || action == SQLITE_ALTER_TABLE || action == SQLITE_CREATE_VTABLE || action == SQLITE_DROP_VTABLE)
        g_schemaChange = true;
    if (action == SQLITE_READ && a && !ownRead)
        g_reads.insert(lowered(a));
    if (action == SQLITE_PRAGMA)
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

[[noreturn]] void disagree(const std::string& sql, const std::string& what)
{
    std::fprintf(stderr, "tokenizer and SQLite disagree: %s\n  in: %s\n", what.c_str(), sql.c_str());
    std::abort();
}

// The parameters as SQLite numbers them: "?" takes the next number, "?NNN" the
// number NNN (and names it, unless a parameter already named it), a named
// parameter the number of the first of its name or the next one.
std::vector<std::string> expectedParameters(const std::vector<SqlToken>& tokens, std::size_t count)
{
    std::vector<std::string> names;  // index n - 1 holds the name of parameter n; "" none
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < count; ++i) {
        const SqlToken& t = tokens[i];
        if (t.kind != SqlTokenKind::Parameter)
            continue;
        if (t.text == "?") {
            names.emplace_back();
        } else if (t.text[0] == '?') {
            const std::size_t n = std::strtoul(t.text.c_str() + 1, nullptr, 10);
            if (n > names.size())
                names.resize(n);
            if (names[n - 1].empty())
                names[n - 1] = t.text;
        } else if (byName.find(t.text) == byName.end()) {
            names.push_back(t.text);
            byName[t.text] = names.size();
        }
    }
    return names;
}

// The names SQLite reports for its schema tables, as the text may spell them.
bool sameTable(const SqlToken& t, const std::string& read)
{
    if (sameName(t, read))
        return true;
    if (read == "sqlite_master")
        return sameName(t, "sqlite_schema");
    if (read == "sqlite_temp_master")
        return sameName(t, "sqlite_temp_schema");
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (sqlite3_open(":memory:", &g_db) != SQLITE_OK
        || sqlite3_exec(g_db, kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot make the schema: %s\n", sqlite3_errmsg(g_db));
        std::abort();
    }
    sqlite3_set_authorizer(g_db, &authorize, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    g_reads.clear();
    g_schemaChange = false;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(g_db, sql.data(), int(sql.size()), 0, &stmt, &tail);
    if (rc != SQLITE_OK)
        return 0;

    const SqlTokens tokens = tokenizeSql(sql);
    const SqlStatementEnd end = firstStatementEnd(tokens);
    const std::size_t sqliteEnd = std::size_t(tail - sql.data());
    if (end.offset != sqliteEnd)
        disagree(sql, "the first statement ends at " + std::to_string(end.offset) + ", SQLite's at "
                          + std::to_string(sqliteEnd));
    const SqlTokens first = tokenizeSql(std::string_view(sql).substr(0, end.offset));
    if (!first.valid || !first.complete)
        disagree(sql, "a token of the first statement is taken for one SQLite refuses");

    const std::vector<std::string> params = expectedParameters(tokens.tokens, end.tokens);
    const int count = stmt ? sqlite3_bind_parameter_count(stmt) : 0;
    if (std::size_t(count) != params.size())
        disagree(sql, std::to_string(params.size()) + " parameters, SQLite's " + std::to_string(count));
    for (int n = 1; n <= count; ++n) {
        const char* name = sqlite3_bind_parameter_name(stmt, n);
        if (params[std::size_t(n - 1)] != (name ? name : ""))
            disagree(sql, "parameter " + std::to_string(n) + " is \"" + params[std::size_t(n - 1)] + "\", SQLite's \""
                              + (name ? name : "") + "\"");
    }

    const std::vector<bool> names = nameTokens(tokens);
    for (const std::string& read : g_reads) {
        bool named = false;
        for (std::size_t i = 0; i < end.tokens && !named; ++i)
            named = names[i] && sameTable(tokens.tokens[i], read);
        if (!named)
            disagree(sql, "SQLite reads " + read + ", which no name of the text spells");
    }
    sqlite3_finalize(stmt);
    return 0;
}
