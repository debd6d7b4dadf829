// zelmarcd on PostgreSQL: the client's SQL texts give the same columns and rows
// as on SQLite, several middleware servers share one database, and the faults a
// database server brings (it stops under a session, a batch fails half-way, a
// text does not translate) end cleanly. Registered for the PostgreSQL run only.
#include "tests/server/harness.h"

#include "server/backend/postgres/pgconn.h"
#include "server/db/tests/clientsql.h"
#include "support/pgcluster.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// Every parameter name of the catalogued texts, with a value the fixture has.
proto::Params catalogueParams()
{
    const std::pair<const char*, Value> values[] = {
        {"CorpAcct", Value(QStringLiteral("HARBORHQ"))}, {"UserName", Value(QStringLiteral("ADMIN"))},
        {"CustAcct", Value(QStringLiteral("H100"))},     {"HistDate", Value(QDate(2020, 1, 1))},
        {"OrderNum", Value(QStringLiteral("500001"))},   {"OrderNumber", Value(QStringLiteral("500001"))},
        {"InvcNum", Value(QStringLiteral("I1001"))},     {"ARMajor", Value(QStringLiteral("1200"))},
        {"ARSub", Value(QStringLiteral("H100"))},        {"Prod", Value(QStringLiteral("GLV100"))},
    };
    proto::Params out;
    for (const auto& [name, value] : values)
        out.push_back({QString::fromLatin1(name), value});
    return out;
}

std::string describe(const QueryResult& r)
{
    std::string s = r.ok ? "" : "error: " + r.error.toStdString() + "\n";
    for (const proto::Column& c : r.columns)
        s += c.name.toStdString() + ":" + std::to_string(int(c.type)) + "/" + std::to_string(c.size) + " ";
    s += "\n";
    for (const auto& row : r.rows) {
        for (const Value& v : row)
            s += (v.isNull() ? std::string("<null>") : v.toText().toStdString()) + " | ";
        s += "\n";
    }
    return s;
}

struct Login {
    const QString& user;
    const QString& password;
    const QString& app;
};

// Each login reads through every text of the client on both engines.
TEST(PgBackend, EveryClientTextGivesTheSameColumnsAndRowsOnBothEngines)
{
    ServerSetup lite;
    lite.backend = Backend::Sqlite;
    ServerSetup pg;
    pg.backend = Backend::Postgres;
    ZelmarcServer a(lite), b(pg);
    const QString staffApp = QStringLiteral("ZonveyAR");
    const Login logins[] = {{kHarborLogin, kHarborPassword, kCorpApp},
                            {kGreenLogin, kGreenPassword, kCorpApp},
                            {kStaffLogin, kStaffPassword, staffApp}};
    const proto::Params params = catalogueParams();
    for (const Login& l : logins) {
        auto ca = signedOn(a, l.user, l.password, l.app);
        auto cb = signedOn(b, l.user, l.password, l.app);
        for (const auto& text : test::kClientSql) {
            const QString sql = QString::fromUtf8(text.sql);
            if (sql.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive))
                continue;
            const QueryResult ra = ca->query(sql, params);
            const QueryResult rb = cb->query(sql, params);
            EXPECT_EQ(describe(ra), describe(rb)) << l.user.toStdString() << ": " << text.name;
        }
    }
}

TEST(PgBackend, NamesDifferingOnlyInCaseFindTheSameColumns)
{
    ServerSetup pg;
    pg.backend = Backend::Postgres;
    ZelmarcServer server(pg);
    auto c = signedOn(server, kStaffLogin, kStaffPassword, QStringLiteral("ZonveyAR"));
    const QueryResult r = c->query(QStringLiteral(
        "SELECT t.\"CUST ACCT\", T.\"customer name\", t.corpacctcode FROM ar_custs T WHERE t.\"Cust Acct\" = 'H100'"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.columns.size(), 3u);
    // SQLite names a column reference by the schema's spelling, whatever was written.
    EXPECT_EQ(r.columns[0].name, QStringLiteral("Cust Acct"));
    EXPECT_EQ(r.columns[2].name, QStringLiteral("CorpAcctCode"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][1].toText(), QStringLiteral("Harbor Surgical Wing"));
    EXPECT_EQ(r.rows[0][2].toText(), QStringLiteral("HARB"));
}

TEST(PgBackend, TextsThatDoNotTranslateAreRefusedNamingTheToken)
{
    ServerSetup pg;
    pg.backend = Backend::Postgres;
    ZelmarcServer server(pg);
    auto c = signedOn(server, kStaffLogin, kStaffPassword, QStringLiteral("ZonveyAR"));
    const struct {
        const char* sql;
        const char* named;
    } rows[] = {
        {"SELECT usename FROM pg_user", "pg_user"},
        {"SELECT query FROM pg_stat_activity", "pg_stat_activity"},
        {"SELECT pg_sleep(5)", "pg_sleep"},
        {"SELECT set_config('davu.acct', 'GRNV', true)", "set_config"},
        {"SELECT \"Cust Acct\"::text FROM AR_CUSTS", "::"},
    };
    for (const auto& row : rows) {
        const QueryResult r = c->query(QString::fromUtf8(row.sql));
        EXPECT_FALSE(r.ok) << row.sql;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(row.named))) << row.sql << " -> " << r.error.toStdString();
    }
    // The session goes on.
    EXPECT_TRUE(c->query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr")).ok);
}

TEST(PgBackend, ABatchThatFailsHalfWayAppliesNothing)
{
    ServerSetup pg;
    pg.backend = Backend::Postgres;
    ZelmarcServer server(pg);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->execute({
        {QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = :b WHERE \"Cust Acct\" = 'H100'"),
         {{QStringLiteral("b"), Value(Currency::fromWhole(1))}}},
        {QStringLiteral("UPDATE AR_CUSTS SET CorpLastBudget = :b WHERE \"Cust Acct\" = 'H100'"),
         {{QStringLiteral("b"), Value(QStringLiteral("not a number"))}}},
    });
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.error.isEmpty());
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));
    // The session is still usable.
    EXPECT_TRUE(
        c->execute({{QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = 5 WHERE \"Cust Acct\" = 'H100'"), {}}})
            .ok);
}

TEST(PgBackend, TwoMiddlewareServersShareOneDatabase)
{
    ServerSetup first;
    first.backend = Backend::Postgres;
    ZelmarcServer one(first);
    ServerSetup second;
    second.database = one.db();
    ZelmarcServer two(second);
    auto a = signedOn(one, kHarborLogin, kHarborPassword);
    auto b = signedOn(two, kHarborLogin, kHarborPassword);

    // A budget changed through one is read through the other.
    ASSERT_TRUE(a->execute({{QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = :b WHERE \"Cust Acct\" = 'H100'"),
                             {{QStringLiteral("b"), Value(Currency::fromUnits(150001234))}}}},
                           true)
                    .ok);
    const QueryResult r =
        b->query(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], Value(Currency::fromUnits(150001234)));

    // An order released through one cannot be released again through the other.
    const proto::Statement release{
        QStringLiteral("UPDATE OB_ORCTL SET \"Status Code\" = :c, Status = :s WHERE \"Order #\" = :o"),
        {{QStringLiteral("c"), Value(QStringLiteral("N"))},
         {QStringLiteral("s"), Value(QStringLiteral("New Order"))},
         {QStringLiteral("o"), Value(QStringLiteral("500001"))}}};
    EXPECT_TRUE(a->execute({release}, true).ok);
    const Outcome again = b->execute({release}, true);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.error.startsWith(QLatin1String("no row changed"))) << again.error.toStdString();
    EXPECT_EQ(one.scalar(QStringLiteral("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = '500001'")),
              QStringLiteral("New Order"));
}

TEST(PgBackend, TheDatabaseStoppingEndsTheSessionAndTheServerReconnectsForNewOnes)
{
    test::PgCluster cluster{test::PgCluster::Own{}};  // to be stopped and started again
    ServerSetup setup;
    setup.database = ZelmarcServer::freshPostgresDatabase(cluster.uri());
    ZelmarcServer server(setup);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    ASSERT_TRUE(c->query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr")).ok);

    cluster.stop();
    const QueryResult lost = c->query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr"));
    EXPECT_FALSE(lost.ok);
    EXPECT_TRUE(lost.error.contains(QLatin1String("database"))) << lost.error.toStdString();
    EXPECT_TRUE(c->closedByServer()) << "the session ends with its connection";

    // While the database is down a new session is told so at its hello.
    RawClient meanwhile(server);
    ASSERT_TRUE(meanwhile.encrypted());
    meanwhile.sendRaw(proto::encode(proto::Hello{proto::kProtocolVersion, kCorpApp, QStringLiteral("3.21")}));
    auto frame = meanwhile.next();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, proto::MsgType::ProtocolError);

    cluster.start();
    auto again = signedOn(server, kHarborLogin, kHarborPassword);
    const QueryResult r = again->query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows.at(0).at(0).toText(), QStringLiteral("Kestrel Supply"));
}

}  // namespace
