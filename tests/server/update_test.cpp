// UPDATE batches: one transaction, all or nothing; only the columns the
// client's dialogs edit; corporate sessions confined to their own account;
// passwords hashed on the way in; everything but UPDATE refused.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {


// Two status columns come from :p1 and :p2, keyed by the order number :k1; kReleaseGreenOrder uses
// it with order 500002.
const QString kReleaseOrder =
    QStringLiteral("UPDATE OB_ORCTL SET \"Status Code\" = :p1, \"Status\" = :p2 WHERE \"Order #\" = :k1");

TEST(UpdateBatch, ChangesEveryRowAndCountsThem)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->execute({
        stmt(kSetLocationBudget, {p("p1", Value(Currency::fromWhole(15000))), p("k1", Value(QStringLiteral("H100")))}),
        stmt(kReleaseOrder, {p("p1", Value(QStringLiteral("N"))), p("p2", Value(QStringLiteral("New Order"))),
                             p("k1", Value(QStringLiteral("500001")))}),
    });
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // One count per statement, in batch order: the budget change and the release each touched one
    // row.
    EXPECT_EQ(o.changed, (std::vector<std::int64_t>{1, 1}));
    // Currency::fromWhole(15000) is read back from SQLite as the text "15000".
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("15000"));
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = '500001'")),
              QStringLiteral("New Order"));
}

// second follows a budget change that would succeed on its own. requireRows is passed on to
// execute, and error is the text saysRefused looks for in the refusal.
struct AllOrNothingCase {
    const char* name;
    proto::Statement second;
    bool requireRows;
    QString error;
};

class AllOrNothing : public ::testing::TestWithParam<AllOrNothingCase> {};

TEST_P(AllOrNothing, AFailingStatementRollsBackTheWholeBatch)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // The first statement sets H100's budget to 1; the second fails, so the check below expects
    // the budget to read 12000.5 again.
    const Outcome o = c->execute(
        {
            stmt(kSetLocationBudget, {p("p1", Value(Currency::fromWhole(1))), p("k1", Value(QStringLiteral("H100")))}),
            GetParam().second,
        },
        GetParam().requireRows);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(saysRefused(o.error, GetParam().error)) << o.error.toStdString();
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));
    // The session goes on.
    EXPECT_TRUE(c->query(QStringLiteral("SELECT 1")).ok);
}

// Only RecordGone passes requireRows true: key H999 matches no row, so the zero count becomes the
// failure. Every other case fails on the statement itself: an SQL error, a column outside the
// editable set, a statement kind other than UPDATE, RETURNING, or two statements in one text.
INSTANTIATE_TEST_SUITE_P(
    Batches, AllOrNothing,
    ::testing::Values(
        AllOrNothingCase{
            "RecordGone",
            stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(5))), p("k1", Value(QStringLiteral("H999")))}), true,
            QStringLiteral("no row changed: UPDATE AR_CUSTS")},
        AllOrNothingCase{"SqlError", stmt(QStringLiteral("UPDATE AR_CUSTS SET NoSuchColumn = 1")), false,
                         QStringLiteral("no such column")},
        AllOrNothingCase{
            "ColumnNoDialogEdits",
            stmt(QStringLiteral("UPDATE AR_CUSTS SET \"Customer Name\" = 'x' WHERE \"Cust Acct\" = 'H100'")), false,
            QStringLiteral("column \"Customer Name\" of table AR_CUSTS may not be changed")},
        AllOrNothingCase{"Insert", stmt(QStringLiteral("INSERT INTO AR_CUSTS (\"Cust Acct\") VALUES ('Z1')")), false,
                         QStringLiteral("INSERT is not allowed")},
        AllOrNothingCase{"Delete", stmt(QStringLiteral("DELETE FROM OB_ORCTL")), false,
                         QStringLiteral("DELETE is not allowed")},
        AllOrNothingCase{"Pragma", stmt(QStringLiteral("PRAGMA journal_mode = DELETE")), false,
                         QStringLiteral("PRAGMA is not allowed")},
        AllOrNothingCase{"Attach", stmt(QStringLiteral("ATTACH DATABASE 'other.db' AS other")), false,
                         QStringLiteral("ATTACH and DETACH are not allowed")},
        AllOrNothingCase{"CreateTable", stmt(QStringLiteral("CREATE TABLE t (a)")), false,
                         QStringLiteral("not allowed")},
        AllOrNothingCase{"DropTable", stmt(QStringLiteral("DROP TABLE AR_CUSTS")), false,
                         QStringLiteral("not allowed")},
        AllOrNothingCase{"Commit", stmt(QStringLiteral("COMMIT")), false, QStringLiteral("transaction control")},
        AllOrNothingCase{"SelectInABatch", stmt(QStringLiteral("SELECT 1")), false, QStringLiteral("only UPDATE")},
        AllOrNothingCase{
            "UpdateReturningRows",
            stmt(QStringLiteral(
                "UPDATE AR_CUSTS SET CorpLastBudget = 1 WHERE \"Cust Acct\" = 'H100' RETURNING \"Cust Acct\"")),
            false, QStringLiteral("may not return rows")},
        AllOrNothingCase{"TwoStatementsInOne",
                         stmt(QStringLiteral("UPDATE AR_CUSTS SET CorpLastBudget = 1 WHERE 0; DELETE FROM AR_CUSTS")),
                         false, QStringLiteral("only one SQL statement")}),
    [](const auto& info) { return std::string(info.param.name); });

// login, password and app are used for sign-on; allowed says whether the one statement must
// succeed.
struct ConfinementCase {
    const char* name;
    QString login, password, app;
    proto::Statement statement;
    bool allowed;
};

class Confinement : public ::testing::TestWithParam<ConfinementCase> {};

TEST_P(Confinement, CorporateSessionsChangeOnlyTheirOwnRows)
{
    const ConfinementCase& c = GetParam();
    ZelmarcServer server;
    auto client = signedOn(server, c.login, c.password, c.app);
    const Outcome o = client->execute({c.statement});
    EXPECT_EQ(o.ok, c.allowed) << o.error.toStdString();
    // Rows of other accounts (or departments) do not exist for the session.
    if (!c.allowed) {
        // Only the prefix is checked, since the message goes on to name the statement.
        EXPECT_TRUE(o.error.startsWith(QStringLiteral("no row changed"))) << o.error.toStdString();
    }
}

const proto::Statement kReleaseGreenOrder =
    stmt(kReleaseOrder, {p("p1", Value(QStringLiteral("N"))), p("p2", Value(QStringLiteral("New Order"))),
                         p("k1", Value(QStringLiteral("500002")))});

// The Harbor login may change location H100 but not H200 (same account, another department) or
// G100. The Green login, an all-departments login, may release order 500002. The staff login under
// app "zsql" may release it too.
INSTANTIATE_TEST_SUITE_P(
    Accounts, Confinement,
    ::testing::Values(
        ConfinementCase{
            "OwnLocationInOwnDepartment", kHarborLogin, kHarborPassword, kCorpApp,
            stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(1))), p("k1", Value(QStringLiteral("H100")))}), true},
        ConfinementCase{
            "OwnAccountButAnotherDepartment", kHarborLogin, kHarborPassword, kCorpApp,
            stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(1))), p("k1", Value(QStringLiteral("H200")))}), false},
        ConfinementCase{
            "LocationOfAnotherAccount", kHarborLogin, kHarborPassword, kCorpApp,
            stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(1))), p("k1", Value(QStringLiteral("G100")))}), false},
        ConfinementCase{"OrderOfAnotherAccount", kHarborLogin, kHarborPassword, kCorpApp, kReleaseGreenOrder, false},
        ConfinementCase{"OwnOrderOfAnAllDepartmentsLogin", kGreenLogin, kGreenPassword, kCorpApp, kReleaseGreenOrder,
                        true},
        ConfinementCase{
            "ProductOfAnotherAccount", kHarborLogin, kHarborPassword, kCorpApp,
            stmt(QStringLiteral("UPDATE AR_CPROD SET \"CorpMaxOrderQty\" = 1 WHERE \"Cust Acct\" = 'G100'")), false},
        ConfinementCase{
            "RecordOfAnotherLogin", kHarborLogin, kHarborPassword, kCorpApp,
            stmt(QStringLiteral("UPDATE AR_CORPS SET \"CACurrentBudget\" = 1 WHERE \"CorpAcctLogin\" = 'GREENVAL'")),
            false},
        ConfinementCase{"StaffMayChangeAnyAccount", kStaffLogin, kStaffPassword, QStringLiteral("zsql"),
                        kReleaseGreenOrder, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Password and budget are set in one statement, so a test can check that the rest of the row
// changes when the password does not.
const QString kSetPassword = QStringLiteral(
    "UPDATE AR_CORPS SET \"CorpAcctPassword\" = :p1, \"CACurrentBudget\" = :p2 WHERE \"CorpAcctLogin\" = :k1");

TEST(Passwords, ANewPasswordIsStoredHashedAndSignsOnInEitherCase)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // The password is set as "SEAGULL" and signed on below as "seagull"; a fresh RawClient does
    // hello then signOn.
    const Outcome o = c->execute({stmt(kSetPassword, {p("p1", Value(QStringLiteral("SEAGULL"))),
                                                      p("p2", Value(std::int64_t(1))), p("k1", Value(kHarborLogin))})});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    const QString stored =
        server.scalar(QStringLiteral("SELECT CorpAcctPassword FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'"));
    // The stored text must have the argon2id prefix and must not contain the plain password.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("SEAGULL")));
    RawClient again(server);
    again.hello();
    EXPECT_TRUE(again.signOn(kHarborLogin, QStringLiteral("seagull")).ok);
}

TEST(Passwords, AnEmptyNewPasswordLeavesTheStoredOneButChangesTheRest)
{
    ZelmarcServer server;
    const QString before =
        server.scalar(QStringLiteral("SELECT CorpAcctPassword FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'"));
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->execute({stmt(
        kSetPassword, {p("p1", Value(QString())), p("p2", Value(std::int64_t(777))), p("k1", Value(kHarborLogin))})});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.changed, std::vector<std::int64_t>{1});
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpAcctPassword FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'")),
              before);
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CACurrentBudget FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'")),
              QStringLiteral("777"));
}

TEST(Passwords, APasswordWrittenAsALiteralIsRefused)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // The password column given as an SQL literal instead of a parameter is refused as a whole
    // statement.
    const Outcome o = c->execute(
        {stmt(QStringLiteral("UPDATE AR_CORPS SET CorpAcctPassword = 'PLAIN' WHERE CorpAcctLogin = 'HARBORHQ'"))});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("only be set from a parameter"))) << o.error.toStdString();
}

}  // namespace
