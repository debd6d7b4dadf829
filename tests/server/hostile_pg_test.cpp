// Hostile requests against what lies around the engines' gates: PostgreSQL's
// fetches, translation and deadlines, the sign-on edge, money that is no
// number, the log and relayed mail. Each row says what must happen: refused
// with a text, or answered within the statement deadline and a memory budget.
// The PgHostile suites run on PostgreSQL only, the others on both engines.
#include "tests/server/harness.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cmath>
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

enum class Who { Anonymous, Corporate };

struct QueryCase {
    const char* name;
    Who who;
    QString sql;
    proto::Params params;
    QString refusal;  // empty: may be answered or refused; only the bounds count
    bool timed = true;  // false: the rows take their time on the wire; memory alone is bounded
};

class PgHostileQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PgHostileQueries, EndWithinTheDeadlineAndTheMemoryBudget)
{
    const QueryCase& c = GetParam();
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--statement-timeout"), QString::number(kDeadlineSeconds)};
    ZelmarcServer server(setup);
    std::unique_ptr<RawClient> client;
    if (c.who == Who::Corporate) {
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

INSTANTIATE_TEST_SUITE_P(Requests, PgHostileQueries, ::testing::Values(
    QueryCase{"ConcatenationThatGrowsWithTheSquareBeforeSignOn", Who::Anonymous,
              QStringLiteral("SELECT ") + repeated(QStringLiteral(":a"), 400, QStringLiteral("||")) + QStringLiteral(" AS c FROM SY_Mastr"),
              textParams({{"a", letters(30000)}}), {}},
    QueryCase{"SlowTrimStepsBeforeSignOn", Who::Anonymous,
              QStringLiteral("SELECT ") + repeated(QStringLiteral("trim(:a, :b)"), 40, QStringLiteral("||")) + QStringLiteral(" AS t FROM SY_Mastr"),
              // Each character of :a is looked for through all of :b before it is found.
              textParams({{"a", letters(16000)}, {"b", letters(15999, 'b') + QLatin1Char('a')}}), {}},
    QueryCase{"WideRowsFetchedAtOnce", Who::Corporate, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48) "
        "SELECT :w || i AS w FROM n"), textParams({{"w", letters(4000000)}}), {}, false},
    QueryCase{"NestingFortyThousandDeep", Who::Corporate, nestedMin(40000), {}, QStringLiteral("levels deep")},
    QueryCase{"TypedLiteralBehindAnAlias", Who::Corporate, QStringLiteral(
        "SELECT 1 AS regclass FROM SY_Mastr WHERE regclass 'pg_authid' IS NOT NULL"), {},
        QStringLiteral("typed literals are not allowed")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
