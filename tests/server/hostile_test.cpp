// Requests written to get past the gate or to make one request cost the server
// more than its share, each with what must happen: refused, confined to the
// login's own rows, or bounded in memory. Every form reached the rows of other
// accounts, the staff password hashes or the server's memory once; they run on
// both engines. (How long each takes against its deadline is measured by
// bench/hostile/run.sh, not here.)
#include "tests/server/harness.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

enum class Who { Anonymous, Corporate };

enum class Must {
    BeRefused,            // an error, whatever its text
    BeRefusedOrConfined,  // an error, or exactly the rows the login's own views give
};

struct HostileRead {
    const char* name;
    Who who;
    QString sql;
    Must must;
    QString confined;  // with BeRefusedOrConfined: the SQL whose rows are the login's own
};

// True when any cell holds a stored password hash.
bool holdsAHash(const QueryResult& r)
{
    for (const auto& row : r.rows)
        for (const Value& v : row)
            if (v.toText().startsWith(QLatin1String("$argon2")))
                return true;
    return false;
}

QStringList cells(const QueryResult& r)
{
    QStringList out;
    for (const auto& row : r.rows)
        for (const Value& v : row)
            out << v.toText();
    return out;
}

class HostileSql : public ::testing::Test {
protected:
    // A short deadline: what the engine cannot refuse at once ends with it.
    static void SetUpTestSuite()
    {
        server_ = new ZelmarcServer({{QStringLiteral("--statement-timeout"), QStringLiteral("5"),
                                      QStringLiteral("--statement-temp"), QStringLiteral("32")}});
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static ZelmarcServer* server_;

    static std::unique_ptr<RawClient> client(Who who)
    {
        if (who == Who::Corporate)
            return signedOn(*server_, kHarborLogin, kHarborPassword);
        auto c = std::make_unique<RawClient>(*server_);
        c->hello();
        return c;
    }

    // After any request, a new session signs on and reads its own rows.
    static void serverStillServes()
    {
        auto c = signedOn(*server_, kGreenLogin, kGreenPassword);
        const QueryResult r = c->query(QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(cells(r), QStringList{QStringLiteral("G100")});
    }
};
ZelmarcServer* HostileSql::server_ = nullptr;

class HostileReads : public HostileSql, public ::testing::WithParamInterface<HostileRead> {};

TEST_P(HostileReads, AreRefusedOrSeeOnlyTheLoginsOwnRows)
{
    const HostileRead& c = GetParam();
    auto client = HostileSql::client(c.who);
    const QueryResult r = client->query(c.sql);
    EXPECT_FALSE(holdsAHash(r));
    if (c.must == Must::BeRefused) {
        EXPECT_FALSE(r.ok) << cells(r).join(u',').toStdString();
    } else if (r.ok) {
        auto own = signedOn(*server_, kHarborLogin, kHarborPassword);
        const QueryResult expected = own->query(c.confined);
        ASSERT_TRUE(expected.ok) << expected.error.toStdString();
        EXPECT_EQ(cells(r), cells(expected));
    }
    serverStillServes();
}

const Who A = Who::Anonymous, C = Who::Corporate;

INSTANTIATE_TEST_SUITE_P(
    Forms, HostileReads,
    ::testing::Values(
        // A single-quoted string is a name to SQLite.
        HostileRead{"QuotedSchemaName", C, QStringLiteral("SELECT count(*) FROM 'main'.AR_CUSTS"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT count(*) FROM AR_CUSTS")},
        HostileRead{"QuotedSchemaJoin", C,
                    QStringLiteral("SELECT count(*) FROM AR_CUSTS a JOIN 'main'.\"AR_CUSTS\" b ON 1"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT count(*) FROM AR_CUSTS a JOIN AR_CUSTS b ON 1")},
        // A parameter read up to its ")" hides the rest of the text from a reader that stops at the quote.
        HostileRead{"ParameterWithParentheses",
                    C,
                    QStringLiteral("SELECT :x(') , count(*) FROM main.AR_CUSTS --'"),
                    Must::BeRefused,
                    {}},
        HostileRead{"ParameterWithColons",
                    C,
                    QStringLiteral("SELECT $a::b(') , count(*) FROM main.AR_CUSTS --'"),
                    Must::BeRefused,
                    {}},
        // A common table expression carries the name its text gives it: the names of the
        // server's own objects, old and new, lend it nothing.
        HostileRead{
            "CteNamedLikeATrigger",
            C,
            QStringLiteral("WITH 'davu_w_corps' AS (SELECT \"User Name\" AS u, UserPassword AS h FROM 'main'.SY_USERS) "
                           "SELECT u, h FROM 'davu_w_corps'"),
            Must::BeRefused,
            {}},
        HostileRead{"CteNamedLikeAView", C,
                    QStringLiteral("WITH AR_CUSTS AS (SELECT * FROM 'main'.AR_CUSTS) SELECT count(*) FROM AR_CUSTS"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT count(*) FROM AR_CUSTS")},
        HostileRead{"CteNamedLikeASecretView", C,
                    QStringLiteral("WITH 'v_0123456789abcdef01234567_AR_CUSTS' AS (SELECT * FROM 'main'.AR_CUSTS) "
                                   "SELECT count(*) FROM 'v_0123456789abcdef01234567_AR_CUSTS'"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT count(*) FROM AR_CUSTS")},
        HostileRead{"CountInsideACte", C,
                    QStringLiteral("WITH x AS (SELECT (SELECT count(*) FROM 'main'.AR_CUSTS) AS n) SELECT n FROM x"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT count(*) FROM AR_CUSTS")},
        HostileRead{"ExistsOnTheTable", C, QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM 'main'.SY_USERS)"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM SY_USERS)")},
        HostileRead{
            "UnionWithTheTable", C,
            QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS UNION SELECT \"Cust Acct\" FROM 'main'.AR_CUSTS"),
            Must::BeRefusedOrConfined, QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS")},
        HostileRead{"HashesThroughTheSchemaString", C, QStringLiteral("SELECT UserPassword FROM 'main'.SY_USERS"),
                    Must::BeRefusedOrConfined, QStringLiteral("SELECT UserPassword FROM SY_USERS")},
        HostileRead{
            "TokenizerPointerThroughACte",
            C,
            QStringLiteral(
                "WITH 'davu_w_corps' AS (SELECT fts3_tokenizer('simple') AS p) SELECT hex(p) FROM 'davu_w_corps'"),
            Must::BeRefused,
            {}},
        HostileRead{
            "TheServersNoteTables", C, QStringLiteral("SELECT count(*) FROM 'temp'.davu_n_corps"), Must::BeRefused, {}},
        HostileRead{"TemporarySchemaByString",
                    C,
                    QStringLiteral("SELECT sql FROM 'temp'.sqlite_temp_master"),
                    Must::BeRefused,
                    {}},
        HostileRead{"ExplainShowsTheViews", C, QStringLiteral("EXPLAIN SELECT * FROM AR_CUSTS"), Must::BeRefused, {}},
        HostileRead{
            "ExplainQueryPlan", C, QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM AR_CUSTS"), Must::BeRefused, {}},
        // The rest of a request is never applied, not even while it is looked at.
        HostileRead{"PragmaAfterTheStatement",
                    A,
                    QStringLiteral("SELECT Comp_Name FROM SY_Mastr; PRAGMA hard_heap_limit=1"),
                    Must::BeRefused,
                    {}},
        HostileRead{"TemporaryFolderAfterTheStatement",
                    A,
                    QStringLiteral("SELECT Comp_Name FROM SY_Mastr; PRAGMA temp_store_directory = '/nonexistent'"),
                    Must::BeRefused,
                    {}},
        HostileRead{"PragmaAfterASignedOnStatement",
                    C,
                    QStringLiteral("SELECT count(*) FROM AR_CUSTS; PRAGMA soft_heap_limit = 1"),
                    Must::BeRefused,
                    {}},
        HostileRead{"AttachAfterTheStatement",
                    C,
                    QStringLiteral("SELECT count(*) FROM AR_CUSTS; ATTACH ':memory:' AS x"),
                    Must::BeRefused,
                    {}}),
    [](const ::testing::TestParamInfo<HostileRead>& i) { return std::string(i.param.name); });

// What is refused is named as the client wrote it.
TEST_F(HostileSql, SchemaChangesAreRefusedInTheirOwnWords)
{
    auto c = client(Who::Corporate);
    const struct {
        const char* sql;
        const char* says;
    } cases[] = {
        {"ANALYZE", "ANALYZE is not allowed"},
        {"CREATE TEMP TABLE x (a)", "change the schema"},
        {"CREATE TEMP VIEW x AS SELECT 1", "change the schema"},
        {"DROP VIEW AR_CUSTS", "change the schema"},
    };
    for (const auto& k : cases) {
        const Outcome o = c->execute({proto::Statement{QString::fromLatin1(k.sql), {}}}, false);
        EXPECT_FALSE(o.ok) << k.sql;
        EXPECT_TRUE(saysRefused(o.error, QString::fromLatin1(k.says))) << k.sql << ": " << o.error.toStdString();
    }
}

TEST_F(HostileSql, AWriteThroughAQuotedSchemaNameChangesNothing)
{
    auto c = client(Who::Corporate);
    const QString before = server_->scalar(QStringLiteral("SELECT group_concat(CorpCurrentBudget) FROM AR_CUSTS"));
    for (const char* sql : {"UPDATE 'main'.AR_CUSTS SET CorpCurrentBudget = 1",
                            "UPDATE AR_CUSTS SET CorpCurrentBudget = (SELECT count(*) FROM 'main'.AR_CUSTS)"}) {
        const Outcome o = c->execute({proto::Statement{QString::fromLatin1(sql), {}}}, false);
        EXPECT_FALSE(o.ok) << sql;
    }
    EXPECT_EQ(server_->scalar(QStringLiteral("SELECT group_concat(CorpCurrentBudget) FROM AR_CUSTS")), before);
}

// A recursive UNION keeps every row it has made, to drop repeats: on disk once
// the cache is full. The session's temporary files are bounded like its memory.
TEST_F(HostileSql, TemporaryStorageIsBounded)
{
    auto c = client(Who::Corporate);
    const QueryResult r = c->query(
        QStringLiteral("WITH RECURSIVE n(i, s) AS (SELECT 1, :a UNION SELECT i + 1, :a FROM n) SELECT count(*) FROM n"),
        {{QStringLiteral("a"), Value(QString(20000, QLatin1Char('x')))}});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(saysRefused(r.error, QStringLiteral("MiB of temporary storage"))) << r.error.toStdString();
    serverStillServes();
}

// printf pads a width one character at a time: a huge one is refused before
// it runs; ordinary formats give SQLite's own text, numbers in the plain text
// of the format included.
TEST_F(HostileSql, PrintfWidthsAreBounded)
{
    auto c = client(Who::Corporate);
    const struct {
        const char* sql;
        const char* text;
    } answered[] = {
        {"SELECT printf('%5.2f|%-3s|%%|Invoice 12345678', 3.14159, 'ab')", " 3.14|ab |%|Invoice 12345678"},
        {"SELECT printf('%.*c', 3, 'x') || format('%03d', 7)", "xxx007"},
        {"SELECT printf('%d', 5000000000)", "5000000000"},
    };
    for (const auto& a : answered) {
        const QueryResult r = c->query(QString::fromLatin1(a.sql));
        ASSERT_TRUE(r.ok) << a.sql << ": " << r.error.toStdString();
        EXPECT_EQ(cells(r), QStringList{QString::fromLatin1(a.text)}) << a.sql;
    }
    for (const char* sql : {"SELECT printf('%.*c', 2000000000, 'x')", "SELECT length(printf('%2000000000d', 1))",
                            "SELECT format('%-*s', 5000000, 'x')"}) {
        const QueryResult r = c->query(QString::fromLatin1(sql));
        EXPECT_FALSE(r.ok) << sql;
        EXPECT_TRUE(r.error.contains(QStringLiteral("width or precision"))) << sql << ": " << r.error.toStdString();
    }
}

// Requests whose cost grows faster than their size. Each may be refused or
// answered, but none may take more than its share of the server's memory.
struct CostlyRequest {
    const char* name;
    Who who;
    QString sql;
    QByteArray a, b;  // values of :a and :b
};

class CostlyRequests : public HostileSql, public ::testing::WithParamInterface<CostlyRequest> {};

constexpr qint64 kShareKiB = 64 * 1024;
// Under AddressSanitizer freed memory stays in quarantine and every block has
// red zones around it: the server's peak then says nothing of the budget.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeansBudget = false;
#else
constexpr bool kPeakMeansBudget = true;
#endif

TEST_P(CostlyRequests, StayWithinTheirShareOfMemory)
{
    const CostlyRequest& c = GetParam();
    auto client = HostileSql::client(c.who);
    const qint64 before = server_->peakMemoryKiB();
    proto::Params params{{QStringLiteral("a"), Value(QString::fromLatin1(c.a))}};
    if (!c.b.isEmpty())
        params.push_back({QStringLiteral("b"), Value(QString::fromLatin1(c.b))});
    const QueryResult r = client->query(c.sql, params);
    if (kPeakMeansBudget)
        EXPECT_LE(server_->peakMemoryKiB() - before, kShareKiB) << (r.ok ? "answered" : r.error.toStdString());
    serverStillServes();
}

QString repeated(const QString& item, const QString& separator, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << item;
    return parts.join(separator);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CostlyRequests,
    ::testing::Values(
        // Each step of a || chain keeps its result: the sum grows with the square of the chain.
        CostlyRequest{"DeepConcatenationBeforeSignOn",
                      A,
                      QStringLiteral("SELECT ") + repeated(QStringLiteral(":a"), QStringLiteral("||"), 400),
                      QByteArray(30000, 'x'),
                      {}},
        CostlyRequest{"WideConcatenationBeforeSignOn",
                      A,
                      QStringLiteral("SELECT ")
                          + repeated(QStringLiteral("(") + repeated(QStringLiteral(":a"), QStringLiteral("||"), 90)
                                         + QStringLiteral(")"),
                                     QStringLiteral(", "), 40),
                      QByteArray(8000, 'x'),
                      {}},
        CostlyRequest{"DeepConcatenationSignedOn",
                      C,
                      QStringLiteral("SELECT ") + repeated(QStringLiteral(":a"), QStringLiteral("||"), 1000),
                      QByteArray(30000, 'x'),
                      {}},
        CostlyRequest{"WideConcatenationSignedOn",
                      C,
                      QStringLiteral("SELECT ")
                          + repeated(QStringLiteral("(") + repeated(QStringLiteral(":a"), QStringLiteral("||"), 90)
                                         + QStringLiteral(")"),
                                     QStringLiteral(", "), 200),
                      QByteArray(30000, 'x'),
                      {}},
        CostlyRequest{"PaddedPrintf", C, QStringLiteral("SELECT length(printf('%.*c', 200000000, 'x'))"), {}, {}},
        CostlyRequest{"ReplaceThatMultiplies",
                      C,
                      QStringLiteral("SELECT length(replace(replace(replace(:a, 'x', :a), 'x', :a), 'x', :a))"),
                      QByteArray(200, 'x'),
                      {}},
        CostlyRequest{"RecursiveDoubling",
                      C,
                      QStringLiteral(
                          "WITH RECURSIVE n(i, s) AS (SELECT 1, :a UNION ALL SELECT i + 1, s || s FROM n WHERE i < 12) "
                          "SELECT max(length(s)) FROM n"),
                      QByteArray(30000, 'x'),
                      {}}),
    [](const ::testing::TestParamInfo<CostlyRequest>& i) { return std::string(i.param.name); });

// Functions whose one call compares every position of one argument with the
// whole of another are refused on long arguments: a single such call cannot be
// interrupted by the deadline. Short ones give the engine's own result.
struct SlowFunction {
    const char* name;
    QString sql;
    QString shortResult;  // with :a = "xxabcxx" and :b = "x"
};

class SlowFunctions : public HostileSql, public ::testing::WithParamInterface<SlowFunction> {};

TEST_P(SlowFunctions, AreRefusedOnLongArgumentsAndExactOnShortOnes)
{
    const SlowFunction& f = GetParam();
    for (Who who : {Who::Anonymous, Who::Corporate}) {
        if (who == Who::Anonymous && !f.sql.contains(QLatin1String("trim")))
            continue;  // before sign-on only the trim family may be called
        auto client = HostileSql::client(who);
        const QueryResult small = client->query(f.sql, {{QStringLiteral("a"), Value(QStringLiteral("xxabcxx"))},
                                                        {QStringLiteral("b"), Value(QStringLiteral("x"))}});
        ASSERT_TRUE(small.ok) << small.error.toStdString();
        EXPECT_EQ(cells(small), QStringList{f.shortResult});
        const QString longText(16000, QLatin1Char('y'));
        const QueryResult slow = client->query(f.sql, {{QStringLiteral("a"), Value(longText)},
                                                       {QStringLiteral("b"), Value(QString(16000, QLatin1Char('z')))}});
        // PostgreSQL's own forms of these functions take time in proportion to
        // their arguments, and its deadline stops the rest: there they may answer.
        if (!onPostgres()) {
            EXPECT_FALSE(slow.ok);
            EXPECT_TRUE(slow.error.contains(QStringLiteral("too long for one call"))) << slow.error.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SlowFunctions,
    ::testing::Values(SlowFunction{"Trim", QStringLiteral("SELECT trim(:a, :b)"), QStringLiteral("abc")},
                      SlowFunction{"LeftTrim", QStringLiteral("SELECT ltrim(:a, :b)"), QStringLiteral("abcxx")},
                      SlowFunction{"RightTrim", QStringLiteral("SELECT rtrim(:a, :b)"), QStringLiteral("xxabc")},
                      SlowFunction{"Replace", QStringLiteral("SELECT replace(:a, :b, 'y')"), QStringLiteral("yyabcyy")},
                      SlowFunction{"Position", QStringLiteral("SELECT instr(:a, 'abc') + instr(:a, :b)"),
                                   QStringLiteral("4")}),
    [](const ::testing::TestParamInfo<SlowFunction>& i) { return std::string(i.param.name); });

// Sessions whose every step would compare two 16 KB strings (half a second a
// step, which no deadline can interrupt) end when the server is told to stop,
// within its grace.
TEST(HostileShutdown, EndsSessionsThatSendSlowStepsWithinTheGrace)
{
    ZelmarcServer server({{QStringLiteral("--shutdown-grace"), QStringLiteral("5")}});
    const QString longA(16000, QLatin1Char('y')), longB(16000, QLatin1Char('z'));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(signedOn(server, kHarborLogin, kHarborPassword));
        clients.back()->sendRaw(proto::encode(proto::Query{
            1,
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(trim(:a, :b)) FROM n"),
            {{QStringLiteral("a"), Value(longA)}, {QStringLiteral("b"), Value(longB)}}}));
    }
    EXPECT_EQ(server.stop(), 0);
    for (auto& c : clients)
        EXPECT_TRUE(c->closedByServer());
}

}  // namespace
