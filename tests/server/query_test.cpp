// SELECTs: what may be read before and after sign-on, how columns and values are
// typed, parameters bound by name, password columns that never leave the server,
// and SQL errors that leave the session usable.
#include "tests/server/harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// One server for the whole suite, built before its first test and deleted after its last. Every
// test signs on its own clients against it, so a test that changed data would change what later
// tests read.
class ServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new ZelmarcServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static ZelmarcServer* server_;
};
ZelmarcServer* ServerFixture::server_ = nullptr;

// A statement sent right after hello, and whether it may run without a sign-on.
struct BeforeSignOnCase {
    const char* name;
    QString sql;
    bool allowed;
};

class BeforeSignOn : public ServerFixture, public ::testing::WithParamInterface<BeforeSignOnCase> {};

// Only hello precedes the query. Every refusal must carry exactly the text sign-on required, while
// an allowed query only has to succeed.
TEST_P(BeforeSignOn, OnlyTheSystemMasterMayBeRead)
{
    RawClient client(*server_);
    client.hello();
    const QueryResult r = client.query(GetParam().sql);
    EXPECT_EQ(r.ok, GetParam().allowed) << r.error.toStdString();
    if (!GetParam().allowed) {
        EXPECT_EQ(r.error, QStringLiteral("sign-on required"));
    }
}

// Only reads of SY_Mastr alone pass: a column through an alias, the whole row, and count(*).
// Anything reaching another table by join, subquery or compound is refused. So is anything only
// looking like the master: a common table expression of that name, or a VALUES list. An update,
// the schema table, an endless recursion and a huge randomblob are refused too, the last even
// though it reads the master.
INSTANTIATE_TEST_SUITE_P(
    Queries, BeforeSignOn,
    ::testing::Values(
        BeforeSignOnCase{"SystemMasterByAlias",
                         QStringLiteral("SELECT Comp_Name, T.\"System Locked?\" FROM SY_Mastr T"), true},
        BeforeSignOnCase{"SystemMasterWhole", QStringLiteral("SELECT * FROM SY_Mastr"), true},
        BeforeSignOnCase{"CorporateAccounts", QStringLiteral("SELECT CorpAcctLogin FROM AR_CORPS"), false},
        BeforeSignOnCase{"SystemMasterJoinedToCustomers", QStringLiteral("SELECT Comp_Name FROM SY_Mastr, AR_CUSTS"),
                         false},
        BeforeSignOnCase{"SubqueryOnAnotherTable",
                         QStringLiteral("SELECT Comp_Name FROM SY_Mastr WHERE EXISTS (SELECT 1 FROM SY_USERS)"), false},
        BeforeSignOnCase{"Update", QStringLiteral("UPDATE SY_Mastr SET Comp_Name = 'x'"), false},
        BeforeSignOnCase{"CountOfTheSystemMaster", QStringLiteral("SELECT count(*) FROM SY_Mastr"), true},
        BeforeSignOnCase{
            "RecursionReadingNoTable",
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n"),
            false},
        BeforeSignOnCase{"HugeBlobFromTheSystemMaster", QStringLiteral("SELECT randomblob(900000000) FROM SY_Mastr"),
                         false},
        BeforeSignOnCase{"CommonTableExpressionNamedLikeTheSystemMaster",
                         QStringLiteral("WITH SY_Mastr AS (SELECT 1 AS Comp_Name) SELECT Comp_Name FROM SY_Mastr"),
                         false},
        BeforeSignOnCase{"SelfJoinOfACommonTableExpression",
                         QStringLiteral("WITH SY_Mastr(Comp_Name) AS (SELECT 1 UNION ALL SELECT 2) SELECT count(*) "
                                        "FROM SY_Mastr a, SY_Mastr b, SY_Mastr c"),
                         false},
        BeforeSignOnCase{"CompoundWithTheSystemMaster",
                         QStringLiteral("SELECT Comp_Name FROM SY_Mastr UNION SELECT 'x'"), false},
        BeforeSignOnCase{"ValuesList", QStringLiteral("VALUES (1), (2)"), false},
        BeforeSignOnCase{"SchemaTable", QStringLiteral("SELECT count(*) FROM sqlite_master"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The harness's direct reads: a statement that fails must fail the test, or a
// before/after comparison of two empty answers would pass on a typo.
TEST_F(ServerFixture, ADirectReadThatFailsFailsTheTest)
{
    // EXPECT_NONFATAL_FAILURE needs the misspelled column to raise a nonfatal failure whose
    // message contains scalar(, while a valid statement that finds no row just gives an empty
    // QString.
    EXPECT_NONFATAL_FAILURE(server_->scalar(QStringLiteral("SELECT Comp_Nmae FROM SY_Mastr")), "scalar(");
    EXPECT_EQ(server_->scalar(QStringLiteral("SELECT Comp_Name FROM SY_Mastr WHERE 1 = 0")), QString());
}

// Before sign-on, writes and coded messages are refused too, here a file request, with the same
// text as for queries.
TEST_F(ServerFixture, BeforeSignOnUpdatesAndCodedMessagesAreRefused)
{
    RawClient client(*server_);
    client.hello();
    const Outcome e = client.execute({{QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = 1"), {}}});
    EXPECT_EQ(e.error, QStringLiteral("sign-on required"));
    const Outcome c = client.coded(proto::kGetFile, {Value(QStringLiteral("\\orvex\\invclogo.jpg"))});
    EXPECT_EQ(c.error, QStringLiteral("sign-on required"));
}

// Schema-declared columns keep their declared types through a join. The alias is dropped from the
// name, the 8 of Order # comes back as its size, and 4125000 currency units are 412.5. A NULL Size
// Code stays NULL rather than turning into empty text.
TEST_F(ServerFixture, DeclaredColumnTypesAndValuesFollowTheSchema)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    // The named parameter is bound as Order, without the colon it has in the SQL.
    const QueryResult r = c->query(
        QStringLiteral(
            "SELECT T.\"Order #\", T.\"Date\", T.\"Merch Total\", P.CorpMaxOrderQty, P.\"Size Code\" "
            "FROM OB_ORCTL T JOIN AR_CPROD P ON P.\"Cust Acct\" = T.\"Cust Acct\" WHERE T.\"Order #\" = :Order"),
        {{QStringLiteral("Order"), Value(QStringLiteral("500001"))}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Columns are checked by position, so the order of the SELECT list matters.
    ASSERT_EQ(r.columns.size(), 5u);
    EXPECT_EQ(r.columns[0].name, QStringLiteral("Order #"));
    EXPECT_EQ(r.columns[0].type, FieldType::String);
    EXPECT_EQ(r.columns[0].size, 8);
    EXPECT_EQ(r.columns[1].type, FieldType::Date);
    EXPECT_EQ(r.columns[2].type, FieldType::Currency);
    EXPECT_EQ(r.columns[3].type, FieldType::SmallInt);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], Value(QStringLiteral("500001")));
    EXPECT_EQ(r.rows[0][1], Value(QDate(2026, 11, 30)));
    EXPECT_EQ(r.rows[0][2], Value(Currency::fromUnits(4125000)));
    EXPECT_EQ(r.rows[0][3], Value(std::int64_t(10)));
    EXPECT_TRUE(r.rows[0][4].isNull());
}

// Columns with no declared type take one from their first value: an integer as Integer, a real as
// Float, text as Memo with no size, and a blob as Binary.
TEST_F(ServerFixture, ExpressionColumnsTakeTheTypeOfTheirFirstValue)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    const QueryResult r = c->query(QStringLiteral("SELECT 1 + 1 AS n, 2.5 AS f, 'x' || 'y' AS t, x'00ff' AS b"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const FieldType expected[] = {FieldType::Integer, FieldType::Float, FieldType::Memo, FieldType::Binary};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.columns[i].type, expected[i]) << r.columns[i].name.toStdString();
    EXPECT_EQ(r.rows[0][0], Value(std::int64_t(2)));
    EXPECT_EQ(r.rows[0][3], Value(QByteArray("\x00\xff", 2)));
}

// A one-parameter query, bound under the name P, and the text its result must show.
struct ParamCase {
    const char* name;
    QString sql;
    Value param;
    QString expected;  // the first column of the only row
};

class BoundParameters : public ServerFixture, public ::testing::WithParamInterface<ParamCase> {};

// Compares through toText, so each case states only the text of the first column of the single
// row.
TEST_P(BoundParameters, ArriveAsTheStoredFormsCompare)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    const QueryResult r = c->query(GetParam().sql, {{QStringLiteral("P"), GetParam().param}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toText(), GetParam().expected);
}

// Each case shows a bound value matching data as stored. A quote arrives intact without escaping,
// and a date equals the stored ISO text. 120005000 units match H100's budget of 12000.5, true adds
// like 1, and a NULL matches the NULL Size Code through IS.
INSTANTIATE_TEST_SUITE_P(
    Params, BoundParameters,
    ::testing::Values(ParamCase{"TextWithAQuote", QStringLiteral("SELECT :P"), Value(QStringLiteral("O'Brien")),
                                QStringLiteral("O'Brien")},
                      ParamCase{"DateAsIsoText", QStringLiteral("SELECT \"Order #\" FROM OB_ORCTL WHERE \"Date\" = :P"),
                                Value(QDate(2026, 11, 30)), QStringLiteral("500001")},
                      ParamCase{"CurrencyAsNumber",
                                QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS WHERE CorpCurrentBudget = :P"),
                                Value(Currency::fromUnits(120005000)), QStringLiteral("H100")},
                      ParamCase{"BoolAsOne", QStringLiteral("SELECT :P + 0"), Value(true), QStringLiteral("1")},
                      ParamCase{"NullSizeCodeMatchedByIs",
                                QStringLiteral("SELECT \"Prod Code\" FROM AR_CPROD WHERE \"Size Code\" IS :P"), Value(),
                                QStringLiteral("GLV100")}),
    [](const auto& info) { return std::string(info.param.name); });

// Password columns go out as empty text, whether a corporate session sees its one own row or a
// staff session sees all three. Inside an expression the column reads as NULL, so substr yields
// NULL and a LIKE on the hash prefix counts no rows.
TEST_F(ServerFixture, PasswordColumnsAreSentAsEmptyTextAndReadAsNullInExpressions)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    const QueryResult own = c->query(QStringLiteral("SELECT CorpAcctLogin, CorpAcctPassword FROM AR_CORPS ORDER BY 1"));
    ASSERT_TRUE(own.ok) << own.error.toStdString();
    ASSERT_EQ(own.rows.size(), 1u);
    EXPECT_EQ(own.rows[0][1], Value(QString()));
    auto staff = signedOn(*server_, kStaffLogin, kStaffPassword, QStringLiteral("zsql"));
    const QueryResult all =
        staff->query(QStringLiteral("SELECT CorpAcctLogin, CorpAcctPassword FROM AR_CORPS ORDER BY 1"));
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    ASSERT_EQ(all.rows.size(), 3u);
    for (const auto& row : all.rows)
        EXPECT_EQ(row[1], Value(QString()));
    const QueryResult expr = staff->query(QStringLiteral("SELECT substr(UserPassword, 1, 9) AS head FROM SY_USERS"));
    ASSERT_TRUE(expr.ok);
    EXPECT_TRUE(expr.rows[0][0].isNull());
    const QueryResult probe =
        c->query(QStringLiteral("SELECT count(*) FROM AR_CORPS WHERE CorpAcctPassword LIKE '$argon2id$%'"));
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.rows[0][0], Value(std::int64_t(0)));
}

// The query to refuse and a fragment its error must show, checked through saysRefused.
struct RefusedQueryCase {
    const char* name;
    QString sql;
    QString error;  // part of the error text
};

class RefusedQueries : public ServerFixture, public ::testing::WithParamInterface<RefusedQueryCase> {};

// After the refusal, the same session must still answer a plain read with the company name from
// SY_Mastr.
TEST_P(RefusedQueries, AnswerWithAnErrorAndTheSessionGoesOn)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    const QueryResult r = c->query(GetParam().sql);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(saysRefused(r.error, GetParam().error)) << r.error.toStdString();
    const QueryResult after = c->query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr"));
    ASSERT_TRUE(after.ok) << after.error.toStdString();
    EXPECT_EQ(after.rows[0][0], Value(QStringLiteral("Kestrel Supply")));
}

INSTANTIATE_TEST_SUITE_P(
    Sql, RefusedQueries,
    ::testing::Values(RefusedQueryCase{"UnknownTable", QStringLiteral("SELECT * FROM nosuch"),
                                       QStringLiteral("no such table: nosuch")},
                      RefusedQueryCase{"SyntaxError", QStringLiteral("SELEC 1"), QStringLiteral("syntax error")},
                      RefusedQueryCase{"TwoStatements", QStringLiteral("SELECT 1; SELECT 2"),
                                       QStringLiteral("only one SQL statement")},
                      RefusedQueryCase{"SelectThenDelete", QStringLiteral("SELECT 1; DELETE FROM AR_CUSTS"),
                                       QStringLiteral("only one SQL statement")},
                      RefusedQueryCase{"NoStatement", QStringLiteral("  -- nothing"), QStringLiteral("no statement")},
                      RefusedQueryCase{"UpdateAsAQuery", QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = 0"),
                                       QStringLiteral("only SELECT")},
                      RefusedQueryCase{"Pragma", QStringLiteral("PRAGMA table_info(AR_CORPS)"),
                                       QStringLiteral("PRAGMA is not allowed")},
                      RefusedQueryCase{"BeginTransaction", QStringLiteral("BEGIN"),
                                       QStringLiteral("transaction control")}),
    [](const auto& info) { return std::string(info.param.name); });

// Text after the semicolon that is only a comment and a newline counts as nothing, unlike the
// two-statement cases above.
TEST_F(ServerFixture, ACommentAfterTheStatementIsNotASecondStatement)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    EXPECT_TRUE(c->query(QStringLiteral("SELECT 1; -- done\n")).ok);
}

// 25000 rows at no more than 1000 per chunk need at least 25 chunks; the last label, row 00025000,
// shows every row arrived in order.
TEST_F(ServerFixture, LargeResultsArriveInBoundedChunks)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    const QueryResult r =
        c->query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
                                "SELECT i, printf('row %08d', i) AS label FROM n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 25000u);
    EXPECT_GE(r.chunks, 25);
    EXPECT_LE(r.largestChunk, 1000u);
    EXPECT_EQ(r.rows.back()[1], Value(QStringLiteral("row 00025000")));
}

// With no row to take a type from, the columns still come back, and CorpMaxOrderTotal keeps its
// declared Currency type.
TEST_F(ServerFixture, AnEmptyResultStillDeclaresItsColumns)
{
    auto c = signedOn(*server_, kHarborLogin, kHarborPassword);
    const QueryResult r = c->query(QStringLiteral("SELECT \"Cust Acct\", CorpMaxOrderTotal FROM AR_CUSTS WHERE 1 = 0"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.rows.empty());
    ASSERT_EQ(r.columns.size(), 2u);
    EXPECT_EQ(r.columns[1].type, FieldType::Currency);
}

}  // namespace
