// Hostile requests against what lies around the engines' gates: PostgreSQL's
// fetches, translation and deadlines, the sign-on edge, money that is no
// number, the log and relayed mail. Each row says what must happen: refused
// with a text, or answered within the statement deadline and a memory budget.
// The PgHostile suites run on PostgreSQL only, the others on both engines.
#include "pgcluster.h"
#include "tests/server/harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <limits>

using namespace davu;
using namespace davu::testing;

namespace {

constexpr int kDeadlineSeconds = 2;
constexpr qint64 kMemoryBudgetKiB = 64 * 1024;

QString repeated(const QString& piece, int times, const QString& separator)
{
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << piece;
    return parts.join(separator);
}

// `depth` calls of min(1, ...) around a 1.
QString nestedMin(int depth)
{
    return QStringLiteral("SELECT ") + QString(QStringLiteral("min(1, ")).repeated(depth) + QStringLiteral("1")
           + QString(QLatin1Char(')')).repeated(depth) + QStringLiteral(" AS m");
}

proto::Params textParams(std::initializer_list<std::pair<const char*, QString>> values)
{
    proto::Params out;
    for (const auto& [name, text] : values)
        out.push_back({QString::fromLatin1(name), Value(text)});
    return out;
}

QString letters(qsizetype n, char c = 'a') { return QString(n, QLatin1Char(c)); }

enum class Caller { Anonymous, Corporate };

struct QueryCase {
    const char* name;
    Caller caller;
    QString sql;
    proto::Params params;
    QString refusal;    // empty: may be answered or refused; only the bounds count
    bool timed = true;  // false: the rows take their time on the wire; memory alone is bounded
};

class PgHostileQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PgHostileQueries, EndWithinTheDeadlineAndTheMemoryBudget)
{
    const QueryCase& c = GetParam();
    // PostgreSQL may go on with a statement after the deadline has ended it for the
    // client: on a cluster of its own, which goes with the test.
    test::PgCluster cluster{test::PgCluster::Own{}};
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--statement-timeout"), QString::number(kDeadlineSeconds)};
    setup.database = ZelmarcServer::freshPostgresDatabase(cluster.uri());
    ZelmarcServer server(setup);
    std::unique_ptr<RawClient> client;
    if (c.caller == Caller::Corporate) {
        client = signedOn(server, kHarborLogin, kHarborPassword);
    } else {
        client = std::make_unique<RawClient>(server);
        client->hello();
    }
    const qint64 before = server.peakMemoryKiB();
    QElapsedTimer clock;
    clock.start();
    const QueryResult r = client->query(c.sql, c.params);
    const qint64 took = clock.elapsed();
    RecordProperty("peak_growth_kib", int(server.peakMemoryKiB() - before));
    if (c.timed)
        EXPECT_LE(took, (kDeadlineSeconds + 1) * 1000);
    EXPECT_LE(server.peakMemoryKiB() - before, kMemoryBudgetKiB);
    if (!c.refusal.isEmpty()) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(c.refusal)) << r.error.toStdString();
    }
    // The server goes on serving.
    RawClient after(server);
    after.hello();
    EXPECT_TRUE(after.signOn(kGreenLogin, kGreenPassword).ok);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PgHostileQueries,
    ::testing::Values(
        QueryCase{"ConcatenationThatGrowsWithTheSquareBeforeSignOn",
                  Caller::Anonymous,
                  QStringLiteral("SELECT ") + repeated(QStringLiteral(":a"), 400, QStringLiteral("||"))
                      + QStringLiteral(" AS c FROM SY_Mastr"),
                  textParams({{"a", letters(30000)}}),
                  {}},
        QueryCase{"SlowTrimStepsBeforeSignOn",
                  Caller::Anonymous,
                  QStringLiteral("SELECT ") + repeated(QStringLiteral("trim(:a, :b)"), 40, QStringLiteral("||"))
                      + QStringLiteral(" AS t FROM SY_Mastr"),
                  // Each character of :a is looked for through all of :b before it is found.
                  textParams({{"a", letters(16000)}, {"b", letters(15999, 'b') + QLatin1Char('a')}}),
                  {}},
        QueryCase{"WideRowsFetchedAtOnce",
                  Caller::Corporate,
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48) "
                                 "SELECT :w || i AS w FROM n"),
                  textParams({{"w", letters(4000000)}}),
                  {},
                  false},
        QueryCase{"NestingFortyThousandDeep", Caller::Corporate, nestedMin(40000), {}, QStringLiteral("levels deep")},
        QueryCase{"TypedLiteralBehindAnAlias",
                  Caller::Corporate,
                  QStringLiteral("SELECT 1 AS regclass FROM SY_Mastr WHERE regclass 'pg_authid' IS NOT NULL"),
                  {},
                  QStringLiteral("typed literals are not allowed")}),
    [](const auto& info) { return std::string(info.param.name); });

// Four sessions whose statements no statement deadline stops in time (a
// deadline far away, and steps that PostgreSQL does not break off): SIGTERM
// still ends them within the grace.
TEST(PgHostileShutdown, EndsSessionsWhoseStatementsDoNotStopWithinTheGrace)
{
    test::PgCluster cluster{test::PgCluster::Own{}};  // its statements outlive the server
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--statement-timeout"), QStringLiteral("600"), QStringLiteral("--shutdown-grace"),
                       QStringLiteral("3")};
    setup.database = ZelmarcServer::freshPostgresDatabase(cluster.uri());
    setup.logToFile = true;
    ZelmarcServer server(setup);
    const QString slow = QStringLiteral("SELECT ") + repeated(QStringLiteral("trim(:a, :b)"), 40, QStringLiteral("||"))
                         + QStringLiteral(" AS t FROM SY_Mastr");
    const proto::Params params = textParams({{"a", letters(16000)}, {"b", letters(15999, 'b') + QLatin1Char('a')}});
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(server));
        clients.back()->hello();
        clients.back()->sendRaw(proto::encode(proto::Query{1, slow, params}));
    }
    EXPECT_FALSE(clients.front()->hasFrame(1000));  // under way
    EXPECT_EQ(server.stop(), 0);
    const QString log = server.logText();
    EXPECT_FALSE(log.contains(QStringLiteral("did not end"))) << log.toStdString();
}

// Login names with control characters are refused as they arrive, the right
// password notwithstanding: each engine would read them its own way.
class HostileSignOn : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileSignOn, ALoginNameWithAControlCharacterIsRefused)
{
    ZelmarcServer server;
    const QString name = kHarborLogin + QString::fromUtf8(GetParam().data(), qsizetype(GetParam().size()));
    RawClient c(server);
    c.hello();
    const proto::Verdict v = c.signOn(name, kHarborPassword);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.message, QStringLiteral("A login name may not hold control characters."));
    EXPECT_TRUE(c.signOn(kHarborLogin, kHarborPassword).ok);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileSignOn,
                         ::testing::Values(std::string("\0junk", 5), std::string("\x01junk"), std::string("\t"),
                                           std::string("\x7f"), std::string("\xc2\x85")));

// Money that is no number is refused on both engines; nothing is stored.
class HostileMoney : public ::testing::TestWithParam<double> {};

TEST_P(HostileMoney, IsRefusedAndTheStoredAmountStays)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->execute(
        {{QStringLiteral("UPDATE AR_CUSTS SET \"CorpCurrentBudget\" = :p1 WHERE \"Cust Acct\" = :k1"),
          {{QStringLiteral("p1"), Value(GetParam())}, {QStringLiteral("k1"), Value(QStringLiteral("H100"))}}}});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("is not a number that can be stored"))) << o.error.toStdString();
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));
}

INSTANTIATE_TEST_SUITE_P(Values, HostileMoney,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity()));

// What a client sends reaches the log cut short, and every character that
// would not show as itself reads one way only.
TEST(HostileLogs, ALongNameWithInvisibleCharactersIsCutAndEscaped)
{
    ServerSetup setup;
    setup.logToFile = true;
    ZelmarcServer server(setup);
    RawClient c(server);
    c.hello(QStringLiteral("zsql"));
    const QString name = QStringLiteral("evil") + QChar(0x202e) + QStringLiteral("txt.exe \\x2028") + QChar(0x2028)
                         + letters(60000, 'n');
    EXPECT_FALSE(c.signOn(name, QStringLiteral("x")).ok);
    EXPECT_TRUE(c.signOn(kStaffLogin, kStaffPassword).ok);
    const QString log = server.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("evil\\u{202e}txt.exe \\\\x2028\\u{2028}nnn")))
        << log.left(300).toStdString();
    EXPECT_FALSE(log.contains(QChar(0x202e)));
    for (const QString& line : log.split(QLatin1Char('\n')))
        EXPECT_LT(line.size(), 1200) << line.left(200).toStdString();
}

// Relayed mail to an allowed domain still names plain mailboxes only: no
// route through the relay to a further host, no control characters.
class HostileMail : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileMail, ARecipientOutsideTheMailboxGrammarIsRefused)
{
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--mail-domains"), QStringLiteral("harbor.example")};
    ZelmarcServer server(setup);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const QString mail = QStringLiteral("Subject: s\r\nTo: %1\r\nFrom: harborhq@kestrel.example\r\n\r\nbody")
                             .arg(QString::fromUtf8(GetParam()));
    const Outcome o = c->coded(proto::kRelayMail, {Value(mail), Value(std::int64_t(0))});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("is not a mail address"))) << o.error.toStdString();
    EXPECT_TRUE(QDir(server.spoolDir()).entryList({QStringLiteral("*.eml")}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Recipients, HostileMail,
                         ::testing::Values("someone%elsewhere.example@harbor.example",
                                           "elsewhere.example!someone@harbor.example", "some\x01one@harbor.example",
                                           "some\x7fone@harbor.example", "\"quoted\"@harbor.example",
                                           "buyer@[127.0.0.1]", "buyer@-harbor.example", "two..dots@harbor.example"));

}  // namespace
