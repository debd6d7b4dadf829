// Remote queries against a real zelmarcd: opening with parameters and declared
// fields, and writing posted rows back at once or as one cached batch.
#include "core/errors.h"
#include "dataset/remotequery.h"
#include "net/connection.h"
#include "slowlink.h"
#include "testserver.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::test;
using namespace std::chrono_literals;

namespace {

// One remote-access system row, the ACME account and three customers. A003's doubled quote stores
// O'Hare. The two AR_CPROD rows for A001/P100 differ only in a NULL versus 'L' size, which the
// null-key test relies on. Two held orders let the immediate-post test check that only one row
// changes.
const char* kFixture = R"sql(
INSERT INTO SY_Mastr (Comp_Name, SysAllowRemoteAccessFlag, "System Locked?") VALUES ('Northwind Supply', 'Y', 'N');
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode, CACurrentBudget)
  VALUES ('ACME', 'Acme Stores', 'ACME', '', 50000);
INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", CorpAcctCode, CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal)
  VALUES ('A001', 'Acme North', 'ACME', '', 1000, 900, 250),
         ('A002', 'Acme South', 'ACME', '', 2000, 1800, 300),
         ('A003', 'Acme O''Hare', 'ACME', '', 0, 0, 0);
INSERT INTO AR_CPROD ("Cust Acct", "Prod Code", "Size Code", CorpMaxOrderQty, CorpCurrentBudgetQty, CorpLastBudgetQty)
  VALUES ('A001', 'P100', NULL, 5, 10, 8), ('A001', 'P100', 'L', 6, 12, 9);
INSERT INTO OB_ORCTL ("Order #", "Cust Acct", "Status Code", Status, "Locked?")
  VALUES ('1001', 'A001', 'H', 'Davu Hold', 'N'), ('1002', 'A002', 'H', 'Davu Hold', 'N');
)sql";

// The SQL is a list of lines. setSqlLine counts them from 0, and the five columns put "Cust Acct"
// at 0, the name at 1 and CorpCurrentBudget at 2.
const QStringList kCustSql{"SELECT C.\"Cust Acct\", \"Customer Name\", CorpCurrentBudget, CorpLastBudget,",
                           "   CorpMaxOrderTotal", "FROM AR_CUSTS C", "WHERE C.CorpAcctCode = :Corp",
                           "ORDER BY C.\"Cust Acct\""};

class RemoteQueryTest : public ::testing::Test {
protected:
    // A new server and signed-on connection for every test, so one test's writes never reach
    // another.
    void SetUp() override
    {
        server = std::make_unique<TestServer>(ServerOptions{.fixtureSql = kFixture});
        server->setPassword("ACME", "acme-pw");
        conn = connectSignedOn(*server, "ACME", "acme-pw");
    }

    // Reads straight from the server, not through a query. It gives the first column of the first
    // row, or "<no row>" so that a missing row fails the comparison instead of indexing an empty
    // list.
    QString serverValue(const QString& sql) const
    {
        const auto rows = server->select(sql);
        return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().value(0);
    }

    // The customers of the account, updatable on AR_CUSTS by "Cust Acct".
    std::unique_ptr<RemoteQuery> customers(bool cached)
    {
        // Sets SQL, parameter, update table, key fields and cache mode before open(). The query
        // comes back open on its first row.
        auto q = std::make_unique<RemoteQuery>("qryCusts", conn.get());
        q->setSql(kCustSql);
        q->setParam(u"Corp", "ACME");
        q->setUpdateTable("AR_CUSTS");
        q->setKeyFields({"Cust Acct"});
        q->setCachedUpdates(cached);
        q->open();
        return q;
    }

    // Declared before conn, so conn is destroyed first: members are destroyed in reverse order.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<Connection> conn;
};

TEST_F(RemoteQueryTest, OpenTakesTheServersColumnsAndEndsOnTheFirstRow)
{
    auto q = customers(false);
    // Names, types and sizes come from the server's columns when none are declared. The 8 is the
    // column size the server reports for "Cust Acct".
    ASSERT_EQ(q->fieldCount(), 5);
    EXPECT_EQ(q->fields()[0].name, "Cust Acct");
    EXPECT_EQ(q->fields()[0].type, FieldType::String);
    EXPECT_EQ(q->fields()[0].size, 8);
    EXPECT_EQ(q->fields()[2].type, FieldType::Currency);
    EXPECT_EQ(q->rowCount(), 3);
    EXPECT_EQ(q->currentRow(), 0);
    EXPECT_EQ(q->value(u"Cust Acct"), Value("A001"));
    EXPECT_EQ(q->value(u"CorpCurrentBudget"), Value(Currency::fromWhole(1000)));
    // valueAt(row, column): row 2, column 1 is A003's name with a single apostrophe.
    EXPECT_EQ(q->valueAt(2, 1), Value("Acme O'Hare"));
}

TEST_F(RemoteQueryTest, ParametersFollowTheSqlText)
{
    RemoteQuery q("qrecArCProd", conn.get());
    q.setSql({"SELECT T.\"Cust Acct\", T.\"Prod Code\", T.\"Size Code\", CorpMaxOrderQty", "FROM AR_CPROD T",
              "WHERE T.\"Prod Code\" = 'XXX' and T.\"Size Code\" = 'YYY'", "   and T.\"Cust Acct\" = :CustAcct"});
    // Parameter names are taken from the ":Name" marks in the SQL text; the quoted 'XXX' and 'YYY'
    // are not parameters.
    EXPECT_EQ(q.paramNames(), QStringList{"CustAcct"});
    q.setParam(u"CustAcct", "A001");

    // The template's WHERE line replaced: the list is rebuilt and values reset.
    q.setSqlLine(2, "Where T.\"Prod Code\" = :Prod and T.\"Size Code\" IS NULL");
    // The new line adds :Prod, so the list runs Prod then CustAcct in text order, and the value
    // already given for CustAcct is cleared.
    EXPECT_EQ(q.paramNames(), (QStringList{"Prod", "CustAcct"}));
    EXPECT_TRUE(q.param(u"CustAcct").isNull());
    // "prod" in lower case still sets the Prod parameter.
    q.setParam(u"prod", "P100");
    q.setParam(u"CustAcct", "A001");
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    // Only the NULL-size row matches, and its quantity comes back as a 64-bit integer.
    EXPECT_EQ(q.value(u"CorpMaxOrderQty"), Value(std::int64_t(5)));

    EXPECT_THROW(q.setParam(u"Nope", "x"), DataError);
    EXPECT_THROW(q.setSqlLine(9, "x"), DataError);
    EXPECT_TRUE(q.isOpen());
    q.setSqlLine(3, q.sql()[3]);
    EXPECT_FALSE(q.isOpen());  // changing the SQL closes the query
}

TEST_F(RemoteQueryTest, DeclaredFieldsTakeColumnsByPosition)
{
    RemoteQuery q("dbLike", conn.get());
    q.setSql(kCustSql);
    q.setParam(u"Corp", "ACME");
    // Six declared fields take the five columns in order, whatever their names. "A001" is cut to
    // size 3, giving "A00". The currency 1000 becomes the float 1000.0. "Extra" has no sixth
    // column and reads null.
    q.setDeclaredFields({{"Acct", FieldType::String, 3},
                         {"Name", FieldType::Memo, 0},
                         {"Budget", FieldType::Float, 0},
                         {"Last", FieldType::Currency, 0},
                         {"MaxTotal", FieldType::Currency, 0},
                         {"Extra", FieldType::Integer, 0}});
    q.open();
    ASSERT_EQ(q.fieldCount(), 6);
    EXPECT_EQ(q.fields()[0].name, "Acct");
    EXPECT_EQ(q.value(0), Value("A00"));   // cut to the declared size
    EXPECT_EQ(q.value(2), Value(1000.0));  // converted to the declared type
    EXPECT_TRUE(q.value(5).isNull());      // no column for it
}

// Cells that arrive in their field's type are stored as sent; the others are
// converted. Sizes count characters, not UTF-8 bytes.
TEST_F(RemoteQueryTest, CellsAreStoredAsTheirFieldsTakeThem)
{
    RemoteQuery q("qryCells", conn.get());
    // Seven columns for seven declared fields. 'Grüße' is five characters but more UTF-8 bytes, so
    // it fits size 5 and is cut to "Grüß" at size 4. The integer 70000 becomes a float, and the
    // empty string is stored as a null Value.
    q.setSql({"SELECT 'Grüße', 'Grüße', 'abcdef', 70000, 7, '', \"Cust Acct\"",
              "FROM AR_CUSTS C WHERE C.\"Cust Acct\" = 'A001'"});
    q.setDeclaredFields({{"Fits", FieldType::String, 5},
                         {"Cut", FieldType::String, 4},
                         {"AsciiCut", FieldType::String, 3},
                         {"Wide", FieldType::Float, 0},
                         {"Small", FieldType::SmallInt, 0},
                         {"Empty", FieldType::Memo, 0},
                         {"Acct", FieldType::Memo, 0}});
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    const Value expected[] = {Value(QStringLiteral("Grüße")),
                              Value(QStringLiteral("Grüß")),
                              Value("abc"),
                              Value(70000.0),
                              Value(std::int64_t(7)),
                              Value(),
                              Value("A001")};
    for (int f = 0; f < 7; ++f)
        EXPECT_EQ(q.value(f), expected[f]) << q.fields()[std::size_t(f)].name.toStdString();
}

TEST_F(RemoteQueryTest, FailedOpenLeavesTheQueryClosed)
{
    // open() throws the server's refusal as ServerError and the query stays closed.
    RemoteQuery q("qryBad", conn.get());
    q.setSql({"SELECT NoSuchColumn FROM AR_CUSTS"});
    EXPECT_THROW(q.open(), ServerError);
    EXPECT_FALSE(q.isOpen());
}

TEST_F(RemoteQueryTest, ImmediatePostWritesTheChangedFieldsAtOnce)
{
    RemoteQuery q("qryMisc", conn.get());
    // Opened before the key fields and update table are set. Without cached updates, post() writes
    // the changed fields at once, and the check on order 1002 shows only order 1001 changed.
    q.setSql({"SELECT T.\"Order #\", T.\"Status Code\", T.\"Status\", T.\"Locked?\"", "FROM OB_ORCTL T",
              "Where T.\"Order #\" = '1001'"});
    q.open();
    q.setKeyFields({"Order #"});
    q.setUpdateTable("OB_ORCTL");
    q.edit();
    q.setValue(u"Status Code", "N");
    q.setValue(u"Status", "New Order");
    q.post();
    EXPECT_EQ(serverValue("SELECT \"Status Code\" || '/' || Status FROM OB_ORCTL WHERE \"Order #\" = '1001'"),
              "N/New Order");
    EXPECT_EQ(serverValue("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = '1002'"), "Davu Hold");
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(RemoteQueryTest, ImmediatePostOfAVanishedRowRestoresItAndThrows)
{
    auto q = customers(false);
    // Renames A001's key on the server, so the update by key finds no row. post() throws, and the
    // edited budget goes back to its read value of 1000.
    server->exec("UPDATE AR_CUSTS SET \"Cust Acct\" = 'Z001' WHERE \"Cust Acct\" = 'A001'");
    q->edit();
    q->setValue(u"CorpCurrentBudget", Currency::fromWhole(7));
    try {
        q->post();
        FAIL() << "no error";
    } catch (const RecordGoneError& e) {
        EXPECT_EQ(e.text(), "The record was changed or removed on the server since it was read.");
    }
    EXPECT_EQ(q->value(u"CorpCurrentBudget"), Value(Currency::fromWhole(1000)));
}

TEST_F(RemoteQueryTest, CachedChangesWaitForApplyAndGoAsOneBatch)
{
    // In cached mode the posts on two rows stay in the query. The server still holds 1000.00 until
    // applyUpdates(); printf gives two decimals so currency compares as text.
    auto q = customers(true);
    q->edit();
    q->setValue(u"CorpCurrentBudget", Currency::fromWhole(1500));
    q->post();
    q->next();
    q->edit();
    q->setValue(u"CorpMaxOrderTotal", Currency::fromWhole(0));
    q->post();
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(serverValue("SELECT printf('%.2f', CorpCurrentBudget) FROM AR_CUSTS WHERE \"Cust Acct\" = 'A001'"),
              "1000.00");

    q->applyUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(serverValue("SELECT printf('%.2f', CorpCurrentBudget) FROM AR_CUSTS WHERE \"Cust Acct\" = 'A001'"),
              "1500.00");
    EXPECT_EQ(serverValue("SELECT printf('%.2f', CorpMaxOrderTotal) FROM AR_CUSTS WHERE \"Cust Acct\" = 'A002'"),
              "0.00");
}

TEST_F(RemoteQueryTest, RowPostedTwiceIsOneUpdateFromItsValuesAsRead)
{
    // Both posts change the same row, and only the last value, 1200, reaches the server.
    auto q = customers(true);
    q->edit();
    q->setValue(u"CorpCurrentBudget", Currency::fromWhole(1100));
    q->post();
    q->edit();
    q->setValue(u"CorpCurrentBudget", Currency::fromWhole(1200));
    q->post();
    q->applyUpdates();
    EXPECT_EQ(serverValue("SELECT printf('%.2f', CorpCurrentBudget) FROM AR_CUSTS WHERE \"Cust Acct\" = 'A001'"),
              "1200.00");
}

TEST_F(RemoteQueryTest, ApplyIsAllOrNothing)
{
    // A002's key is renamed before apply, so its update fails. A001's change is not kept either:
    // the server still reads 1000.00 and the changes stay pending. cancelUpdates() then restores
    // column 2 of both rows (1000 and 2000).
    auto q = customers(true);
    q->edit();
    q->setValue(u"CorpCurrentBudget", Currency::fromWhole(1500));
    q->post();
    q->next();
    q->edit();
    q->setValue(u"CorpCurrentBudget", Currency::fromWhole(2500));
    q->post();
    server->exec("UPDATE AR_CUSTS SET \"Cust Acct\" = 'Z002' WHERE \"Cust Acct\" = 'A002'");

    EXPECT_THROW(q->applyUpdates(), RecordGoneError);
    EXPECT_EQ(serverValue("SELECT printf('%.2f', CorpCurrentBudget) FROM AR_CUSTS WHERE \"Cust Acct\" = 'A001'"),
              "1000.00");
    EXPECT_TRUE(q->updatesPending());
    q->cancelUpdates();
    EXPECT_EQ(q->valueAt(0, 2), Value(Currency::fromWhole(1000)));
    EXPECT_EQ(q->valueAt(1, 2), Value(Currency::fromWhole(2000)));
}

TEST_F(RemoteQueryTest, CancelRestoresValuesAsReadAndWritesNothing)
{
    // cancelUpdates() drops the pending change and restores 900, so the later applyUpdates()
    // writes nothing.
    auto q = customers(true);
    q->edit();
    q->setValue(u"CorpLastBudget", Currency::fromWhole(1));
    q->post();
    q->cancelUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(q->value(u"CorpLastBudget"), Value(Currency::fromWhole(900)));
    q->applyUpdates();  // nothing left to send
    EXPECT_EQ(serverValue("SELECT printf('%.2f', CorpLastBudget) FROM AR_CUSTS WHERE \"Cust Acct\" = 'A001'"),
              "900.00");
}

TEST_F(RemoteQueryTest, AppendedRowIsRefusedAndRemoved)
{
    // Posting an appended row throws DataError. The row leaves the query again (3 rows) and the
    // server still counts 3.
    auto q = customers(false);
    q->append();
    q->setValue(u"Cust Acct", "A009");
    EXPECT_THROW(q->post(), DataError);
    EXPECT_EQ(q->rowCount(), 3);
    EXPECT_EQ(serverValue("SELECT count(*) FROM AR_CUSTS"), "3");
}

TEST_F(RemoteQueryTest, NullKeyFindsItsRowByIsNull)
{
    RemoteQuery q("qrecArCProd", conn.get());
    // "Size Code" is a key field with a NULL value. The write must find its row by IS NULL, and
    // the 'L' row keeping 6 shows that only the NULL-size row was written.
    q.setSql({"SELECT T.\"Cust Acct\", T.\"Prod Code\", T.\"Size Code\", CorpMaxOrderQty FROM AR_CPROD T",
              "WHERE T.\"Prod Code\" = 'P100' and T.\"Size Code\" IS NULL and T.\"Cust Acct\" = :CustAcct"});
    q.setParam(u"CustAcct", "A001");
    q.open();
    q.setUpdateTable("AR_CPROD");
    q.setKeyFields({"Cust Acct", "Prod Code", "Size Code"});
    q.setCachedUpdates(true);
    q.edit();
    q.setValue(u"CorpMaxOrderQty", 9);
    q.post();
    q.applyUpdates();
    EXPECT_EQ(serverValue("SELECT CorpMaxOrderQty FROM AR_CPROD WHERE \"Size Code\" IS NULL"), "9");
    EXPECT_EQ(serverValue("SELECT CorpMaxOrderQty FROM AR_CPROD WHERE \"Size Code\" = 'L'"), "6");
}

// A write whose answer the line holds back: the wait gives up after its limit
// while the server goes on. The query then reads its rows again and reports
// what the server holds, never a failure for a write that happened.
TEST_F(RemoteQueryTest, WriteWhoseAnswerNeverCameIsCheckedOnTheServer)
{
    // Saved means no exception, NotSaved means a ConnectionError, Unknown means an
    // OutcomeUnknownError. rowGone makes the server refuse the write; lineBack decides whether the
    // follow-up check can reach the server.
    enum class Outcome { Saved, NotSaved, Unknown };
    const struct {
        const char* name;
        bool cached;
        bool rowGone;   // the server refuses the write (and its answer is lost too)
        bool lineBack;  // the line carries the server's bytes again after the wait gave up
        Outcome expected;
    } cases[] = {
        {"cached_batch_committed", true, false, true, Outcome::Saved},
        {"immediate_post_committed", false, false, true, Outcome::Saved},
        {"cached_batch_rolled_back", true, true, true, Outcome::NotSaved},
        {"server_silent_when_asked_again", true, false, false, Outcome::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts A002 back to its fixture key and budget before each case, because an earlier case
        // may have set 2500 or renamed it to Z002. It matches by name because the key may be Z002.
        server->exec(
            "UPDATE AR_CUSTS SET \"Cust Acct\" = 'A002', CorpCurrentBudget = 2000 WHERE \"Customer Name\" = 'Acme "
            "South'");
        SlowLink link(server->port(), 1 << 20, 1ms);
        // This connection goes through the link's own port, so the link can hold back the server's
        // bytes.
        auto slow = connectSignedOn(*server, "ACME", "acme-pw", "ZCorpAcct", link.port());
        ASSERT_TRUE(slow);
        RemoteQuery q("qryCusts", slow.get());
        q.setSql(kCustSql);
        q.setParam(u"Corp", "ACME");
        q.setUpdateTable("AR_CUSTS");
        q.setKeyFields({"Cust Acct"});
        q.setCachedUpdates(c.cached);
        q.open();
        ASSERT_TRUE(q.locate(u"Cust Acct", {Value("A002")}));
        if (c.rowGone)
            server->exec("UPDATE AR_CUSTS SET \"Cust Acct\" = 'Z002' WHERE \"Cust Acct\" = 'A002'");
        // The 300 ms limit and the stall come only after open(), so the read of rows is not held
        // up. When the wait gives up, waitFinished resumes the line only if lineBack is set;
        // otherwise the check stays stalled too and the outcome is Unknown.
        slow->setTimeout(300ms);
        link.stall();
        QObject::connect(slow.get(), &Connection::waitFinished, &link, [&] {
            if (c.lineBack)
                link.resume();
        });
        // Stays Saved if neither exception is thrown.
        Outcome outcome = Outcome::Saved;
        QString text;
        try {
            q.edit();
            q.setValue(u"CorpCurrentBudget", Currency::fromWhole(2500));
            q.post();
            q.applyUpdates();
        } catch (const OutcomeUnknownError& e) {
            outcome = Outcome::Unknown;
            text = e.text();
        } catch (const ConnectionError& e) {
            outcome = Outcome::NotSaved;
            text = e.text();
        }
        EXPECT_EQ(int(outcome), int(c.expected)) << text.toStdString();
        if (c.expected == Outcome::Saved) {
            EXPECT_FALSE(q.updatesPending());
            // A saved outcome must leave nothing pending and 2500 on the server.
            EXPECT_EQ(serverValue("SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'A002'"), "2500");
        }
        if (c.expected == Outcome::NotSaved) {
            EXPECT_TRUE(text.endsWith("The change was not saved.")) << text.toStdString();
        }
        if (c.expected == Outcome::Unknown) {
            EXPECT_TRUE(text.contains("Whether the change was saved is not known")) << text.toStdString();
        }
    }
}

TEST_F(RemoteQueryTest, LostConnectionFailsTheOpen)
{
    RemoteQuery q("qryCusts", conn.get());
    q.setSql(kCustSql);
    q.setParam(u"Corp", "ACME");
    // The server is killed before open(), so open() throws ConnectionError and the query stays
    // closed.
    server->kill();
    EXPECT_THROW(q.open(), ConnectionError);
    EXPECT_FALSE(q.isOpen());
}

}  // namespace
