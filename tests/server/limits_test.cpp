// What a client can cost the server before and after sign-on: connections that
// never greet, sessions beyond the caps, a busy session that goes idle, large
// frames before sign-on, frames that would decode to far more than their size,
// and a shutdown while statements run.
#include "tests/server/harness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace davu;
using namespace davu::testing;

namespace {

ServerSetup withArgs(const QStringList& args, bool logToFile = false)
{
    ServerSetup s;
    s.extraArgs = args;
    s.logToFile = logToFile;
    return s;
}

// The text of the ProtocolError the server ends the connection with, or "" when
// the connection ends without one (frames of other types before it are skipped).
QString protocolErrorText(RawClient& c)
{
    while (auto f = c.next()) {
        if (f->type == proto::MsgType::ProtocolError)
            return proto::decodeProtocolError(f->body).text;
    }
    return {};
}

// Waits until `ready` holds, for at most 30 s.
template <class F>
bool eventually(F ready)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > 30000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// True while another connection holds the database's write lock.
bool writeLocked(const ZelmarcServer& s)
{
    sqlite3* h = nullptr;
    sqlite3_open(s.dbPath().toUtf8().constData(), &h);
    const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return rc == SQLITE_BUSY;
}

// A staff session whose batch runs far longer than any test waits and takes the
// write lock at its first step.
std::unique_ptr<RawClient> startLongWriter(const ZelmarcServer& server)
{
    auto writer = signedOn(server, kStaffLogin, kStaffPassword, kStaffApp);
    writer->sendRaw(proto::encode(proto::Execute{1,
                                                 false,
                                                 {{QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = (")
                                                       + kLongCount + QStringLiteral(") WHERE \"Cust Acct\" = 'H100'"),
                                                   {}}}}));
    return writer;
}

TEST(Greeting, ATcpConnectionThatNeverStartsTlsIsClosed)
{
    ZelmarcServer server(withArgs({QStringLiteral("--greeting-timeout"), QStringLiteral("1")}));
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(silent.waitForConnected(30000));
    EXPECT_TRUE(silent.state() == QAbstractSocket::UnconnectedState || silent.waitForDisconnected(30000));
}

TEST(Greeting, ATlsClientThatNeverSaysHelloIsToldWhyAndClosed)
{
    ZelmarcServer server(withArgs({QStringLiteral("--greeting-timeout"), QStringLiteral("1")}));
    RawClient client(server);
    ASSERT_TRUE(client.encrypted()) << client.tlsError().toStdString();
    EXPECT_TRUE(protocolErrorText(client).contains(QStringLiteral("no greeting")));
    EXPECT_TRUE(client.closedByServer());
}

TEST(SessionCaps, APeerBeyondItsCapIsRefusedWhileOthersAreServed)
{
    ZelmarcServer server(withArgs({QStringLiteral("--max-sessions-per-peer"), QStringLiteral("2")}));
    auto first = std::make_unique<RawClient>(server);
    first->hello();
    RawClient second(server);
    second.hello();
    RawClient third(server);
    EXPECT_TRUE(protocolErrorText(third).contains(QStringLiteral("too many sessions from your address")));
    // Another address is not affected.
    RawClient elsewhere(server, true, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(elsewhere.hello().serverName, QStringLiteral("zelmarcd"));
    EXPECT_TRUE(elsewhere.signOn(kGreenLogin, kGreenPassword).ok);
    // A closed session frees its place.
    first.reset();
    ASSERT_TRUE(eventually([&] {
        RawClient again(server);
        again.sendRaw(proto::encode(proto::Hello{proto::kProtocolVersion, kCorpApp, QStringLiteral("3.21")}));
        const auto f = again.next();
        return f && f->type == proto::MsgType::HelloReply;
    }));
}

TEST(SessionCaps, ConnectionsBeyondTheTotalAreRefused)
{
    ZelmarcServer server(withArgs({QStringLiteral("--max-sessions"), QStringLiteral("2")}));
    RawClient a(server, true, QStringLiteral("127.0.0.2"));
    a.hello();
    RawClient b(server, true, QStringLiteral("127.0.0.3"));
    b.hello();
    RawClient c(server, true, QStringLiteral("127.0.0.4"));
    EXPECT_TRUE(protocolErrorText(c).contains(QStringLiteral("limit of 2 sessions")));
    EXPECT_TRUE(c.closedByServer());
}

TEST(Idle, ASessionStuckInAStatementIsStillDropped)
{
    ZelmarcServer server(withArgs({QStringLiteral("--idle-timeout"), QStringLiteral("1")}));
    auto c = signedOn(server, kStaffLogin, kStaffPassword, kStaffApp);
    c->sendRaw(proto::encode(proto::Query{1, kLongCount, {}}));
    EXPECT_TRUE(protocolErrorText(*c).contains(QStringLiteral("idle")));
    EXPECT_TRUE(c->closedByServer());
}

// A session given up on commits nothing: the batch's first statement has run when
// the second holds it past the idle time-out, and neither is in the file after.
TEST(Idle, ABatchUnderWayWhenTheSessionIsDroppedCommitsNothing)
{
    ZelmarcServer server(withArgs({QStringLiteral("--idle-timeout"), QStringLiteral("1")}));
    auto harbor = signedOn(server, kHarborLogin, kHarborPassword);
    harbor->sendRaw(proto::encode(proto::Execute{
        1,
        false,
        {{QStringLiteral("UPDATE AR_CUSTS SET CorpLastBudget = 7 WHERE \"Cust Acct\" = 'H100'"), {}},
         {QStringLiteral("UPDATE AR_CUSTS SET CorpCurrentBudget = (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n) SELECT count(*) FROM n) WHERE \"Cust Acct\" = 'H100'"),
          {}}}}));
    EXPECT_TRUE(protocolErrorText(*harbor).contains(QStringLiteral("idle")));
    EXPECT_TRUE(harbor->closedByServer());
    ASSERT_TRUE(eventually([&] { return !writeLocked(server); }));
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpLastBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("11000"));
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));
}

TEST(FrameSize, BeforeSignOnOnlySmallFramesAreAccepted)
{
    ZelmarcServer server(withArgs({QStringLiteral("--max-frame-before-signon"), QStringLiteral("4096")}));
    RawClient c(server);
    c.hello();
    // A keep-alive of nulls just over the limit: refused by its header alone.
    std::vector<Value> nulls(5000);
    c.sendRaw(proto::encode(proto::Coded{1, 0, proto::kKeepAlive, nulls}));
    EXPECT_TRUE(protocolErrorText(c).contains(QStringLiteral("exceeds the maximum of 4096")));
    EXPECT_TRUE(c.closedByServer());
}

TEST(FrameSize, AfterSignOnTheFullMaximumApplies)
{
    ZelmarcServer server(withArgs({QStringLiteral("--max-frame-before-signon"), QStringLiteral("4096")}));
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const QueryResult r =
        c->query(QStringLiteral("SELECT :a AS a"), {{QStringLiteral("a"), Value(QString(20000, QLatin1Char('x')))}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows[0][0].toText().size(), 20000);
}

TEST(FrameSize, NullsThatWouldDecodeToManyTimesTheFrameAreRefusedAndCostLittle)
{
    // 40 MiB of nulls: each a byte on the wire and dozens of bytes decoded.
    ZelmarcServer server(withArgs({QStringLiteral("--max-frame"), QStringLiteral("67108864")}));
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const qint64 before = server.peakMemoryKiB();
    proto::Writer w;
    w.u32(9);
    w.u8(0);
    w.u32(std::uint32_t(proto::kKeepAlive));
    const std::uint64_t count = 40u * 1024u * 1024u;
    w.varint(count);
    w.buffer().append(QByteArray(qsizetype(count), char(ValueType::Null)));
    c->sendRaw(w.frame(proto::MsgType::Coded));
    EXPECT_TRUE(protocolErrorText(*c).contains(QStringLiteral("more memory than its size allows")));
    // The frame itself is held once or twice; its decoded form never was.
    RecordProperty("peak_growth_kib", int(server.peakMemoryKiB() - before));
    EXPECT_LT(server.peakMemoryKiB() - before, 400 * 1024);
}

// A batch waiting for another session's write lock gives up after its bounded wait
// and changes nothing, while the other session still holds the lock.
TEST(WriteLock, ABatchWaitsABoundedTimeForTheLockThenIsRefused)
{
    ZelmarcServer server(withArgs({}));
    const auto writer = startLongWriter(server);
    ASSERT_TRUE(eventually([&] { return writeLocked(server); }));
    auto waiter = signedOn(server, kStaffLogin, kStaffPassword, kStaffApp);
    const Outcome o =
        waiter->execute({{QStringLiteral("UPDATE AR_CUSTS SET CorpLastBudget = 1 WHERE \"Cust Acct\" = 'G100'"), {}}});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("locked"))) << o.error.toStdString();
    EXPECT_TRUE(writeLocked(server)) << "the waiter should give up before the writer ends";
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpLastBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'G100'")),
              QStringLiteral("2500"));
}

TEST(Shutdown, StatementsAndWaitsUnderWayEndCleanlyAndTheExitCodeIsZero)
{
    ZelmarcServer server(withArgs({}, true));
    // A batch whose statement runs for a long time, holding the write lock...
    const auto writer = startLongWriter(server);
    ASSERT_TRUE(eventually([&] { return writeLocked(server); }));
    // ... a batch that waits for that lock, and a query that runs for a long time.
    auto waiter = signedOn(server, kStaffLogin, kStaffPassword, kStaffApp);
    waiter->sendRaw(proto::encode(proto::Execute{
        1, false, {{QStringLiteral("UPDATE AR_CUSTS SET CorpLastBudget = 1 WHERE \"Cust Acct\" = 'G100'"), {}}}}));
    auto reader = signedOn(server, kGreenLogin, kGreenPassword);
    reader->sendRaw(proto::encode(proto::Query{1, kLongCount, {}}));
    EXPECT_EQ(server.stop(), 0);
    const QString log = server.logText();
    EXPECT_FALSE(log.contains(QStringLiteral("did not end"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("exception"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("CRITICAL"))) << log.toStdString();
    EXPECT_TRUE(writer->closedByServer());
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'H100'")),
              QStringLiteral("12000.5"));
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT CorpLastBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'G100'")),
              QStringLiteral("2500"));
}

// Resident memory of a process (VmRSS) in KiB.
qint64 residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

TEST(Shutdown, ASessionStillCheckingAPasswordAfterTheGraceIsNamedAndTheExitCodeIsOne)
{
    ZelmarcServer server(withArgs({QStringLiteral("--shutdown-grace"), QStringLiteral("1")}, true));
    const auto pid = pid_t(server.pid());
    RawClient c(server);
    c.hello();
    const qint64 before = residentKiB(pid);
    c.sendRaw(proto::encode(proto::SignOn{kHarborLogin, kHarborPassword}));
    // The Argon2id check, which nothing interrupts, is under way once its 64 MiB fill.
    QElapsedTimer t;
    t.start();
    while (residentKiB(pid) - before < 16 * 1024 && t.elapsed() < 30000)
        QThread::msleep(1);
    ASSERT_GE(residentKiB(pid) - before, 16 * 1024) << "the password check never started";
    ::kill(pid, SIGTERM);
    while (!server.logText().contains(QStringLiteral("shutting down")) && t.elapsed() < 30000)
        QThread::msleep(1);
    // The grace runs from here; the check, held still longer than the grace, cannot end within it.
    ::kill(pid, SIGSTOP);
    QThread::msleep(1500);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(server.stop(), 1);
    const QString log = server.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("did not end within 1 s"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("1 sessions did not end in time; exiting without them")))
        << log.toStdString();
}

}  // namespace
