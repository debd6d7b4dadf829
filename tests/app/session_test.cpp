// The sign-on rules against a real zelmarcd: three attempts, the remote-access
// rule with the machine's address put in by the test, the system lock, and what
// the connected handler shows before the first verdict.
#include "app/locator.h"
#include "app/session.h"
#include "data/tdmsy.h"
#include "net/connection.h"
#include "recordingport.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <gtest/gtest.h>

namespace davu {
namespace {

using test::RecordingWindowPort;

// The warning texts the controller shows, made into QString so the expected warning lists can hold
// them.
const QString kRemote = QString::fromUtf16(kRemoteAccessRefused);
const QString kLocked = QString::fromUtf16(kSystemLocked);

// Processes events until `done` holds. The limit only keeps a broken build from
// hanging; reaching it fails the test.
template <class Pred>
bool runUntil(Pred done)
{
    // Sixty-second limit. Each round processes events for at most 50 ms, so done is checked again
    // at least that often.
    const QDeadlineTimer limit(60000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Re-evaluates done instead of trusting the loop's exit, so a predicate that became true in
    // the last round still passes.
    return done();
}

// Text values for the SY_Mastr row: the remote-access flag, the local network mask and the lock
// flag.
struct Master {
    const char* remoteFlag;
    const char* mask;
    const char* locked;
};

// Seed SQL: one master row carrying the three rule values, and one AR_CORPS row whose login BUYER
// is the user the tests sign on as.
QString masterSql(const Master& m)
{
    return QStringLiteral(
               "INSERT INTO SY_Mastr (Comp_Name, SysAllowRemoteAccessFlag, LocalIPNetworkMask, "
               "\"System Locked?\", Domain_Name) VALUES ('Kestrel Supply', '%1', '%2', '%3', 'kestrel.test');\n"
               "INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode) "
               "VALUES ('BUYER', 'Acme Buying', 'ACME', '');\n")
        .arg(QString::fromUtf8(m.remoteFlag), QString::fromUtf8(m.mask), QString::fromUtf8(m.locked));
}

// One signed-on session, driven through the real connection.
struct Session {
    // Members are built in declaration order. The server starts first, and controller comes last
    // so that it receives connection, sy and port already constructed.
    test::TestServer server;
    Connection connection;
    TdmSY sy;
    RecordingWindowPort port;
    // Counts calls of the start-up callback; run and the tests read it to see whether the session
    // started.
    int startups = 0;
    // Optional extra work done inside the start-up callback, for example throwing an error.
    std::function<void()> onStartup;
    SessionController controller;

    explicit Session(const Master& m, const QString& localAddress = QStringLiteral("10.1.4.7"))
        : server(test::ServerOptions{masterSql(m), false, {}}), controller(connection, sy, port, [this] {
              ++startups;
              if (onStartup)
                  onStartup();
          })
    {
        // BUYER's password is "right"; any other answer is a wrong attempt.
        server.setPassword(QStringLiteral("BUYER"), QStringLiteral("right"));
        // Stands in a fixed machine address, so the remote-access rule is checked against an
        // address each case chooses.
        controller.setLocalAddressProvider([localAddress] { return localAddress; });
        // Points the connection at the test server on loopback and trusts its certificate.
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
        connection.setCaFile(server.caFile());
    }

    // Members are destroyed in reverse order, server last. Closing and waiting here finishes the
    // connection before any member goes.
    ~Session() { connection.closeAndWait(); }

    // Queues one accepted prompt answer per password. The user is typed as lower-case "buyer",
    // although the login row is BUYER.
    void answer(const std::vector<const char*>& passwords)
    {
        for (const char* pw : passwords)
            port.promptAnswers.push_back({true, QStringLiteral("buyer"), QString::fromUtf8(pw)});
    }

    // Activates and runs until the session started, the program was told to end
    // or an error was shown.
    bool run()
    {
        // The prompts, the verdict and start-up all arrive through the event loop that runUntil
        // drives.
        connection.activate();
        return runUntil([this] { return startups > 0 || port.terminated || !port.errors.isEmpty(); });
    }
};

// One rule scenario: the master row, the machine address, the passwords in prompt order, whether
// the session starts, the attempt count the controller reports, and the warnings shown.
struct RuleCase {
    const char* name;
    Master master;
    const char* localAddress;
    std::vector<const char*> passwords;
    bool started;
    int attempts;
    QStringList warnings;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class SignOnRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SignOnRulesTest, DecidesTheSession)
{
    const RuleCase& c = GetParam();
    Session s(c.master, QString::fromUtf8(c.localAddress));
    s.answer(c.passwords);
    // False means none of the three end states was reached within the limit.
    ASSERT_TRUE(s.run());

    // No rule case shows an error; refusals appear as warnings and termination.
    EXPECT_EQ(s.port.errors, QStringList());
    EXPECT_EQ(s.startups, c.started ? 1 : 0) << s.connection.signOnMessage().toStdString() << "\n"
                                             << s.server.logText().toStdString();
    // Each case either starts the session or ends the program, never both.
    EXPECT_EQ(s.port.terminated, !c.started);
    EXPECT_EQ(s.controller.signOnAttempts(), c.attempts);
    EXPECT_EQ(s.port.warnings, c.warnings);
    if (!c.warnings.isEmpty()) {
        EXPECT_FALSE(s.connection.isConnected());  // closed before the warning
    }
    if (c.started) {
        EXPECT_TRUE(s.connection.isConnected());
    }
}

// Remote access allowed, mask 10.1., not locked: only the password decides.
const Master kOpen{"Y", "10.1.", "N"};

INSTANTIATE_TEST_SUITE_P(
    Rules, SignOnRulesTest,
    ::testing::Values(
        RuleCase{"RightFirstTime", kOpen, "10.1.4.7", {"right"}, true, 1, {}},
        RuleCase{"RightAtTheThirdAttempt", kOpen, "10.1.4.7", {"wrong", "wrong", "right"}, true, 3, {}},
        RuleCase{"WrongThreeTimesEndsSilently", kOpen, "10.1.4.7", {"wrong", "wrong", "wrong"}, false, 3, {}},
        RuleCase{"MaskWithDotAdmitsItsNetwork", {"N", "10.1.", "N"}, "10.1.4.7", {"right"}, true, 1, {}},
        RuleCase{"MaskWithDotBarsLongerNumber", {"N", "10.1.", "N"}, "10.10.4.7", {"right"}, false, 1, {kRemote}},
        RuleCase{"MaskWithoutDotComparesText", {"N", "10.1", "N"}, "10.10.4.7", {"right"}, true, 1, {}},
        RuleCase{"MaskWithoutDotAdmitsHundred", {"N", "10.1", "N"}, "10.100.2.3", {"right"}, true, 1, {}},
        RuleCase{"LoopbackAlwaysLocal", {"N", "10.1.", "N"}, "127.0.0.1", {"right"}, true, 1, {}},
        RuleCase{"EmptyMaskAdmitsEveryone", {"N", "", "N"}, "8.8.8.8", {"right"}, true, 1, {}},
        RuleCase{"LowerCaseFlagDoesNotBar", {"n", "10.1.", "N"}, "8.8.8.8", {"right"}, true, 1, {}},
        RuleCase{"RemoteBarredAfterRetries", {"N", "10.1.", "N"}, "8.8.8.8", {"wrong", "right"}, false, 2, {kRemote}},
        RuleCase{"LockedRefuses", {"Y", "", "Y"}, "10.1.4.7", {"right"}, false, 1, {kLocked}},
        RuleCase{"LowerCaseLockDoesNotLock", {"Y", "", "y"}, "10.1.4.7", {"right"}, true, 1, {}},
        RuleCase{"BothRefusalsShowOnlyRemote", {"N", "10.1.", "Y"}, "8.8.8.8", {"right"}, false, 1, {kRemote}}),
    [](const auto& info) { return std::string(info.param.name); });

// The company name from SY_Mastr is the first caption and panel 2 holds the version text. TdmSY
// gets the connection and the user name in upper case, though the prompt answer was lower case.
TEST(SessionController, ConnectedShowsCompanyAndVersionBeforeSignOn)
{
    Session s(kOpen);
    s.answer({"right"});
    ASSERT_TRUE(s.run());
    ASSERT_FALSE(s.port.captions.isEmpty());
    EXPECT_EQ(s.port.captions.first(), u"Kestrel Supply");
    EXPECT_EQ(s.port.panels.value(2), u"ORVEX Extranet Software v3.21");
    EXPECT_EQ(s.sy.connection(), &s.connection);
    EXPECT_EQ(s.sy.OvGetUserName(), u"BUYER");
}

// A declined prompt ends the program, and start-up never runs.
TEST(SessionController, CancelledPromptEndsTheProgram)
{
    Session s(kOpen);
    s.port.promptAnswers.push_back({false, {}, {}});
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(s.port.terminated);
    EXPECT_EQ(s.startups, 0);
}

// An exception from the start-up callback must come out as its message in the port's errors,
// without ending the program.
TEST(SessionController, StartUpErrorIsShownNotThrown)
{
    Session s(kOpen);
    s.answer({"right"});
    s.onStartup = [] { throw ServerError(QStringLiteral("no such table: AR_CORPS")); };
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.port.errors, QStringList{QStringLiteral("no such table: AR_CORPS")});
    EXPECT_FALSE(s.port.terminated);
}

TEST(SessionController, UncheckableAccessRulesDoNotStartTheSession)
{
    // Not connected: the system master cannot be loaded, so the rules cannot be
    // applied and the start-up sequence must not run.
    Connection connection;
    TdmSY sy;
    RecordingWindowPort port;
    int startups = 0;
    SessionController controller(connection, sy, port, [&] { ++startups; });
    // Reported as a good attempt although nothing is connected: exactly one error and no start-up
    // are expected.
    controller.onLoginAttempt(true);
    EXPECT_EQ(port.errors.size(), 1);
    EXPECT_EQ(startups, 0);
}

// The test expects onConnected, on an unconnected connection set to port 9399, to attach nothing
// to TdmSY and to show no caption, panel or error.
TEST(SessionController, DirectoryConnectionIsNotASession)
{
    Connection connection;
    connection.setPort(9399);
    TdmSY sy;
    RecordingWindowPort port;
    SessionController controller(connection, sy, port, [] {});
    controller.onConnected();
    EXPECT_EQ(sy.connection(), nullptr);
    EXPECT_TRUE(port.captions.isEmpty());
    EXPECT_TRUE(port.panels.isEmpty());
    EXPECT_TRUE(port.errors.isEmpty());
}

// A whole start: site from the program's name, the directory, the session server.
struct StartCase {
    const char* name;
    bool directoryUp;  // up: it names the session server; down: the demo endpoint is the session server
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartSessionTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartSessionTest, SignsOnWherever)
{
    const StartCase& c = GetParam();
    // Loopback as the machine address, which every mask admits, so only the route to the server is
    // under test.
    Session s(kOpen, QStringLiteral("127.0.0.1"));
    s.answer({"right"});

    QTemporaryDir folder;
    // The list maps ABC to the session server's own loopback port, so the directory's answer leads
    // to the running server.
    QFile sites(QDir(folder.path()).filePath(QStringLiteral("sites.txt")));
    ASSERT_TRUE(sites.open(QIODevice::WriteOnly));
    sites.write(QStringLiteral("ABC 127.0.0.1 %1\n").arg(s.server.port()).toUtf8());
    sites.close();
    std::unique_ptr<test::TestServer> directory;
    LocatorConfig config;
    config.directoryHost = QStringLiteral("127.0.0.1");
    // When the directory is up, it is started and the demo host is a .invalid name, so success can
    // come only through the directory. When it is down, the directory port is closed and the demo
    // endpoint points at the session server.
    if (c.directoryUp) {
        directory = std::make_unique<test::TestServer>(
            test::ServerOptions{{}, false, {QStringLiteral("--directory"), sites.fileName()}});
        config.directoryPort = directory->port();
        config.demoHost = QStringLiteral("demo.invalid");
    } else {
        // Goes out of scope at the end of this block, leaving its port with no listener.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        config.directoryPort = closed.serverPort();
        config.demoHost = QStringLiteral("127.0.0.1");
        config.demoPort = s.server.port();
    }

    // No file exists at DavuABC; its name alone yields site ABC.
    const QString program = QDir(folder.path()).filePath(QStringLiteral("DavuABC"));
    // --ca carries the test server's CA file in the arguments; as an option with a value, it is
    // not read as a site.
    StartSessionConnection(s.connection, program, {QStringLiteral("--ca"), s.server.caFile()}, config);
    ASSERT_TRUE(runUntil([&] { return s.startups > 0 || s.port.terminated || !s.port.errors.isEmpty(); }));

    EXPECT_EQ(s.port.errors, QStringList());
    EXPECT_EQ(s.startups, 1);
    EXPECT_EQ(s.port.captions.value(0), u"Kestrel Supply");
    // With the directory up, its answer is saved in DavuABC.ini, so the session port reads back.
    // With the demo fallback nothing is saved and the port reads 0.
    EXPECT_EQ(ReadServerIni(ProgramIniPath(program)).port, c.directoryUp ? s.server.port() : 0);
}

INSTANTIATE_TEST_SUITE_P(Directory, StartSessionTest,
                         ::testing::Values(StartCase{"DirectoryNamesTheServer", true},
                                           StartCase{"DirectoryDownGivesDemo", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalIPv4Address, FirstOfTheHostNameWithLoopbackAsLocal)
{
    // Builds a QHostAddress list from address texts.
    const auto list = [](std::initializer_list<const char*> texts) {
        QList<QHostAddress> out;
        for (const char* t : texts)
            out << QHostAddress(QString::fromLatin1(t));
        return out;
    };
    const struct {
        const char* name;
        QList<QHostAddress> ofName, ofInterfaces;
        const char* expected;
    } cases[] = {
        {"name_on_the_lan", list({"192.168.1.20", "10.0.0.2"}), list({"10.0.0.2"}), "192.168.1.20"},
        {"name_on_loopback_is_this_machine", list({"127.0.0.1"}), list({"127.0.0.1", "10.0.0.2"}), "127.0.0.1"},
        {"debian_style_loopback_name", list({"127.0.1.1"}), list({"10.0.0.2"}), "127.0.0.1"},
        {"ipv6_before_ipv4", list({"fe80::1", "192.168.1.20"}), list({}), "192.168.1.20"},
        {"name_without_ipv4_takes_an_interface", list({"::1"}), list({"127.0.0.1", "::1", "10.0.0.2"}), "10.0.0.2"},
        {"nothing_at_all", list({}), list({}), "127.0.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstIPv4Address(c.ofName, c.ofInterfaces), QString::fromLatin1(c.expected)) << c.name;
    // This machine: what its own name resolves to, not an interface's address.
    QString first;
    // The same rule applied to this machine's real name resolution. The check is skipped when the
    // name has no IPv4 address, since the interface fallback then depends on the machine.
    for (const QHostAddress& a : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && first.isEmpty())
            first = a.isLoopback() ? u"127.0.0.1"_qs : a.toString();
    if (!first.isEmpty()) {
        EXPECT_EQ(LocalIPv4Address(), first);
    }
}

// Whatever the machine, the result must parse as an IPv4 address.
TEST(LocalIPv4Address, IsDottedIPv4)
{
    const QString a = LocalIPv4Address();
    QHostAddress parsed;
    ASSERT_TRUE(parsed.setAddress(a)) << a.toStdString();
    EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol);
}

}  // namespace
}  // namespace davu
