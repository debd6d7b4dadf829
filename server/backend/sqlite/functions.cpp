#include "server/backend/sqlite/functions.h"

#include <array>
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
// originals, with one prepared statement for each.
class Originals {
public:
    ~Originals()
    {
        for (sqlite3_stmt* st : stmts_)
            sqlite3_finalize(st);
        if (db_)
            sqlite3_close_v2(db_);
    }

    sqlite3_stmt* statement(std::size_t i)
    {
        if (!db_ && sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return nullptr;
        }
        if (!stmts_[i])
            sqlite3_prepare_v2(db_, kBounded[i].sql, -1, &stmts_[i], nullptr);
        return stmts_[i];
    }

private:
    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, kBounded.size()> stmts_{};
};

thread_local Originals t_originals;

void boundedCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto i = std::size_t(reinterpret_cast<std::uintptr_t>(sqlite3_user_data(ctx)));
    const std::int64_t work = std::int64_t(sqlite3_value_bytes(argv[0])) * sqlite3_value_bytes(argv[1]);
    if (work > kMaxFunctionWork) {
        const std::string why = std::string("the arguments of ") + kBounded[i].name + "() are too long for one call";
        sqlite3_result_error(ctx, why.c_str(), -1);
        return;
    }
    sqlite3_stmt* st = t_originals.statement(i);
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
}  // namespace

bool installBoundedFunctions(sqlite3* db)
{
    bool ok = true;
    for (std::size_t i = 0; i < kBounded.size(); ++i)
        ok = sqlite3_create_function_v2(db, kBounded[i].name, kBounded[i].args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        reinterpret_cast<void*>(i), boundedCall, nullptr, nullptr, nullptr)
                == SQLITE_OK
            && ok;
    return ok;
}

}  // namespace davu::server
