// zsql against a real zelmarcd: signing on over TLS as a corporate login and as
// a staff user, reading rows, and every way of failing with a clear message.
#include "testserver.h"

#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace davu::test;

namespace {

// The customer name holds a literal tab between North and Yard, which the output must escape.
// A002's name and budget are NULL. ADMIN in SY_USERS is the staff user.
const char* kFixture = R"sql(
INSERT INTO SY_Mastr (Comp_Name, Domain_Name, SysAllowRemoteAccessFlag, "System Locked?", Cur_Post_Period)
  VALUES ('Northwind Supply', 'northwind.example', 'Y', 'N', 7);
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode, CACurrentBudget, CAFirstLoginDate)
  VALUES ('ACME', 'Acme Stores', 'ACME', '', 125000.5, '2023-04-01');
INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", CorpAcctCode, CorpDeptCode, CorpCurrentBudget)
  VALUES ('A001', 'Acme North	Yard', 'ACME', '', 1000), ('A002', NULL, 'ACME', '', NULL);
INSERT INTO SY_USERS ("User Name", "Full Name") VALUES ('ADMIN', 'Office Admin');
)sql";

struct ZsqlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts zsql and writes the password and a newline to its standard input, then closes it. If it
// has not finished after 120 s it is killed and the test fails. A crash gives exit -1; standard
// output is read as UTF-8.
ZsqlRun zsql(QStringList args, const QString& password)
{
    QProcess p;
    p.start(QStringLiteral(DAVU_ZSQL), args);
    EXPECT_TRUE(p.waitForStarted(60000));
    p.write(password.toUtf8() + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "zsql did not finish: " << args.join(' ').toStdString();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

class Zsql : public ::testing::Test {
protected:
    // One server is shared by every test in the suite and its subclasses. It is made once with
    // both passwords set, and deleted after the last test.
    static void SetUpTestSuite()
    {
        server = new TestServer({.fixtureSql = kFixture});
        server->setPassword("ACME", "acme-pw");
        server->setPassword("ADMIN", "admin-pw", true);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The common connection arguments, with a 60-second timeout. withCa false leaves out --ca, so
    // the server's certificate cannot be checked.
    static QStringList base(const QString& user, bool withCa = true)
    {
        QStringList a{"--host",           "127.0.0.1", "--port", QString::number(server->port()), "--user", user,
                      "--password-stdin", "--timeout", "60"};
        if (withCa)
            a << "--ca" << server->caFile();
        return a;
    }
    static TestServer* server;
};

// Definition of the shared static pointer, null until SetUpTestSuite runs.
TestServer* Zsql::server = nullptr;

struct ReadCase {
    const char* name;
    QString user;
    QString password;
    QString app;  // empty: the default application
    QStringList request;
    QString out;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ZsqlReads : public Zsql, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ZsqlReads, SignsOnAndPrintsRows)
{
    const auto& c = GetParam();
    QStringList args = base(c.user);
    if (!c.app.isEmpty())
        args << "--app" << c.app;
    const ZsqlRun r = zsql(args + c.request, c.password);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Output is a tab-separated header line, then one line per row. In values a tab prints as \t, a
// newline as \n and a backslash as \\, and NULL prints as nothing. Currency shows four decimals
// and dates YYYY-MM-DD. A prefix such as date: or int: types a parameter. char(233, 10, 92) gives
// é, a newline and a backslash.
INSTANTIATE_TEST_SUITE_P(
    Logins, ZsqlReads,
    ::testing::Values(
        ReadCase{"CorporateLoginReadsSystemMaster",
                 "ACME",
                 "acme-pw",
                 "",
                 {"-c", "SELECT Comp_Name, Cur_Post_Period FROM SY_Mastr"},
                 "Comp_Name\tCur_Post_Period\nNorthwind Supply\t7\n"},
        ReadCase{"LoginInLowerCase",
                 "acme",
                 "acme-pw",
                 "",
                 {"-c", "SELECT Domain_Name FROM SY_Mastr"},
                 "Domain_Name\nnorthwind.example\n"},
        ReadCase{"StaffUserWithOtherApplication",
                 "ADMIN",
                 "admin-pw",
                 "ZonveyAR",
                 {"-c", "SELECT Comp_Name FROM SY_Mastr"},
                 "Comp_Name\nNorthwind Supply\n"},
        ReadCase{"TypedValuesNullsAndEscapes",
                 "ACME",
                 "acme-pw",
                 "",
                 {"-c",
                  "SELECT \"Cust Acct\", \"Customer Name\", CorpCurrentBudget FROM AR_CUSTS "
                  "WHERE CorpAcctCode = :Corp ORDER BY \"Cust Acct\"",
                  "--param", "Corp=ACME"},
                 "Cust Acct\tCustomer Name\tCorpCurrentBudget\nA001\tAcme North\\tYard\t1000.0000\nA002\t\t\n"},
        ReadCase{"DateAndCurrencyColumns",
                 "ACME",
                 "acme-pw",
                 "",
                 {"-c", "SELECT CACurrentBudget, CAFirstLoginDate FROM AR_CORPS WHERE CAFirstLoginDate >= :Since",
                  "--param", "Since=date:2023-01-01"},
                 "CACurrentBudget\tCAFirstLoginDate\n125000.5000\t2023-04-01\n"},
        ReadCase{"BackslashNewlineAndNonAsciiText",
                 "ACME",
                 "acme-pw",
                 "",
                 {"-c", "SELECT 'back\\slash' AS t, char(233, 10, 92) AS u, NULL AS n"},
                 QString::fromUtf8("t\tu\tn\nback\\\\slash\t\u00e9\\n\\\\\t\n")},
        ReadCase{"NoRowsPrintsTheHeader",
                 "ACME",
                 "acme-pw",
                 "",
                 {"-c", "SELECT Comp_Name FROM SY_Mastr WHERE Cur_Post_Period = :P", "--param", "P=int:99"},
                 "Comp_Name\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    QString user;
    QString password;
    QStringList extra;
    bool withCa;
    int exitCode;
    QString errorPart;  // must appear in standard error
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ZsqlFails : public Zsql, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ZsqlFails, WithAClearMessage)
{
    const auto& c = GetParam();
    const ZsqlRun r = zsql(base(c.user, c.withCa) + c.extra, c.password);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.errorPart, Qt::CaseInsensitive)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// Sign-on refusals end with exit 2; certificate and SQL errors end with exit 1. WritingIsRefused
// gives an empty errorPart, which any message contains, so only its exit code and empty output are
// checked.
INSTANTIATE_TEST_SUITE_P(
    Failures, ZsqlFails,
    ::testing::Values(
        FailCase{"WrongPassword", "ACME", "wrong", {"-c", "SELECT Comp_Name FROM SY_Mastr"}, true, 2, "refused"},
        FailCase{"UnknownLogin", "NOBODY", "acme-pw", {"-c", "SELECT Comp_Name FROM SY_Mastr"}, true, 2, "refused"},
        FailCase{"CorporateLoginUnderStaffApplication",
                 "ACME",
                 "acme-pw",
                 {"--app", "ZonveyAR", "-c", "SELECT Comp_Name FROM SY_Mastr"},
                 true,
                 2,
                 "refused"},
        FailCase{"ServerCertificateNotTrusted",
                 "ACME",
                 "acme-pw",
                 {"-c", "SELECT Comp_Name FROM SY_Mastr"},
                 false,
                 1,
                 "certificate"},
        FailCase{"SqlErrorCarriesServerText",
                 "ACME",
                 "acme-pw",
                 {"-c", "SELECT NoSuchColumn FROM SY_Mastr"},
                 true,
                 1,
                 "NoSuchColumn"},
        FailCase{"WritingIsRefused", "ACME", "acme-pw", {"-c", "DELETE FROM AR_CUSTS"}, true, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZsqlUnreachable, ClosedPortEndsAtOnceWithTheEndpointInTheMessage)
{
    // Binding port 0 gets a free port, and closing it leaves nothing listening there. The refused
    // connect must end with exit 1 and name host:port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    const ZsqlRun r =
        zsql({"--host", "127.0.0.1", "--port", port, "--user", "ACME", "--password-stdin", "-c", "SELECT 1"}, "pw");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("127.0.0.1:" + port)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(Zsql, PasswordIsNeverAnArgument)
{
    // --password on the command line is refused with exit 64 and a pointer to standard input;
    // nothing is written to its input.
    const ZsqlRun r = zsql({"--host", "127.0.0.1", "--port", QString::number(server->port()), "--user", "ACME",
                            "--password", "acme-pw", "-c", "SELECT 1"},
                           "");
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_TRUE(r.err.contains("standard input")) << r.err.toStdString();
}

TEST_F(Zsql, PasswordColumnReadsEmpty)
{
    // The password column reads back empty, though ACME has a password set.
    const ZsqlRun r =
        zsql(base("ACME") + QStringList{"-c", "SELECT CorpAcctLogin, CorpAcctPassword FROM AR_CORPS"}, "acme-pw");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "CorpAcctLogin\tCorpAcctPassword\nACME\t\n");
}

}  // namespace
