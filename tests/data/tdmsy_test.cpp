// The system data module against a real zelmarcd: the system master and session
// records, mail addresses, the customer lookup and the order status, with
// account codes and order numbers that carry quotes.
#include "data/tdmsy.h"
#include "net/connection.h"
#include "recordingport.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace davu {
namespace {

using test::RecordingWindowPort;

// The lock flags cover 'N', 'Y', NULL, lower-case 'y' and empty. Doubled quotes store single ones,
// so two order numbers and O'NEIL hold a quote. O'NEIL has no AR_CBILL row and no FAX.
const QString kFixture = QStringLiteral(R"sql(
INSERT INTO SY_Mastr (Comp_Name, Comp_City, "Version Number", "Version Date", CSRInvcHistoryDays,
    CSRNewsMemo, Domain_Name, "Fax Ctrl", "System Locked?", Cur_Post_Period)
  VALUES ('Kestrel Supply', 'Dayton', '7.10', '2023-11-04', 365,
    'Closed on the 4th of July.', 'kestrel.test', 'RELAY', 'N', 11);
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode)
  VALUES ('BUYER', 'Acme Buying', 'ACME', '');
INSERT INTO EM_USERS ("Mail ID", "Mail Address") VALUES ('BUYER', 'Purchasing@Acme.test');
INSERT INTO OB_CBOPT ("PP_Invc_PrintNameHeading?", All_Invc_Comment_1) VALUES ('N', 'Thank you');
INSERT INTO IC_WHOUS ("W/H Code", "W/H Ship Name") VALUES ('MAIN', 'Main Warehouse'), ('EAST', 'East Dock');
INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", City, FAX, "Cur Balance", CorpAcctCode, CorpDeptCode)
  VALUES ('C100', 'Acme Store 1', 'Dayton', '937-555-0100', 1234.5, 'ACME', ''),
         ('O''NEIL', 'O''Neil Corner', 'Xenia', NULL, 0, 'ACME', '');
INSERT INTO AR_CBILL ("Cust Acct", "Invoice_Fax_Number", "Invoice_Fax_Contact")
  VALUES ('C100', '937-555-0199', 'Pat Billing');
INSERT INTO OB_ORCTL ("Order #", "Cust Acct", "Status Code", Status, "Locked?") VALUES
  ('1001', 'C100', 'H', 'Davu Hold', 'N'),
  ('1002', 'C100', 'H', 'Davu Hold', 'Y'),
  ('1003', 'C100', 'H', 'Davu Hold', NULL),
  ('1004', 'C100', 'H', 'Davu Hold', 'y'),
  ('10''4', 'C100', 'H', 'Davu Hold', ''),
  ('X'' OR ''1', 'C100', 'H', 'Davu Hold', 'N');
)sql");

// A module bound to a connection signed on as BUYER, the way the session does it.
struct Bound {
    // Declared first, so the server is built before the connection that signs on to it.
    test::TestServer server;
    std::unique_ptr<Connection> connection;
    TdmSY sy;
    RecordingWindowPort port;

    // The extra SQL is appended to the fixture, so a case can add rows or change fixture rows
    // before the module loads.
    explicit Bound(const QString& extraSql = {}) : server(test::ServerOptions{kFixture + extraSql, false, {}})
    {
        server.setPassword(QStringLiteral("BUYER"), QStringLiteral("right"));
        // The login is given in lower case with the password set for the upper-case BUYER, as a
        // typed login would be.
        connection = test::connectSignedOn(server, QStringLiteral("buyer"), QStringLiteral("right"));
        // The port is set before start-up, so the progress texts and errors of loading are
        // recorded.
        sy.setWindowPort(&port);
        sy.OvInitSYData(connection.get());
        // Session records are opened only after OvInitSYData has bound the module to the
        // connection.
        sy.OvOpenSessionRecords();
    }

    // Reads one order straight from the server, bypassing the module. Quotes are doubled so that
    // numbers such as 10'4 match. No row gives an empty list.
    QStringList order(const QString& number) const
    {
        const auto rows =
            server.select(QStringLiteral("SELECT \"Status Code\", Status FROM OB_ORCTL WHERE \"Order #\" = '%1'")
                              .arg(QString(number).replace(u'\'', QStringLiteral("''"))));
        return rows.value(0);
    }
};

TEST(TdmSY, SystemMasterLoadsWithDeclaredTypes)
{
    Bound b;
    const RemoteQuery& m = b.sy.qrecSyMaster;
    ASSERT_TRUE(m.isOpen());
    // All 56 columns come back; a column the fixture leaves unset, such as Comp_Addrs_1, reads as
    // null.
    EXPECT_EQ(m.fieldCount(), 56);
    EXPECT_EQ(m.value(u"Comp_Name").toText(), u"Kestrel Supply");
    EXPECT_EQ(m.value(u"Version Number").toText(), u"7.10");
    EXPECT_EQ(m.value(u"Version Date").toDate(), QDate(2023, 11, 4));
    EXPECT_EQ(m.value(u"CSRInvcHistoryDays").toInt(), 365);
    EXPECT_EQ(m.value(u"CSRNewsMemo").toText(), u"Closed on the 4th of July.");
    EXPECT_EQ(m.value(u"Fax Ctrl").toText(), u"RELAY");
    EXPECT_EQ(m.value(u"Cur_Post_Period").toInt(), 11);
    EXPECT_TRUE(m.value(u"Comp_Addrs_1").isNull());
}

TEST(TdmSY, SessionFactsComeFromTheConnection)
{
    Bound b;
    EXPECT_EQ(b.sy.connection(), b.connection.get());
    // The user name is BUYER in upper case although the sign-on used buyer.
    EXPECT_EQ(b.sy.OvGetUserName(), u"BUYER");
    EXPECT_EQ(b.sy.OvGetAppName(), u"ZCORPACCT");
    EXPECT_EQ(b.sy.OvGetAppVersion(), u"3.21");
}

TEST(TdmSY, UnknownUserGivesAnEmptyUserRecord)
{
    Bound b;
    EXPECT_TRUE(b.sy.qrecSyUsers.isOpen());
    // With no SY_USERS row the record is still open, and its fields read as empty text rather than
    // failing.
    EXPECT_TRUE(b.sy.qrecSyUsers.isEmpty());
    EXPECT_EQ(b.sy.qrecSyUsers.value(u"Full Name").toText(), u"");
}

// The server lets a corporate login read no staff user, not even one that
// shares its name: the record is open and empty, and its fields read as empty.
TEST(TdmSY, StaffUserOfTheSameNameStaysHiddenFromACorporateLogin)
{
    Bound b(
        QStringLiteral("INSERT INTO SY_USERS (\"User Name\", \"Full Name\", UserWHCode, ODUseWHAddressFlag) "
                       "VALUES ('BUYER', 'Bea Buyer', 'EAST', 'Y');"));
    EXPECT_TRUE(b.sy.qrecSyUsers.isOpen());
    EXPECT_TRUE(b.sy.qrecSyUsers.isEmpty());
    EXPECT_EQ(b.sy.qrecSyUsers.value(u"Full Name").toText(), u"");
    EXPECT_EQ(b.sy.qrecSyUsers.value(u"UserWHCode").toText(), u"");
}

TEST(TdmSY, OptionsAndWarehousesAreOpenForReports)
{
    Bound b;
    EXPECT_EQ(b.sy.qrecObCBOpt.value(u"PP_Invc_PrintNameHeading?").toText(), u"N");
    EXPECT_EQ(b.sy.qryICWHous.visibleCount(), 2);
    ASSERT_TRUE(b.sy.qryICWHous.locate(u"W/H Code", {Value("EAST")}));
    EXPECT_EQ(b.sy.qryICWHous.value(u"W/H Ship Name").toText(), u"East Dock");
}

struct MailCase {
    const char* name;
    const char* mailId;
    // Appended to the fixture SQL; an empty text leaves Domain_Name as kestrel.test.
    const char* domainSql;  // changes the domain before the module loads; may be empty
    const char* expected;
};

// Lets gtest print a parameter by its case name instead of its raw bytes.
void PrintTo(const MailCase& c, std::ostream* os) { *os << c.name; }

class EmailAddressTest : public ::testing::TestWithParam<MailCase> {};

TEST_P(EmailAddressTest, Resolves)
{
    const MailCase& c = GetParam();
    Bound b(QString::fromUtf8(c.domainSql));
    EXPECT_EQ(b.sy.OvGetEmailAddress(QString::fromUtf8(c.mailId)), QString::fromUtf8(c.expected));
    // The lookup must leave the scratch query qryMisc closed, whether or not a row was found.
    EXPECT_FALSE(b.sy.qryMisc.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, EmailAddressTest,
    ::testing::Values(MailCase{"StoredAddressAsStored", "BUYER", "", "Purchasing@Acme.test"},
                      MailCase{"LowerCaseIdFindsUpperCaseRow", "buyer", "", "Purchasing@Acme.test"},
                      MailCase{"NoRowGivesIdAtDomain", "Nobody", "", "nobody@kestrel.test"},
                      MailCase{"QuoteInIdIsText", "o'neil", "", "o'neil@kestrel.test"},
                      MailCase{"EmptyDomain", "nobody", "UPDATE SY_Mastr SET Domain_Name = '';", "nobody@"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CustCase {
    const char* name;
    const char* account;
    bool found;
    const char* customerName;
    const char* faxNumber;
};

void PrintTo(const CustCase& c, std::ostream* os) { *os << c.name; }

class CustInfoTest : public ::testing::TestWithParam<CustCase> {};

TEST_P(CustInfoTest, LooksUp)
{
    const CustCase& c = GetParam();
    Bound b;
    // A lookup that finds nothing leaves the record open with empty fields. The account text is
    // matched whole, so the SQL-like account finds no customer.
    EXPECT_EQ(b.sy.OvGetCustInfo(QString::fromUtf8(c.account)), c.found);
    const RemoteQuery& q = b.sy.qrecCustomer;
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(q.value(u"Customer Name").toText(), QString::fromUtf8(c.customerName));
    EXPECT_EQ(q.value(u"Invoice_Fax_Number").toText(), QString::fromUtf8(c.faxNumber));
    // Panel 1 shows the progress text while the lookup runs and is cleared when it ends.
    EXPECT_EQ(b.port.panelHistory.value(1),
              (QStringList{QStringLiteral("Downloading Customer Information..."), QString()}));
}

INSTANTIATE_TEST_SUITE_P(Accounts, CustInfoTest,
                         ::testing::Values(CustCase{"WithBillingRow", "C100", true, "Acme Store 1", "937-555-0199"},
                                           CustCase{"QuoteInAccountWithoutBillingRow", "O'NEIL", true, "O'Neil Corner",
                                                    ""},
                                           CustCase{"UnknownAccount", "C999", false, "", ""},
                                           CustCase{"AccountThatLooksLikeSql", "C100' OR '1'='1", false, "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TdmSY, CustomerRecordKeepsItsFields)
{
    Bound b;
    ASSERT_TRUE(b.sy.OvGetCustInfo(QStringLiteral("C100")));
    const RemoteQuery& q = b.sy.qrecCustomer;
    EXPECT_EQ(q.value(u"City").toText(), u"Dayton");
    EXPECT_EQ(q.value(u"FAX").toText(), u"937-555-0100");
    // 1234.5 equals 12345000 units, so a unit is one ten-thousandth.
    EXPECT_EQ(q.value(u"Cur Balance").toCurrency(), Currency::fromUnits(12345000));
    EXPECT_EQ(q.value(u"Invoice_Fax_Contact").toText(), u"Pat Billing");
}

struct StatusCase {
    const char* name;
    const char* order;
    bool updated;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class OrderStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(OrderStatusTest, ReleasesOnlyUnlockedOrders)
{
    const StatusCase& c = GetParam();
    Bound b;
    const QString order = QString::fromUtf8(c.order);
    // All orders are snapshotted first, so the loop below can prove that no other row changed.
    const auto before = b.server.select(QStringLiteral("SELECT \"Order #\", \"Status Code\", Status FROM OB_ORCTL"));

    EXPECT_EQ(b.sy.OvSetOrderStatus(order, QStringLiteral("N"), QStringLiteral("New Order")), c.updated);
    EXPECT_FALSE(b.sy.qryMisc.isOpen());

    // Only the named order changes, and only when it was released.
    for (const QStringList& row : before) {
        const bool released = c.updated && row[0] == order;
        EXPECT_EQ(b.order(row[0]), released ? (QStringList{"N", "New Order"}) : (QStringList{row[1], row[2]}))
            << row[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, OrderStatusTest,
                         ::testing::Values(StatusCase{"Unlocked", "1001", true}, StatusCase{"Locked", "1002", false},
                                           StatusCase{"LockFlagNull", "1003", true},
                                           StatusCase{"LowerCaseLockIsNotALock", "1004", true},
                                           StatusCase{"QuoteInNumber", "10'4", true},
                                           StatusCase{"NumberThatLooksLikeSql", "X' OR '1", true},
                                           StatusCase{"InjectionMatchesNothing", "1002' OR '1'='1", false},
                                           StatusCase{"Unknown", "9999", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TdmSY, OrderLockedAfterItWasReadIsLeftAlone)
{
    Bound b;
    // Another user locks the order between the read and the write: when the
    // read's wait has ended and before the write is sent.
    bool locked = false;
    // The hook runs with busy false when a wait ends. The first such end follows the read of the
    // order, so the lock lands before the status is written.
    b.connection->setBusyHook([&](bool busy) {
        if (!busy && !locked) {
            locked = true;
            b.server.exec(QStringLiteral("UPDATE OB_ORCTL SET \"Locked?\" = 'Y' WHERE \"Order #\" = '1001'"));
        }
    });
    // The call returns false and 1001 keeps its hold, so the status is written only while the
    // order is unlocked at write time.
    EXPECT_FALSE(b.sy.OvSetOrderStatus(QStringLiteral("1001"), QStringLiteral("N"), QStringLiteral("New Order")));
    EXPECT_EQ(b.order(QStringLiteral("1001")), (QStringList{"H", "Davu Hold"}));
    EXPECT_FALSE(b.sy.qryMisc.isOpen());
}

TEST(TdmSY, KeepAliveDueInsideAWaitIsSentAfterIt)
{
    Bound b;
    bool fired = false;
    // The keep-alive is fired at the start of the first wait, so it falls due while the first
    // lookup is still outstanding.
    b.connection->setBusyHook([&](bool busy) {
        if (busy && !fired) {
            fired = true;
            b.sy.timerKeepAliveTimer();  // falls due while the lookup waits
        }
    });
    EXPECT_TRUE(b.sy.OvGetCustInfo(QStringLiteral("C100")));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(b.connection->isConnected());
    // The quoted account in a second lookup still gets its own customer after the keep-alive.
    EXPECT_TRUE(b.sy.OvGetCustInfo(QStringLiteral("O'NEIL")));
    EXPECT_EQ(b.sy.qrecCustomer.value(u"Customer Name").toText(), u"O'Neil Corner");
}

TEST(TdmSY, KeepAliveAfterALostConnectionIsDropped)
{
    Bound b;
    b.server.kill();
    const QDeadlineTimer limit(60000);  // only keeps a broken build from hanging
    // Events are pumped until the connection sees the server gone; the 60-second limit only bounds
    // the loop.
    while (b.connection->isConnected() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(b.connection->isConnected());
    // Firing the keep-alive on a dropped connection neither throws nor reports an error.
    EXPECT_NO_THROW(b.sy.timerKeepAliveTimer());
    EXPECT_TRUE(b.port.errors.isEmpty());
}

TEST(TdmSY, KeepAliveWithoutConnectionDoesNothing)
{
    TdmSY sy;
    // Without OvInitSYData there is no connection, and the keep-alive does nothing.
    sy.timerKeepAliveTimer();
    EXPECT_EQ(sy.connection(), nullptr);
}

TEST(TdmSY, KeepAliveTimerWaitsForTheStartUp)
{
    TdmSY sy;
    EXPECT_FALSE(sy.timerKeepAlive.isActive());
    // Built inactive; start-up starts it. The interval is 250,000 ms, QTimer's unit.
    EXPECT_EQ(sy.timerKeepAlive.interval(), 250000);
}

}  // namespace
}  // namespace davu
