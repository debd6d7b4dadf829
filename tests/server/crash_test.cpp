// Crash safety: zelmarcd killed with SIGKILL while UPDATE batches stream in, over
// and over. Every batch writes one serial number into eight columns of three
// tables; after each restart the eight columns hold one and the same serial (a
// batch is wholly applied or wholly absent), no older than the last batch the
// server acknowledged and no newer than the last one sent, and the database
// passes its integrity check.
#include "tests/server/harness.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

using namespace davu;
using namespace davu::testing;

namespace {

constexpr int kRounds = 20;
constexpr int kBatchesPerRound = 120;

const char* const kColumns[] = {
    "SELECT CAST(CACurrentBudget AS INTEGER) FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'",
    "SELECT CAST(CALastBudget AS INTEGER) FROM AR_CORPS WHERE CorpAcctLogin = 'GREENVAL'",
    "SELECT CAST(CorpCurrentBudget AS INTEGER) FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'",
    "SELECT CAST(CorpLastBudget AS INTEGER) FROM AR_CUSTS WHERE \"Cust Acct\" = 'H200'",
    "SELECT CAST(CorpMaxOrderTotal AS INTEGER) FROM AR_CUSTS WHERE \"Cust Acct\" = 'G100'",
    "SELECT CAST(CorpCurrentBudgetQty AS INTEGER) FROM AR_CPROD WHERE \"Prod Code\" = 'GLV100'",
    "SELECT CAST(CorpLastBudgetQty AS INTEGER) FROM AR_CPROD WHERE \"Prod Code\" = 'PAP200'",
    "SELECT CAST(CorpMaxOrderQty AS INTEGER) FROM AR_CPROD WHERE \"Prod Code\" = 'PAP200'",
};

// One batch: the serial into every column above, as the budget dialogs write them.
proto::Execute batch(std::uint32_t id, std::int64_t serial)
{
    const char* const updates[] = {
        "UPDATE AR_CORPS SET CACurrentBudget = :v WHERE CorpAcctLogin = 'HARBORHQ'",
        "UPDATE AR_CORPS SET CALastBudget = :v WHERE CorpAcctLogin = 'GREENVAL'",
        "UPDATE AR_CUSTS SET CorpCurrentBudget = :v WHERE \"Cust Acct\" = 'H100'",
        "UPDATE AR_CUSTS SET CorpLastBudget = :v WHERE \"Cust Acct\" = 'H200'",
        "UPDATE AR_CUSTS SET CorpMaxOrderTotal = :v WHERE \"Cust Acct\" = 'G100'",
        "UPDATE AR_CPROD SET CorpCurrentBudgetQty = :v WHERE \"Prod Code\" = 'GLV100'",
        "UPDATE AR_CPROD SET CorpLastBudgetQty = :v WHERE \"Prod Code\" = 'PAP200'",
        "UPDATE AR_CPROD SET CorpMaxOrderQty = :v WHERE \"Prod Code\" = 'PAP200'",
    };
    proto::Execute e;
    e.id = id;
    e.requireRows = true;
    for (const char* sql : updates)
        e.statements.push_back({QString::fromLatin1(sql), {{QStringLiteral("v"), Value(serial)}}});
    return e;
}

struct State {
    QString integrity;
    std::vector<std::int64_t> values;
};

// Read straight from the file (a second connection beside the restarted server).
State readState(const QString& path)
{
    State s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        s.integrity = QStringLiteral("cannot open: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return s;
    }
    sqlite3_busy_timeout(db, 30000);
    auto each = [&](const char* sql, auto&& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            s.integrity += QString::fromUtf8(sqlite3_errmsg(db));
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    each("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
        s.integrity += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    });
    for (const char* sql : kColumns)
        each(sql, [&](sqlite3_stmt* st) { s.values.push_back(sqlite3_column_int64(st, 0)); });
    sqlite3_close(db);
    return s;
}

// Waits until the first column holds at least `serial` (read beside the server).
bool waitForSerial(const QString& path, std::int64_t serial)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kColumns[0], -1, &st, nullptr);
    bool reached = false;
    QElapsedTimer limit;
    limit.start();
    while (st && !reached && limit.elapsed() < 120000) {
        if (sqlite3_step(st) == SQLITE_ROW)
            reached = sqlite3_column_int64(st, 0) >= serial;
        sqlite3_reset(st);
        if (!reached)
            QThread::usleep(200);  // polling interval of the condition
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return reached;
}

TEST(CrashSafety, EveryBatchIsWhollyAppliedOrWhollyAbsentAfterSigkill)
{
    ZelmarcServer server;
    std::int64_t serial = 1000000;     // above every value of the fixture
    std::vector<std::int64_t> absent;  // batches of each round the kill cut off
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        auto c = signedOn(server, kStaffLogin, kStaffPassword, QStringLiteral("zsql"));
        // Every batch of the round at once.
        const std::int64_t first = serial + 1;
        QByteArray frames;
        for (int i = 0; i < kBatchesPerRound; ++i)
            frames += proto::encode(batch(std::uint32_t(i + 1), ++serial));
        c->sendRaw(frames);
        // The kill comes once the database holds a serial that differs from round
        // to round, while the rest of the round is still on its way.
        const std::int64_t target = first + (round * 37) % (kBatchesPerRound - 20);
        ASSERT_TRUE(waitForSerial(server.dbPath(), target)) << "the batches did not arrive";
        server.kill();
        // What the server acknowledged before it died.
        std::int64_t acknowledged = first - 1;
        while (const auto f = c->next(5000)) {
            ASSERT_EQ(f->type, proto::MsgType::ExecResult)
                << (f->type == proto::MsgType::Error ? proto::decodeError(f->body).text.toStdString() : "");
            ++acknowledged;
        }
        server.restart();
        ASSERT_NE(server.port(), 0);

        const State s = readState(server.dbPath());
        EXPECT_EQ(s.integrity, QStringLiteral("ok"));
        ASSERT_EQ(s.values.size(), std::size(kColumns));
        for (std::size_t i = 1; i < s.values.size(); ++i)
            EXPECT_EQ(s.values[i], s.values[0]) << "column " << i << ": a batch applied in part";
        EXPECT_GE(s.values[0], acknowledged) << "an acknowledged batch was lost";
        EXPECT_LE(s.values[0], serial);
        absent.push_back(serial - s.values[0]);

        // The restarted server serves the same data.
        auto check = signedOn(server, kStaffLogin, kStaffPassword, QStringLiteral("zsql"));
        const QueryResult r = check->query(QString::fromLatin1(kColumns[0]));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0].toInt(), s.values[0]);
    }
    // Where the kills landed (for the record): batches of each round not applied.
    std::printf("batches cut off per round (of %d): ", kBatchesPerRound);
    for (auto d : absent)
        std::printf("%lld ", static_cast<long long>(d));
    std::printf("\n");
}

}  // namespace
