// The schema carries every table and column that the clients' SQL names: each
// text of server/db/tests/clientsql.h must prepare against a fresh database.
#include "server/db/schema.h"
#include "server/db/tests/clientsql.h"
#include "server/db/tests/memorydb.h"

#include "core/errors.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

namespace {

using davu::test::Db;

Db openMemory()
{
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    return Db(raw);
}

TEST(Schema, CreatingTwiceChangesNothing)
{
    Db db = openMemory();
    davu::server::createSchema(db.get());
    // The second call runs against existing tables and must not throw.
    EXPECT_NO_THROW(davu::server::createSchema(db.get()));
}

TEST(Schema, FileDatabaseRunsInWriteAheadMode)
{
    const std::string path = ::testing::TempDir() + "schema_wal.db";
    // Removes any file a previous run left behind, so the schema is created on a new database.
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    Db db(raw);
    davu::server::createSchema(db.get());
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // journal_mode reports "wal" once write-ahead logging is on for the file.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
}

TEST(Schema, NoDatabaseIsAnError) { EXPECT_THROW(davu::server::createSchema(nullptr), davu::Error); }

using davu::test::ClientSql;
using davu::test::kClientSql;

class ClientSqlPrepares : public ::testing::TestWithParam<ClientSql> {};

TEST_P(ClientSqlPrepares, AgainstTheSchema)
{
    // Built once on the first parameter and shared by every client query after it.
    static Db db = [] {
        Db fresh = openMemory();
        davu::server::createSchema(fresh.get());
        return fresh;
    }();
    sqlite3_stmt* st = nullptr;
    // The text is only prepared, never stepped, so the test checks that each table and column name
    // resolves without needing any rows.
    const int rc = sqlite3_prepare_v2(db.get(), GetParam().sql, -1, &st, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db.get()) << "\n" << GetParam().sql;
    sqlite3_finalize(st);
}

// gtest allows only letters, digits and underscores in parameter names, so each query's name is
// passed through testName.
std::string caseName(const ::testing::TestParamInfo<ClientSql>& info) { return davu::test::testName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(ClientQueries, ClientSqlPrepares, ::testing::ValuesIn(kClientSql), caseName);

}  // namespace
