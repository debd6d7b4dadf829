// `davu --compliance` end to end: the real program against a real zelmarcd with
// the window fixture (three locations; Widget P1 EA bought by Store 12 on 3 Jan
// 2024 and Harbor Road on 2 Feb 2024; Gadget P2 without a size by Harbor Road),
// signed on as BUYER with --as-of 2024-03-15. The printed list is the window's,
// byte for byte; --mail puts the window's mail text into the server's spool.
#include "messaging/mimereader.h"
#include "programrun.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace davu::test {
namespace {

// Lets gtest show a QString as quoted text when an expectation on it fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Reads the window fixture's SQL and appends an UPDATE that gives every AR_CORPS row the same
// alert address, so the mail test has a To and From to check. EXPECT_TRUE is used because gtest's
// ASSERT macros need a void function. If the file will not open, readAll gives nothing and the
// server starts with only the UPDATE.
ServerOptions fixture()
{
    QFile f(QStringLiteral(DAVU_WINDOW_FIXTURE));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    ServerOptions o;
    o.fixtureSql = QString::fromUtf8(f.readAll())
                   + QStringLiteral("UPDATE AR_CORPS SET CAAlertToAddress = 'alerts@acme.example';\n");
    return o;
}

using Outcome = ProgramRun;

class ComplianceCommand : public ::testing::Test {
protected:
    // Built from the fixture when the test object is made, before SetUp runs. gtest makes a new
    // object for each test, so each test gets its own server and spool.
    TestServer server{fixture()};
    void SetUp() override { server.setPassword("BUYER", "pw-buyer"); }

    // Every run signs on as "buyer" with the password SetUp stored, sent on standard input. It
    // fixes the date at 2024-03-15 so day windows give the same rows on any day. The test's own
    // arguments come after these.
    Outcome run(const QStringList& more)
    {
        return runProgram(QStringLiteral(DAVU_BINARY),
                          QStringList{QStringLiteral("127.0.0.1:%1").arg(server.port()), "--ca", server.caFile(),
                                      "--user", "buyer", "--password-stdin", "--as-of", "2024-03-15"}
                              + more,
                          QStringLiteral("pw-buyer"));
    }
};

// Expected blocks use CRLF line ends and a tab after each padded label. Locations print in name
// order (Harbor Road, Mill Street, Store 12), and the whole list ends with one more CRLF.
const char* kHeader = "Product:  \tWidget\r\nCode:     \tP1 EA\r\nSupplier: \tAcme Supply\r\n\r\n";
const char* kHarbor = "Harbor Road  in  Toledo, OH\r\nYTD Qty: 12     Last Order Date: 2-Feb-2024\r\n\r\n";
const char* kMill = "Mill Street  in  Lansing, MI\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n";
const char* kStore = "Store 12  in  Dayton, OH\r\nYTD Qty: 4     Last Order Date: 3-Jan-2024\r\n\r\n";

TEST_F(ComplianceCommand, PrintsTheListAsTheWindowBuildsIt)
{
    struct Row {
        const char* name;
        QStringList args;
        std::string expected;
    };
    // With --days 60 from 2024-03-15, the window starts about 2024-01-15. Harbor Road's 2 Feb
    // purchase falls inside it and drops out, while Store 12 (3 Jan) and Mill Street (never) stay.
    // "YTDQty > 5" keeps only Harbor Road (12). P2 without a size prints "P2 " with a trailing
    // space.
    const std::vector<Row> rows = {
        {"every location",
         {"--compliance", "P1", "--size", "EA"},
         std::string(kHeader) + kHarbor + kMill + kStore + "\r\n"},
        {"no purchases in 60 days",
         {"--compliance", "P1", "--size", "EA", "--days", "60"},
         std::string(kHeader) + kMill + kStore + "\r\n"},
        {"a filter expression",
         {"--compliance", "P1", "--size", "EA", "--filter", "YTDQty > 5"},
         std::string(kHeader) + kHarbor + "\r\n"},
        {"an empty size",
         {"--compliance", "P2"},
         "Product:  \tGadget\r\nCode:     \tP2 \r\nSupplier: \tAcme Supply\r\n\r\n"
         "Harbor Road  in  Toledo, OH\r\nYTD Qty: 3     Last Order Date: 2-Feb-2024\r\n\r\n"
             + std::string(kMill)
             + "Store 12  in  Dayton, OH\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n\r\n"},
    };
    // Each row is checked without stopping at the first failure, and its name labels the message.
    for (const Row& r : rows) {
        const Outcome got = run(r.args);
        EXPECT_EQ(got.exitCode, 0) << r.name << ": " << got.err.toStdString();
        EXPECT_EQ(got.out.toStdString(), r.expected) << r.name;
    }
}

TEST_F(ComplianceCommand, MailsTheWindowsTextToTheAlertAddress)
{
    // With --mail nothing goes to standard output, and exactly one .eml file must appear in the
    // spool.
    const Outcome got = run({"--compliance", "P1", "--size", "EA", "--days", "60", "--mail"});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_TRUE(got.out.isEmpty());
    const QStringList files = QDir(server.spoolDir()).entryList({"*.eml"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(QDir(server.spoolDir()).filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const MimeMessage m = parseMime(f.readAll());
    EXPECT_EQ(m.header("Subject"), "Product Non-Compliance List");
    EXPECT_EQ(m.header("To"), "alerts@acme.example");
    EXPECT_EQ(m.header("From"), "alerts@acme.example");
    // The body is two fixed paragraphs, the second naming the 60 days, then the same text the
    // --days 60 row prints.
    EXPECT_EQ(m.body.toStdString(),
              "The following is a list of locations to be contacted regarding Product Non-Compliance.\r\n\r\n"
              "These locations have not purchased the specified product in the last 60 days.\r\n\r\n"
                  + std::string(kHeader) + kMill + kStore + "\r\n");
}

TEST_F(ComplianceCommand, AProductNoLocationHasEndsWithThree)
{
    // A product code the fixture lacks, P1 without its EA size, and P2 with a size it does not
    // have: each ends with exit 3, no output and the "is not contracted" message.
    for (const QStringList& args : {QStringList{"--compliance", "NOPE"}, QStringList{"--compliance", "P1"},
                                    QStringList{"--compliance", "P2", "--size", "EA"}}) {
        const Outcome got = run(args);
        EXPECT_EQ(got.exitCode, 3) << args.join(' ').toStdString();
        EXPECT_TRUE(got.out.isEmpty());
        EXPECT_TRUE(got.err.contains("is not contracted")) << got.err.toStdString();
    }
}

TEST_F(ComplianceCommand, ARefusedSignOnEndsWithFour)
{
    // Changes the password after SetUp, so run() still sends "pw-buyer" and the sign-on is refused
    // with exit 4.
    server.setPassword("BUYER", "another");
    const Outcome got = run({"--compliance", "P1", "--size", "EA"});
    EXPECT_EQ(got.exitCode, 4) << got.err.toStdString();
    EXPECT_TRUE(got.out.isEmpty());
}

TEST_F(ComplianceCommand, BadFiltersAndDaysAreUsageErrors)
{
    struct Row {
        QStringList args;
        const char* says;
    };
    // An incomplete filter, a --days value that is not a number, and --days together with
    // --filter: each must end with exit 2, name the fault and print nothing.
    for (const Row& r :
         {Row{{"--compliance", "P1", "--size", "EA", "--filter", "YTDQty >"}, "Invalid Filter Expression."},
          Row{{"--compliance", "P1", "--days", "ninety"}, "--days needs a whole number"},
          Row{{"--compliance", "P1", "--days", "5", "--filter", "YTDQty > 1"}, "cannot be given together"}}) {
        const Outcome got = run(r.args);
        EXPECT_EQ(got.exitCode, 2) << r.args.join(' ').toStdString();
        EXPECT_TRUE(got.err.contains(r.says)) << got.err.toStdString();
        EXPECT_TRUE(got.out.isEmpty());
    }
}

}  // namespace
}  // namespace davu::test
