#include "server/backend/sqlite/functions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace davu::server {

namespace {
struct Bounded {
    const char* name;
    int args;
    const char* sql;  // the built-in function on the private connection
};

constexpr std::array<Bounded, 5> kBounded{{
    {"trim", 2, "SELECT trim(?1, ?2)"},
    {"ltrim", 2, "SELECT ltrim(?1, ?2)"},
    {"rtrim", 2, "SELECT rtrim(?1, ?2)"},
    {"replace", 3, "SELECT replace(?1, ?2, ?3)"},
    {"instr", 2, "SELECT instr(?1, ?2)"},
}};

// The thread's private connection, where the built-in functions are still the
// originals, with one prepared statement for each form called.
class Originals {
public:
    ~Originals()
    {
        for (auto& [sql, st] : stmts_)
            sqlite3_finalize(st);
        if (db_)
            sqlite3_close_v2(db_);
    }

    sqlite3_stmt* statement(const std::string& sql)
    {
        if (!db_
            && sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return nullptr;
        }
        sqlite3_stmt*& st = stmts_[sql];
        if (!st)
            sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        return st;
    }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> stmts_;
};

thread_local Originals t_originals;

// Gives the result of the built-in function that `sql` calls with the arguments.
void callOriginal(sqlite3_context* ctx, const std::string& sql, int argc, sqlite3_value** argv)
{
    sqlite3_stmt* st = t_originals.statement(sql);
    if (!st) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // The result may be no longer than the client's connection allows.
    sqlite3_limit(sqlite3_db_handle(st), SQLITE_LIMIT_LENGTH,
                  sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
    for (int a = 0; a < argc; ++a)
        sqlite3_bind_value(st, a + 1, argv[a]);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (rc == SQLITE_NOMEM)
        sqlite3_result_error_nomem(ctx);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_db_handle(st)), -1);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

void boundedCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto i = std::size_t(reinterpret_cast<std::uintptr_t>(sqlite3_user_data(ctx)));
    const std::int64_t work = std::int64_t(sqlite3_value_bytes(argv[0])) * sqlite3_value_bytes(argv[1]);
    if (work > kMaxFunctionWork) {
        const std::string why = std::string("the arguments of ") + kBounded[i].name + "() are too long for one call";
        sqlite3_result_error(ctx, why.c_str(), -1);
        return;
    }
    callOriginal(ctx, kBounded[i].sql, argc, argv);
}

// True when a width or precision of the format, written out or taken from an
// argument (*), is larger than kMaxFormatWidth. SQLite pads one character at a
// time, so a huge width is one slow step even when the value limit stops it.
bool hugeWidth(int argc, sqlite3_value** argv)
{
    const unsigned char* f = sqlite3_value_text(argv[0]);
    if (!f)
        return false;
    bool star = false;
    const auto number = [&f] {
        std::int64_t n = 0;
        for (; *f >= '0' && *f <= '9'; ++f)
            n = std::min<std::int64_t>(n * 10 + (*f - '0'), kMaxFormatWidth + 1);
        return n;
    };
    // A width or a precision: a number, or * for the next argument.
    const auto hugeField = [&] {
        if (*f != '*')
            return number() > kMaxFormatWidth;
        star = true;
        ++f;
        return false;
    };
    while (*f) {
        if (*f++ != '%')
            continue;
        if (*f == '%') {
            ++f;
            continue;
        }
        while (*f && std::strchr("-+ 0#,!", *f))
            ++f;
        if (hugeField())
            return true;
        if (*f == '.') {
            ++f;
            if (hugeField())
                return true;
        }
    }
    // Which argument a * takes is the format's business; any integer argument
    // that large is refused then.
    for (int a = 1; star && a < argc; ++a)
        if (sqlite3_value_numeric_type(argv[a]) == SQLITE_INTEGER
            && std::abs(sqlite3_value_int64(argv[a])) > kMaxFormatWidth)
            return true;
    return false;
}

void boundedFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const char* name = static_cast<const char*>(sqlite3_user_data(ctx));
    if (argc > 0 && hugeWidth(argc, argv)) {
        const std::string why =
            std::string("a width or precision of ") + name + "() is larger than " + std::to_string(kMaxFormatWidth);
        sqlite3_result_error(ctx, why.c_str(), -1);
        return;
    }
    std::string sql = std::string("SELECT ") + name + "(";
    for (int a = 1; a <= argc; ++a)
        sql += (a > 1 ? ", ?" : "?") + std::to_string(a);
    sql += ")";
    callOriginal(ctx, sql, argc, argv);
}
}  // namespace

bool installBoundedFunctions(sqlite3* db)
{
    bool ok = true;
    for (std::size_t i = 0; i < kBounded.size(); ++i)
        ok = sqlite3_create_function_v2(db, kBounded[i].name, kBounded[i].args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        reinterpret_cast<void*>(i), boundedCall, nullptr, nullptr, nullptr)
                 == SQLITE_OK
             && ok;
    static const char* const kFormats[] = {"printf", "format"};
    for (const char* name : kFormats)
        ok = sqlite3_create_function_v2(db, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, const_cast<char*>(name),
                                        boundedFormat, nullptr, nullptr, nullptr)
                 == SQLITE_OK
             && ok;
    return ok;
}

}  // namespace davu::server
