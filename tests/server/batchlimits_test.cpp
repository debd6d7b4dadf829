// The limits of one UPDATE batch and of a stored amount, each at its edge: the
// largest value allowed beside the first one refused. The numbers are written
// out here rather than read from the server's own constants.
#include "core/errors.h"
#include "server/backend/batch.h"
#include "server/sql/sqlvalues.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace davu;
using namespace davu::server;

namespace {

// Tests the server's limits right at their edges. batchOf builds an Execute batch of identical
// UPDATE statements, each with a chosen number of parameters, and checkBatchLimits must accept it
// or throw ServerError. hashBatchPasswords gets batches of distinct new passwords. bindValue must
// bind a Currency amount into a SQLite statement only within 2^53 units either side of zero. The
// cases pin the batch limits at 1000 statements and at 10000 parameters counted over the whole
// batch.
proto::Execute batchOf(int statements, int paramsEach,
                       const QString& sql = QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = :p0"))
{
    proto::Statement s;
    s.sql = sql;
    for (int i = 0; i < paramsEach; ++i)
        s.params.push_back({QStringLiteral("p%1").arg(i), Value(std::int64_t(i))});
    proto::Execute batch;
    // Every statement in the batch is the same one, repeated the given number of times.
    batch.statements.assign(std::size_t(statements), s);
    return batch;
}

struct SizeCase {
    const char* name;
    int statements;
    int paramsEach;
    bool accepted;
};

class BatchSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BatchSize, IsAcceptedUpToTheLimitAndRefusedBeyond)
{
    const proto::Execute batch = batchOf(GetParam().statements, GetParam().paramsEach);
    if (GetParam().accepted)
        EXPECT_NO_THROW(checkBatchLimits(batch));
    else
        EXPECT_THROW(checkBatchLimits(batch), ServerError);
}

// 73 × 137 is 10001: one parameter over while only 73 statements are sent. Together with 1000 × 10
// and 1 × 10000 being accepted, this shows the parameter limit is on the batch total, not on each
// statement.
INSTANTIATE_TEST_SUITE_P(Limits, BatchSize,
                         ::testing::Values(SizeCase{"ThousandStatements", 1000, 1, true},
                                           SizeCase{"ThousandAndOneStatements", 1001, 1, false},
                                           SizeCase{"TenThousandParametersOverAThousandStatements", 1000, 10, true},
                                           SizeCase{"TenThousandAndOneParameters", 73, 137, false},
                                           SizeCase{"TenThousandParametersInOneStatement", 1, 10000, true},
                                           SizeCase{"TenThousandAndOneParametersInOneStatement", 1, 10001, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PasswordCountCase {
    const char* name;
    int distinct;
    bool accepted;
};

class NewPasswords : public ::testing::TestWithParam<PasswordCountCase> {};

TEST_P(NewPasswords, AtMostFourDistinctOnesAreHashedInOneBatch)
{
    proto::Execute batch;
    // Each statement sets a different password (Pass-0, Pass-1, …) for the same login, so the
    // number of distinct passwords equals the number of statements.
    for (int i = 0; i < GetParam().distinct; ++i)
        batch.statements.push_back(
            {QStringLiteral("UPDATE AR_CORPS SET \"CorpAcctPassword\" = :pw WHERE \"CorpAcctLogin\" = :k1"),
             {{QStringLiteral("pw"), Value(QStringLiteral("Pass-%1").arg(i))},
              {QStringLiteral("k1"), Value(QStringLiteral("HARBORHQ"))}}});
    // With five distinct passwords the whole call throws ServerError.
    if (!GetParam().accepted) {
        EXPECT_THROW(hashBatchPasswords(ShapeContext{}, batch), ServerError);
        return;
    }
    // When accepted, one statement comes back for each one sent, and its first parameter, the
    // password, now holds an argon2id hash string.
    const auto hashed = hashBatchPasswords(ShapeContext{}, batch);
    ASSERT_EQ(hashed.size(), std::size_t(GetParam().distinct));
    for (const BatchStatement& s : hashed)
        EXPECT_TRUE(s.params[0].value.toText().startsWith(QLatin1String("$argon2id$")))
            << s.params[0].value.toText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Limits, NewPasswords,
                         ::testing::Values(PasswordCountCase{"Four", 4, true}, PasswordCountCase{"Five", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AmountCase {
    const char* name;
    std::int64_t units;  // ten-thousandths
    bool stored;
};

class StoredAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(StoredAmount, IsBoundUpToTwoToThe53UnitsEitherSide)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // A bare SELECT ?1 returns the bound value as it is, so stepping it shows what bindValue
    // stored.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1", -1, &st, nullptr), SQLITE_OK);
    const Value amount(Currency::fromUnits(GetParam().units));
    if (GetParam().stored) {
        EXPECT_NO_THROW(bindValue(st, 1, amount));
        // The value is read back as a double of whole currency units. Multiplied by 10000 it must
        // equal the unit count within the few-ULP tolerance of EXPECT_DOUBLE_EQ.
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // 2^53 ten-thousandths is 900,719,925,474.0992.
        EXPECT_DOUBLE_EQ(sqlite3_column_double(st, 0) * 10000, double(GetParam().units));
    } else {
        EXPECT_THROW(bindValue(st, 1, amount), ServerError);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// 9007199254740992 is 2^53. One unit beyond it, in either direction, must be refused.
INSTANTIATE_TEST_SUITE_P(Limits, StoredAmount,
                         ::testing::Values(AmountCase{"TwoToThe53", 9007199254740992, true},
                                           AmountCase{"OneUnitMore", 9007199254740993, false},
                                           AmountCase{"MinusTwoToThe53", -9007199254740992, true},
                                           AmountCase{"OneUnitLess", -9007199254740993, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
