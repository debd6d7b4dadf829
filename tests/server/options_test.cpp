// Options of `serve` from the command line and the config file.
#include "core/errors.h"
#include "server/options.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

// The options every case below needs: --db, --cert and --key. Each test appends its own options to
// this list.
const QStringList kRequired = {QStringLiteral("--db"),  QStringLiteral("z.db"),  QStringLiteral("--cert"),
                               QStringLiteral("c.pem"), QStringLiteral("--key"), QStringLiteral("k.pem")};

// The config file takes "key = value" lines, and a line starting with '#' is skipped. The keys are
// the option names without their dashes. --idle-timeout 60 on the command line replaces the file's
// 1200, while the values that only the file gives are kept.
TEST(ServeOptions, TheCommandLineOverridesTheConfigFile)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("zelmarcd.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "# site server\nidle-timeout = 1200\nlisten = 0.0.0.0:9500\nspool = /var/spool/zelmarc\nstatement-timeout = "
        "45\n");
    f.close();
    const ServeOptions o = parseServeOptions(kRequired
                                             + QStringList{QStringLiteral("--config"), f.fileName(),
                                                           QStringLiteral("--idle-timeout"), QStringLiteral("60")});
    EXPECT_EQ(o.idleTimeoutSeconds, 60);
    EXPECT_EQ(o.listenPort, 9500);
    EXPECT_EQ(o.spoolDir, QStringLiteral("/var/spool/zelmarc"));
    EXPECT_EQ(o.statementTimeoutSeconds, 45);
}

// First the defaults with no config file: at least 500 sessions in total and from one peer, a
// 65536-byte (64 KiB) frame before sign-on, a 10-second greeting timeout and no mail domains. Then
// every limit is read from the file. Mail domains are lower-cased and trimmed, so "Harbor.example,
// fax.example" gives harbor.example and fax.example.
TEST(ServeOptions, LimitsHaveDefaultsForFiveHundredSessionsFromOneAddressAndComeFromTheConfigFile)
{
    const ServeOptions d = parseServeOptions(kRequired);
    EXPECT_GE(d.maxSessions, 500);
    EXPECT_GE(d.maxSessionsPerPeer, 500);
    EXPECT_EQ(d.maxFrameBeforeSignOn, 64u * 1024u);
    EXPECT_EQ(d.greetingTimeoutSeconds, 10);
    EXPECT_TRUE(d.mailDomains.isEmpty());

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("zelmarcd.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "max-sessions = 50\nmax-sessions-per-peer = 5\ngreeting-timeout = 3\nmax-frame-before-signon = 8192\n"
        "password-checks = 2\nsignon-failures = 3\nsignon-window = 30\nsignon-block = 90\nshutdown-grace = 4\n"
        "mail-domains = Harbor.example, fax.example\nmail-max-bytes = 1000000\nmail-per-hour = 7\n");
    f.close();
    const ServeOptions o = parseServeOptions(kRequired + QStringList{QStringLiteral("--config"), f.fileName()});
    EXPECT_EQ(o.maxSessions, 50);
    EXPECT_EQ(o.maxSessionsPerPeer, 5);
    EXPECT_EQ(o.greetingTimeoutSeconds, 3);
    EXPECT_EQ(o.maxFrameBeforeSignOn, 8192u);
    EXPECT_EQ(o.passwordChecks, 2);
    EXPECT_EQ(o.signOnFailures, 3);
    EXPECT_EQ(o.signOnWindowSeconds, 30);
    EXPECT_EQ(o.signOnBlockSeconds, 90);
    EXPECT_EQ(o.shutdownGraceSeconds, 4);
    EXPECT_EQ(o.mailDomains, (QStringList{QStringLiteral("harbor.example"), QStringLiteral("fax.example")}));
    EXPECT_EQ(o.mailMaxBytes, 1000000);
    EXPECT_EQ(o.mailPerHour, 7);
}

// A set of arguments parseServeOptions must refuse, with a piece of the error text that names the
// problem.
struct BadOptionCase {
    const char* name;
    QStringList args;
    QString error;
};

class BadServeOptions : public ::testing::TestWithParam<BadOptionCase> {};

// Accepting the arguments fails the test. A refusal passes only if the Error text contains the
// expected piece.
TEST_P(BadServeOptions, NameWhatIsWrong)
{
    try {
        parseServeOptions(GetParam().args);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(GetParam().error)) << e.text().toStdString();
    }
}

// NoCertificate has neither --cert nor --key, and the error names --cert. A port of 70000 is above
// 65535. A zero timeout or session cap is refused, and so is a value that is not a number.
// --max-frame-before-signon 8192 is refused because it is larger than --max-frame 4096. A mail
// domain may not contain "@". An unknown option is named in the error, and an option at the end
// with no value after it "needs a value".
INSTANTIATE_TEST_SUITE_P(
    Args, BadServeOptions,
    ::testing::Values(
        BadOptionCase{"NoDatabase",
                      {QStringLiteral("--cert"), QStringLiteral("c"), QStringLiteral("--key"), QStringLiteral("k")},
                      QStringLiteral("--db")},
        BadOptionCase{"NoCertificate", {QStringLiteral("--db"), QStringLiteral("z.db")}, QStringLiteral("--cert")},
        BadOptionCase{"ListenWithoutPort",
                      kRequired + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1")},
                      QStringLiteral("HOST:PORT")},
        BadOptionCase{"PortTooLarge",
                      kRequired + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")},
                      QStringLiteral("invalid port")},
        BadOptionCase{"TinyMaximumFrame", kRequired + QStringList{QStringLiteral("--max-frame"), QStringLiteral("10")},
                      QStringLiteral("--max-frame")},
        BadOptionCase{"IdleTimeoutZero", kRequired + QStringList{QStringLiteral("--idle-timeout"), QStringLiteral("0")},
                      QStringLiteral("--idle-timeout")},
        BadOptionCase{"SessionCapZero", kRequired + QStringList{QStringLiteral("--max-sessions"), QStringLiteral("0")},
                      QStringLiteral("--max-sessions")},
        BadOptionCase{"GreetingTimeoutNotANumber",
                      kRequired + QStringList{QStringLiteral("--greeting-timeout"), QStringLiteral("soon")},
                      QStringLiteral("--greeting-timeout")},
        BadOptionCase{"FrameBeforeSignOnAboveTheMaximum",
                      kRequired
                          + QStringList{QStringLiteral("--max-frame"), QStringLiteral("4096"),
                                        QStringLiteral("--max-frame-before-signon"), QStringLiteral("8192")},
                      QStringLiteral("--max-frame-before-signon")},
        BadOptionCase{"MailDomainWithAnAddress",
                      kRequired + QStringList{QStringLiteral("--mail-domains"), QStringLiteral("a@b.example")},
                      QStringLiteral("--mail-domains")},
        BadOptionCase{"StatementTimeoutZero",
                      kRequired + QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("0")},
                      QStringLiteral("--statement-timeout")},
        BadOptionCase{"UnknownOption", kRequired + QStringList{QStringLiteral("--colour"), QStringLiteral("blue")},
                      QStringLiteral("unknown option --colour")},
        BadOptionCase{"ValueMissing", kRequired + QStringList{QStringLiteral("--files")},
                      QStringLiteral("needs a value")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
