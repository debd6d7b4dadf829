// The connection against a real zelmarcd on loopback: connecting, the sign-on
// prompt and verdicts, request waits, errors, lost connections and time-outs.
#include "core/errors.h"
#include "net/connection.h"
#include "slowlink.h"
#include "testserver.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::test;
using namespace std::chrono_literals;

namespace {

// A company row with remote access 'Y', the corporate login ACME and the staff user ADMIN;
// passwords are set separately by each suite or test.
const char* kFixture = R"sql(
INSERT INTO SY_Mastr (Comp_Name, SysAllowRemoteAccessFlag, "System Locked?") VALUES ('Northwind Supply', 'Y', 'N');
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode) VALUES ('ACME', 'Acme Stores', 'ACME', '');
INSERT INTO SY_USERS ("User Name", "Full Name") VALUES ('ADMIN', 'Office Admin');
)sql";

// Records what a query streams: the columns, every value in one flat list (row k of a two-column
// result at 2k and 2k + 1), how many chunks came, and the total and end mark, so a stream cut
// short shows ended false.
struct Collect : RowSink {
    std::vector<proto::Column> columns;
    std::vector<Value> values;
    int chunks = 0;
    std::uint64_t total = 0;
    bool ended = false;
    void begin(const std::vector<proto::Column>& c) override { columns = c; }
    void rows(std::vector<Value>&& v, std::uint32_t) override
    {
        ++chunks;
        // Moves the chunk's values onto the end; the count argument is not used.
        values.insert(values.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    }
    void end(std::uint64_t t) override
    {
        total = t;
        ended = true;
    }
};

// One server is shared by every test of the suite and made once, so its passwords are set once;
// the tests read from it and the one update changes no row.
class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TestServer({.fixtureSql = kFixture});
        server->setPassword("ACME", "secret1");
        server->setPassword("ADMIN", "staffpw", true);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // A connection to the shared server that answers the prompt from `answers`
    // (user, password); an exhausted list cancels the prompt.
    std::unique_ptr<Connection> make(std::vector<std::pair<QString, QString>> answers = {})
    {
        // Connects to loopback with the server's CA file; without it the certificate is refused,
        // as ServerTrust shows.
        auto c = std::make_unique<Connection>();
        c->setAddress("127.0.0.1");
        c->setPort(server->port());
        c->setCaFile(server->caFile());
        // The answers sit behind a shared_ptr so the captured lambda can consume them front first;
        // it also captures this to count prompts, so the connection must not prompt after the
        // fixture is gone.
        auto queue = std::make_shared<std::vector<std::pair<QString, QString>>>(std::move(answers));
        c->setSignOnPrompt([queue, this](QString& u, QString& p) {
            ++prompts;
            // Returning false is how the prompt is cancelled.
            if (queue->empty())
                return false;
            u = queue->front().first;
            p = queue->front().second;
            queue->erase(queue->begin());
            return true;
        });
        return c;
    }

    static TestServer* server;
    // Counts prompt calls for the current test only.
    int prompts = 0;
};

TestServer* ServerTest::server = nullptr;

TEST_F(ServerTest, StateTextFollowsTheConnection)
{
    auto c = make({{"acme", "secret1"}});
    QSignalSpy texts(c.get(), &Connection::stateTextChanged);
    QSignalSpy verdicts(c.get(), &Connection::signOnVerdict);
    EXPECT_EQ(c->stateText(), "No Connection");
    c->activate();
    // The verdict signal marks the end of connecting and signing on.
    ASSERT_TRUE(verdicts.wait(30000));
    const QString connectedText = QStringLiteral("Connected to 127.0.0.1:%1").arg(server->port());
    EXPECT_EQ(c->stateText(), connectedText);
    c->closeAndWait();
    EXPECT_EQ(c->stateText(), "No Connection");
    // Runs pending events before the spy is counted; exactly two texts mean no other state text
    // was shown in between.
    QCoreApplication::processEvents();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.at(0).at(0).toString(), connectedText);
    EXPECT_EQ(texts.at(1).at(0).toString(), "No Connection");
}

// One sign-on scenario: application name, answers in order, the verdict expected for each answered
// prompt, and whether it ends cancelled.
struct SignOnCase {
    const char* name;
    const char* app;
    std::vector<std::pair<QString, QString>> answers;
    std::vector<bool> verdicts;  // one per attempt
    bool cancelledAtEnd;
};
void PrintTo(const SignOnCase& c, std::ostream* os) { *os << c.name; }

class SignOn : public ServerTest, public ::testing::WithParamInterface<SignOnCase> {};

// Every refused verdict is answered with retrySignOn(), as the session does.
TEST_P(SignOn, PromptVerdictAndRetry)
{
    const auto& tc = GetParam();
    auto c = make(tc.answers);
    c->setAppName(tc.app);
    std::vector<bool> verdicts;
    bool cancelled = false;
    QEventLoop loop;
    QObject::connect(c.get(), &Connection::signOnVerdict, c.get(), [&](bool ok) {
        verdicts.push_back(ok);
        if (ok)
            loop.quit();
        else
            c->retrySignOn();
    });
    QObject::connect(c.get(), &Connection::signOnCancelled, c.get(), [&] {
        cancelled = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    c->activate();
    loop.exec();
    EXPECT_EQ(verdicts, tc.verdicts);
    EXPECT_EQ(cancelled, tc.cancelledAtEnd);
    EXPECT_EQ(c->isSignedOn(), !tc.verdicts.empty() && tc.verdicts.back());
    // Each attempt costs one prompt and a cancel one more, e.g. CorporateLoginIsNoStaffUser has
    // one refusal and then a prompt that returns false, 2 prompts.
    EXPECT_EQ(prompts, int(tc.verdicts.size()) + (tc.cancelledAtEnd ? 1 : 0));
    if (c->isSignedOn()) {
        // The user name is the login as typed in the accepted attempt, "acme" in lower case in the
        // first row.
        EXPECT_EQ(c->userName(), tc.answers.at(tc.verdicts.size() - 1).first);
    }
}

// Under ZCorpAcct the corporate login is accepted in any case; under the other application name
// the staff user ADMIN is accepted and ACME is refused.
INSTANTIATE_TEST_SUITE_P(
    Logins, SignOn,
    ::testing::Values(
        SignOnCase{"CorporateLoginAnyCase", "ZCorpAcct", {{"acme", "secret1"}}, {true}, false},
        SignOnCase{"StaffUserWithOtherApplication", "ZonveyAR", {{"ADMIN", "staffpw"}}, {true}, false},
        SignOnCase{"CorporateLoginIsNoStaffUser", "ZonveyAR", {{"ACME", "secret1"}}, {false}, true},
        SignOnCase{
            "WrongPasswordThenRight", "ZCorpAcct", {{"ACME", "nope"}, {"ACME", "secret1"}}, {false, true}, false},
        SignOnCase{"UnknownLoginThenCancel", "ZCorpAcct", {{"NOBODY", "x"}}, {false}, true},
        SignOnCase{"CancelAtOnce", "ZCorpAcct", {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The session loads the system master from its connected() handler, inside the
// event that delivers the connection, before the prompt: a wait inside a handler.
TEST_F(ServerTest, QueryInsideConnectedHandlerBeforeSignOn)
{
    auto c = make({{"ACME", "secret1"}});
    Collect master;
    bool promptedBeforeMaster = false;
    // Runs before the prompt; the query must finish inside the handler, and its rows are checked
    // after the verdict.
    QObject::connect(c.get(), &Connection::connected, c.get(), [&] {
        promptedBeforeMaster = prompts > 0;
        c->query("SELECT Comp_Name FROM SY_Mastr", {}, master);
    });
    QSignalSpy verdicts(c.get(), &Connection::signOnVerdict);
    c->activate();
    ASSERT_TRUE(verdicts.wait(30000));
    EXPECT_FALSE(promptedBeforeMaster);
    ASSERT_EQ(master.values.size(), 1u);
    EXPECT_EQ(master.values[0], Value("Northwind Supply"));
    EXPECT_TRUE(verdicts.at(0).at(0).toBool());
}

TEST_F(ServerTest, DirectoryStyleOpenWithoutSignOn)
{
    auto c = make();
    // Without sign-on the connection still opens, but a query is refused with ServerError while
    // not signed on.
    c->setSignOnMode(Connection::SignOnMode::None);
    QSignalSpy connected(c.get(), &Connection::connected);
    ASSERT_TRUE(c->openAndWait(30s)) << c->errorText().toStdString();
    // Pending events run so the connected signal is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(connected.size(), 1);
    EXPECT_EQ(prompts, 0);
    EXPECT_FALSE(c->isSignedOn());
    Collect rows;
    EXPECT_THROW(c->query("SELECT CorpAcctName FROM AR_CORPS", {}, rows), ServerError);
    c->closeAndWait();
    EXPECT_FALSE(c->isConnected());
}

// The locator borrows the session's connection object for the directory
// lookup, then points it elsewhere and activates it again.
TEST_F(ServerTest, ClosedConnectionCanBeActivatedAgain)
{
    // Opened and closed once without sign-on, then switched to prompting: the reactivated
    // connection connects once, prompts once and signs on.
    auto c = make({{"ACME", "secret1"}});
    c->setSignOnMode(Connection::SignOnMode::None);
    ASSERT_TRUE(c->openAndWait(30s));
    c->closeAndWait();
    c->setSignOnMode(Connection::SignOnMode::Prompt);
    QSignalSpy connected(c.get(), &Connection::connected);
    QSignalSpy verdicts(c.get(), &Connection::signOnVerdict);
    c->activate();
    ASSERT_TRUE(verdicts.wait(30000));
    EXPECT_EQ(connected.size(), 1);
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(c->isSignedOn());
}

TEST_F(ServerTest, RowsStreamInChunksWithColumnTypes)
{
    auto c = connectSignedOn(*server, "ACME", "secret1");
    Collect rows;
    // :Last binds to the "Last" entry; the result is 20000 rows of 2 columns, 40000 values, which
    // must arrive in more than one chunk.
    c->query(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :Last) "
        "SELECT x, 'row ' || x AS label FROM n",
        {{"Last", Value(20000)}}, rows);
    ASSERT_EQ(rows.columns.size(), 2u);
    EXPECT_EQ(rows.columns[0].name, "x");
    EXPECT_EQ(rows.columns[1].name, "label");
    ASSERT_EQ(rows.values.size(), 40000u);
    EXPECT_TRUE(rows.ended);
    EXPECT_EQ(rows.total, 20000u);
    EXPECT_GT(rows.chunks, 1);
    // Row 20000, the last, sits at 2 * 19999 and the index after it.
    EXPECT_EQ(rows.values[2 * 19999], Value(20000));
    EXPECT_EQ(rows.values[2 * 19999 + 1], Value("row 20000"));
}

TEST_F(ServerTest, ServerErrorCarriesTheTextAndTheSessionGoesOn)
{
    auto c = connectSignedOn(*server, "ACME", "secret1");
    Collect rows;
    try {
        // A query naming an unknown column; the server's message must name it.
        c->query("SELECT nosuchcolumn FROM SY_Mastr", {}, rows);
        FAIL() << "no error";
    } catch (const ServerError& e) {
        EXPECT_TRUE(e.text().contains("nosuchcolumn")) << e.text().toStdString();
    }
    // The same connection serves the next query.
    c->query("SELECT Comp_Name FROM SY_Mastr", {}, rows);
    EXPECT_EQ(rows.values.size(), 1u);
}

TEST_F(ServerTest, KeepAliveNeedsNoAnswer)
{
    auto c = connectSignedOn(*server, "ACME", "secret1");
    // send() expects no answer; the query after it must get its own rows, not a reply to the
    // keep-alive.
    c->send(proto::kKeepAlive, {"KeepAlive"});
    Collect rows;
    c->query("SELECT Comp_Name FROM SY_Mastr", {}, rows);
    EXPECT_EQ(rows.values.size(), 1u);
}

TEST_F(ServerTest, UpdateThatChangesNoRowIsRecordGone)
{
    auto c = connectSignedOn(*server, "ACME", "secret1");
    try {
        // No AR_CORPS row has the login NOSUCH, so the update changes none, and with the second
        // argument true that becomes a RecordGoneError with this fixed text.
        c->execute({{"UPDATE \"AR_CORPS\" SET \"CACurrentBudget\" = :p1 WHERE \"CorpAcctLogin\" = :k1",
                     {{"p1", Value(Currency::fromWhole(5))}, {"k1", Value("NOSUCH")}}}},
                   true);
        FAIL() << "no error";
    } catch (const RecordGoneError& e) {
        EXPECT_EQ(e.text(), "The record was changed or removed on the server since it was read.");
    }
}

// A site to look up and the reply the directory gives for it.
struct DirectoryCase {
    const char* name;
    const char* site;
    std::vector<Value> reply;
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class Directory : public ::testing::TestWithParam<DirectoryCase> {
protected:
    // A separate server, started with --directory naming the sites file.
    static void SetUpTestSuite() { server = new TestServer({.extraArgs = {"--directory", sitesFile()}}); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static QString sitesFile()
    {
        // Static, so the directory and its file last until the program ends while the server reads
        // them; each line names a site, a host and a port.
        static QTemporaryDir dir;
        const QString path = dir.filePath("sites");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("# site host port\nABC srv.example 9410\n");
        return path;
    }
    static TestServer* server;
};

TestServer* Directory::server = nullptr;

// The lookup the server locator makes: no sign-on, open with a wait, one coded
// request, close with a wait.
TEST_P(Directory, LookupWithoutSignOn)
{
    Connection c;
    c.setAddress("127.0.0.1");
    c.setPort(server->port());
    c.setCaFile(server->caFile());
    c.setSignOnMode(Connection::SignOnMode::None);
    // Neither sign-on nor the connect action, so the only traffic is the one directory request.
    c.setConnectAction(Connection::ConnectAction::None);
    ASSERT_TRUE(c.openAndWait(30s)) << c.errorText().toStdString();
    // A known site gives its host and its port as a 64-bit integer; an unknown one gives a null
    // value and 0.
    EXPECT_EQ(c.request(proto::kServerDirectory, {Value(QString::fromUtf8(GetParam().site))}), GetParam().reply);
    c.closeAndWait();
    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ(c.stateText(), "No Connection");
}

INSTANTIATE_TEST_SUITE_P(
    Sites, Directory,
    ::testing::Values(DirectoryCase{"KnownSite", "ABC", {Value("srv.example"), Value(std::int64_t(9410))}},
                      DirectoryCase{"UnknownSite", "XYZ", {Value(), Value(std::int64_t(0))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerTrust, CertificateFromUnknownAuthorityIsRefused)
{
    // A server of its own for this test.
    TestServer server({.fixtureSql = kFixture});
    Connection c;
    c.setAddress("127.0.0.1");
    c.setPort(server.port());  // no CA file: the test CA is not trusted
    QSignalSpy errors(&c, &Connection::socketError);
    QSignalSpy connected(&c, &Connection::connected);
    c.activate();
    // The refusal arrives as socketError text naming the certificate, and connected never fires.
    ASSERT_TRUE(errors.wait(30000));
    const QString text = errors.at(0).at(0).toString();
    EXPECT_TRUE(text.contains("certificate", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(connected.size(), 0);
    EXPECT_EQ(c.stateText(), "No Connection");
}

TEST(ServerLoss, KilledDuringAWaitEndsItWithConnectionError)
{
    // A server of its own, since this test kills it.
    TestServer server({.fixtureSql = kFixture});
    server.setPassword("ACME", "secret1");
    auto c = connectSignedOn(server, "ACME", "secret1");
    QSignalSpy disconnected(c.get(), &Connection::disconnected);
    // While paused, the server cannot answer before the busy hook kills it.
    server.pause();  // the request waits for certain
    // The hook fires with true when the request starts waiting; killing the server there ends the
    // wait with a lost-connection error.
    c->setBusyHook([&](bool busy) {
        if (busy)
            server.kill();
    });
    Collect rows;
    try {
        c->query("SELECT Comp_Name FROM SY_Mastr", {}, rows);
        FAIL() << "no error";
    } catch (const ConnectionError& e) {
        EXPECT_EQ(e.text(), "Connection to the server was lost");
    }
    EXPECT_FALSE(c->isConnected());
    EXPECT_EQ(c->stateText(), "No Connection");
    // disconnected fires once, either already or within 30 seconds.
    EXPECT_TRUE(disconnected.size() == 1 || disconnected.wait(30000));
    // Once the connection is lost, a new query throws at once.
    EXPECT_THROW(c->query("SELECT 1", {}, rows), ConnectionError);
}

TEST(ServerTimeout, SilentServerEndsTheWaitWithConnectionError)
{
    TestServer server({.fixtureSql = kFixture});
    server.setPassword("ACME", "secret1");
    auto c = connectSignedOn(server, "ACME", "secret1");
    // 300 ms, so the paused server's silence ends the wait quickly.
    c->setTimeout(300ms);
    std::vector<bool> busy;
    c->setBusyHook([&](bool b) { busy.push_back(b); });
    QSignalSpy finished(c.get(), &Connection::waitFinished);
    server.pause();
    Collect rows;
    EXPECT_THROW(c->query("SELECT Comp_Name FROM SY_Mastr", {}, rows), ConnectionError);
    // Busy is reported on and then off once, and waitFinished fires once, even though the wait
    // failed.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(c->isBusy());
    server.resume();
    // The late answer is dropped; the next request, another query, gets its
    // own answer and not the late one.
    c->setTimeout(30s);
    Collect again;
    c->query("SELECT CorpAcctName FROM AR_CORPS", {}, again);
    EXPECT_EQ(again.values, std::vector<Value>{Value("Acme Stores")});
}

// A large answer over a slow line: about 2.4 MB at 96 KiB every 50 ms needs at
// least 25 ticks, over a second in all and so more than the one-second limit, but
// something arrives all the time. The limit counts from the last data, so the
// answer arrives whole.
TEST(SlowLine, SteadyAnswerLongerThanTheLimitArrivesWhole)
{
    TestServer server({.fixtureSql = kFixture});
    server.setPassword("ACME", "secret1");
    SlowLink link(server.port(), 96 * 1024, 50ms);
    auto c = connectSignedOn(server, "ACME", "secret1", "ZCorpAcct", link.port());
    // One second allowed between data, counted from the last bytes received.
    c->setTimeout(1s);
    const qint64 before = link.forwarded();
    Collect rows;
    c->query(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2400) "
        "SELECT x, printf('%1000s', x) AS pad FROM n",
        {}, rows);
    EXPECT_TRUE(rows.ended);
    EXPECT_EQ(rows.total, 2400u);
    // Each row pads to 1000 characters, so at least 2,400,000 bytes pass through the link.
    EXPECT_GT(link.forwarded() - before, 2400 * 1000);
}

// The same line falling silent half-way: the wait ends one limit after the last data.
TEST(SlowLine, LineThatFallsSilentEndsTheWait)
{
    TestServer server({.fixtureSql = kFixture});
    server.setPassword("ACME", "secret1");
    SlowLink link(server.port(), 96 * 1024, 50ms);
    auto c = connectSignedOn(server, "ACME", "secret1", "ZCorpAcct", link.port());
    c->setTimeout(1s);
    // Stalls the link as soon as the first chunk of rows arrives, so data stops mid-answer.
    struct StallAfterFirstChunk : Collect {
        SlowLink* link = nullptr;
        void rows(std::vector<Value>&& v, std::uint32_t n) override
        {
            Collect::rows(std::move(v), n);
            link->stall();
        }
    } rows;
    rows.link = &link;
    try {
        c->query(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2400) "
            "SELECT x, printf('%1000s', x) AS pad FROM n",
            {}, rows);
        FAIL() << "no error";
    } catch (const ConnectionError& e) {
        // The message carries the limit in seconds, 1 here.
        EXPECT_EQ(e.text(), "The server sent nothing for 1 seconds");
    }
    // At least one chunk came and the end never did.
    EXPECT_GE(rows.chunks, 1);
    EXPECT_FALSE(rows.ended);
}

}  // namespace
