// What one session can cost the server and which exact rules bind its writes:
// statement deadlines for every kind of session and inside batches, rows that
// could never fit in a frame, batch sizes and password hashing, the form in
// which a password may be set, planted password hashes, the order release of
// corporate logins, the system lock and currency values beyond what is stored.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace davu;
using namespace davu::testing;

namespace {


// A recursion with no stop condition; it ends only when the server's statement deadline cuts it
// off.
const QString kEndless =
    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n");
// The order status update used by the release cases, binding the code as p1, the status text as p2
// and the order number as k1.
const QString kSetStatus =
    QStringLiteral("UPDATE OB_ORCTL SET \"Status Code\" = :p1, \"Status\" = :p2 WHERE \"Order #\" = :k1");
// The stored hash of HARBORHQ, read by the harness directly rather than through a session, to show
// that a refused change left it as it was.
const QString kHarborHash = QStringLiteral("SELECT CorpAcctPassword FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'");

// A staff session signed on under the zsql application.
std::unique_ptr<RawClient> staff(const ZelmarcServer& s)
{
    return signedOn(s, kStaffLogin, kStaffPassword, QStringLiteral("zsql"));
}

// Unlike the shared fixture in the query tests, each test here builds its own server, so its
// options and writes stay within it. With a one-second deadline, the endless query is stopped with
// the ran longer than message for both a corporate and a staff session. Each session must still
// answer a plain read afterwards.
TEST(StatementDeadline, StopsAnEndlessQueryOfEveryKindOfSessionAndTheSessionGoesOn)
{
    ZelmarcServer server({{QStringLiteral("--statement-timeout"), QStringLiteral("1")}});
    std::unique_ptr<RawClient> clients[] = {signedOn(server, kHarborLogin, kHarborPassword), staff(server)};
    for (auto& c : clients) {
        const QueryResult r = c->query(kEndless);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("ran longer than 1 seconds"))) << r.error.toStdString();
        const QueryResult after = c->query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr"));
        ASSERT_TRUE(after.ok) << after.error.toStdString();
    }
}

// A batch whose one UPDATE computes an endless subquery is stopped by the deadline. Another
// account's batch then succeeds, so the database was not left held. H100 keeps CorpLastBudget
// 11000, so the stopped statement changed nothing.
TEST(StatementDeadline, StopsASlowBatchAndFreesTheDatabaseForOthers)
{
    ZelmarcServer server({{QStringLiteral("--statement-timeout"), QStringLiteral("1")}});
    auto harbor = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome slow = harbor->execute({stmt(QStringLiteral(
        "UPDATE AR_CUSTS SET CorpLastBudget = (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
        "SELECT count(*) FROM n) WHERE \"Cust Acct\" = 'H100'"))});
    EXPECT_FALSE(slow.ok);
    EXPECT_TRUE(slow.error.contains(QStringLiteral("ran longer than 1 seconds"))) << slow.error.toStdString();
    auto green = signedOn(server, kGreenLogin, kGreenPassword);
    const Outcome other = green->execute(
        {stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(5))), p("k1", Value(QStringLiteral("G100")))})});
    EXPECT_TRUE(other.ok) << other.error.toStdString();
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpLastBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("11000"));
}

// With frames of 100000 bytes, one row of two 60000-character texts, 120000 bytes or more, cannot
// be sent, and the whole query is refused.
TEST(RowSize, ARowThatCannotFitInAFrameIsRefusedAndSmallerRowsAreChunkedWithinIt)
{
    ZelmarcServer server({{QStringLiteral("--max-frame"), QStringLiteral("100000")}});
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // Long texts written the same way on both engines: zero padding, then replace.
    const QueryResult wide = c->query(QStringLiteral(
        "SELECT replace(printf('%060000d', 0), '0', 'x') AS a, replace(printf('%060000d', 0), '0', 'y') AS b"));
    EXPECT_FALSE(wide.ok);
    EXPECT_TRUE(wide.error.contains(QStringLiteral("larger than the largest frame"))) << wide.error.toStdString();
    const QueryResult many =
        c->query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) SELECT "
                                "replace(printf('%040000d', 0), '0', 'x') FROM n"));
    ASSERT_TRUE(many.ok) << many.error.toStdString();
    EXPECT_EQ(many.rows.size(), 10u);
    EXPECT_LE(many.largestChunk, 2u);  // two rows of 40,000 bytes fill a 100,000-byte frame
}

// 1001 copies of one budget update, one over the limit of 1000. The refusal comes before any of
// them runs, so H100's budget is still 12000.5.
TEST(BatchLimits, TooManyStatementsAreRefusedBeforeAnythingRuns)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    std::vector<proto::Statement> batch(
        1001, stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(7))), p("k1", Value(QStringLiteral("H100")))}));
    const Outcome o = c->execute(batch);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("at most 1000 statements"))) << o.error.toStdString();
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));
}

// Sets a corporate password from the bound parameter pw, the one form that the PasswordForms cases
// do not refuse.
const QString kSetOwnPassword =
    QStringLiteral("UPDATE AR_CORPS SET \"CorpAcctPassword\" = :pw WHERE \"CorpAcctLogin\" = :k1");

// Forty statements setting the same new password pass, and a new session signs on with it. Five
// distinct new passwords in one batch are refused as a whole.
TEST(BatchLimits, OneHashPerDistinctNewPasswordAndOnlyAFewOfThem)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    std::vector<proto::Statement> same;
    for (int i = 0; i < 40; ++i)
        same.push_back(stmt(kSetOwnPassword, {p("pw", Value(QStringLiteral("HERON"))), p("k1", Value(kHarborLogin))}));
    const Outcome ok = c->execute(same);
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    RawClient again(server);
    again.hello();
    EXPECT_TRUE(again.signOn(kHarborLogin, QStringLiteral("HERON")).ok);

    // Taken after the first batch, so it is the hash of HERON that must survive the refused batch.
    const QString before = server.scalar(kHarborHash);
    std::vector<proto::Statement> distinct;
    for (int i = 0; i < 5; ++i)
        distinct.push_back(
            stmt(kSetOwnPassword, {p("pw", Value(QStringLiteral("PW%1").arg(i))), p("k1", Value(kHarborLogin))}));
    const Outcome refused = c->execute(distinct);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("too many new passwords"))) << refused.error.toStdString();
    EXPECT_EQ(server.scalar(kHarborHash), before);
}

struct PasswordFormCase {
    const char* name;
    QString sql;
};

class PasswordForms : public ::testing::TestWithParam<PasswordFormCase> {};

// Every form binds p and k1 like the accepted form, yet is refused with only be set from a
// parameter, and the stored hash of HARBORHQ stays as it was.
TEST_P(PasswordForms, OnlyOneBoundParameterMaySetAPassword)
{
    ZelmarcServer server;
    const QString before = server.scalar(kHarborHash);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o =
        c->execute({stmt(GetParam().sql, {p("p", Value(QStringLiteral("SECRET"))), p("k1", Value(kHarborLogin))})});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("only be set from a parameter"))) << o.error.toStdString();
    EXPECT_EQ(server.scalar(kHarborHash), before);
}

// The check must read the real assignment. Text that looks right inside a comment or a string
// literal does not count. Neither does a parameter inside an expression, a row-value assignment,
// or a positional question mark.
INSTANTIATE_TEST_SUITE_P(
    Sql, PasswordForms,
    ::testing::Values(
        PasswordFormCase{"LiteralBesideACommentThatLooksRight",
                         QStringLiteral("UPDATE AR_CORPS SET /* CorpAcctPassword = :p */ CorpAcctPassword = "
                                        "'plain-text' WHERE CorpAcctLogin = :k1")},
        PasswordFormCase{"LiteralWithTheRightFormInAString",
                         QStringLiteral("UPDATE AR_CORPS SET CorpAcctPassword = 'plain-text' WHERE CorpAcctLogin = :k1 "
                                        "AND 'CorpAcctPassword = :p' <> ''")},
        PasswordFormCase{"ParameterInsideAnExpression",
                         QStringLiteral("UPDATE AR_CORPS SET CorpAcctPassword = :p || 'x' WHERE CorpAcctLogin = :k1")},
        PasswordFormCase{
            "RowValueAssignment",
            QStringLiteral(
                "UPDATE AR_CORPS SET (CACurrentBudget, CorpAcctPassword) = (1, :p) WHERE CorpAcctLogin = :k1")},
        PasswordFormCase{"PositionalParameter",
                         QStringLiteral("UPDATE AR_CORPS SET CorpAcctPassword = ? WHERE CorpAcctLogin = :k1")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredHashes, AHashWithOtherCostsThanTheServersIsRefusedEvenWithTheRightPassword)
{
    ZelmarcServer server;
    // Argon2id of "Tide-42" with 8 MiB and three passes: not the server's own costs.
    server.exec(QStringLiteral(
        "UPDATE AR_CORPS SET CorpAcctPassword = "
        "'$argon2id$v=19$m=8192,t=3,p=1$dV9AuAH+Wzsdf5/s4H2nYg$3yVHNl79xWAhnoT9BrbP8izE7nj9WrU6LC3I6eAeYyI' "
        "WHERE CorpAcctLogin = 'HARBORHQ'"));
    RawClient c(server);
    c.hello();
    EXPECT_FALSE(c.signOn(kHarborLogin, kHarborPassword).ok);
}

// An order, the status code and text to set on it, and a fragment of the expected refusal.
struct OrderCase {
    const char* name;
    const char* order;
    const char* code;
    const char* status;
    QString error;  // empty: allowed
};

class CorporateOrders : public ::testing::TestWithParam<OrderCase> {};

// A fresh server for each case, so every case starts from the same statuses. On success the new
// status text is stored; after a refusal the status read before must still be there.
TEST_P(CorporateOrders, MayOnlyReleaseUnlockedHeldOrdersOfTheirOwn)
{
    const OrderCase& c = GetParam();
    ZelmarcServer server;
    const QString statusSql =
        QStringLiteral("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = '%1'").arg(QLatin1String(c.order));
    const QString before = server.scalar(statusSql);
    auto client = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = client->execute(
        {stmt(kSetStatus, {p("p1", Value(QString::fromLatin1(c.code))), p("p2", Value(QString::fromLatin1(c.status))),
                           p("k1", Value(QString::fromLatin1(c.order)))})});
    if (c.error.isEmpty()) {
        ASSERT_TRUE(o.ok) << o.error.toStdString();
        EXPECT_EQ(server.scalar(statusSql), QString::fromLatin1(c.status));
    } else {
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(saysRefused(o.error, c.error)) << o.error.toStdString();
        EXPECT_EQ(server.scalar(statusSql), before);
    }
}

// Only 500001, held and unlocked, may be released, with N and New Order. A locked order, any other
// status and a return to hold are refused as releases. Orders of another department or account are
// not matched at all, so they fail with no row changed, even with a status that would otherwise be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Orders, CorporateOrders,
    ::testing::Values(
        OrderCase{"ReleaseOfAHeldUnlockedOrder", "500001", "N", "New Order", {}},
        OrderCase{"ReleaseOfALockedOrder", "500003", "N", "New Order", QStringLiteral("may only release")},
        OrderCase{"AnyOtherStatus", "500001", "X", "Shipped!!", QStringLiteral("may only release")},
        OrderCase{"BackToHold", "500001", "H", "Davu Hold", QStringLiteral("may only release")},
        OrderCase{"OrderOfAnotherDepartment", "500004", "N", "New Order", QStringLiteral("no row changed")},
        OrderCase{"OrderOfAnotherAccount", "500002", "X", "Shipped!!", QStringLiteral("no row changed")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemLock, LeavesSessionsNothingButTheSystemMasterExceptForStaffAdministrators)
{
    ZelmarcServer server;
    auto early = signedOn(server, kHarborLogin, kHarborPassword);
    // The lock is set directly after one session has already signed on; that session is checked
    // after the loop.
    server.exec(QStringLiteral("UPDATE SY_Mastr SET \"System Locked?\" = 'Y'"));
    const proto::Statement budget =
        stmt(kSetLocationBudget, {p("p1", Value(std::int64_t(9))), p("k1", Value(QStringLiteral("H100")))});
    const QString locked = QStringLiteral("The Database Server is not currently available.");

    // The sign-on is answered, so that the client can say why it stops, but the
    // session reads the system master and nothing else, and changes nothing.
    for (const QString& app : {kCorpApp, QStringLiteral("zsql")}) {
        RawClient c(server);
        c.hello(app);
        // Staff sign on with their own login under zsql, corporate users with the harbor login
        // under kCorpApp.
        const proto::Verdict v =
            app == kCorpApp ? c.signOn(kHarborLogin, kHarborPassword) : c.signOn(kStaffLogin, kStaffPassword);
        // The sign-on itself succeeds and carries the locked text as its message; only SY_Mastr
        // stays readable, and other reads and writes get that same text.
        ASSERT_TRUE(v.ok) << v.message.toStdString();
        EXPECT_EQ(v.message, locked);
        EXPECT_TRUE(c.query(QStringLiteral("SELECT T.\"System Locked?\" FROM SY_Mastr T")).ok);
        const QueryResult r = c.query(QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, locked);
        const Outcome o = c.execute({budget});
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, locked);
    }

    // The session signed on before the lock gets the same refusal for its writes.
    const Outcome o = early->execute({budget});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, locked);

    // Once ADMIN is marked as supervisor directly in SY_USERS, a new staff session reads customers
    // and runs the update despite the lock.
    server.exec(QStringLiteral("UPDATE SY_USERS SET \"Supervisor?\" = 'Y' WHERE \"User Name\" = 'ADMIN'"));
    auto admin = staff(server);
    EXPECT_TRUE(admin->query(QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS")).ok);
    const Outcome a = admin->execute({budget});
    EXPECT_TRUE(a.ok) << a.error.toStdString();
}

// A currency of int64 max units is refused before anything is written, so H100 keeps 12000.5.
// Values stored beyond the range, put there directly as 1e300 and -1e300, read back clamped to
// int64 max and min units instead of wrapping.
TEST(CurrencyRange, AValueBeyondWhatIsStoredIsRefusedAndAStoredOneNeverWraps)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->execute(
        {stmt(kSetLocationBudget, {p("p1", Value(Currency::fromUnits(std::numeric_limits<std::int64_t>::max()))),
                                   p("k1", Value(QStringLiteral("H100")))})});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("beyond what can be stored"))) << o.error.toStdString();
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));

    server.exec(QStringLiteral(
        "UPDATE AR_CUSTS SET CorpLastBudget = 1e300, CorpMaxOrderTotal = -1e300 WHERE \"Cust Acct\" = 'H100'"));
    const QueryResult r = c->query(QStringLiteral("SELECT CorpLastBudget, CorpMaxOrderTotal FROM AR_CUSTS"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows[0][0], Value(Currency::fromUnits(std::numeric_limits<std::int64_t>::max())));
    EXPECT_EQ(r.rows[0][1], Value(Currency::fromUnits(std::numeric_limits<std::int64_t>::min())));
}

}  // namespace
