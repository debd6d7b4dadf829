// The corporate-account session against a real zelmarcd: start-up, downloads,
// calculations and the order release on the small fixture of session.sql, with
// today fixed at 15 March 2024 (budget year from January: this year's window
// 1 Jan..15 Mar 2024, last year's 1 Jan..15 Mar 2023, YF 0.2027).
#include "corpsession.h"

#include <gtest/gtest.h>

namespace davu::test {
namespace {

const QStringList kLocationFigures = {u"CustAcct"_qs,     u"AnnualBudget"_qs, u"LastYearBudget"_qs, u"MaxOrderTotal"_qs,
                                      u"YTDNumOrders"_qs, u"YTDPurchases"_qs, u"YTDBudget"_qs};

class CorpSessionTest : public testing::Test {
protected:
    TestServer server{sessionFixture()};
};

TEST_F(CorpSessionTest, StartupLabelsTheWindowAndStartsTheKeepAlive)
{
    CorpSession s(server, u"buyer"_qs);
    ASSERT_TRUE(s.started) << s.port.errors.join(u'\n').toStdString();
    // Telephone stored with trailing blanks; the login typed in lower case.
    EXPECT_EQ(s.port.caption, u"Corporate Kestrona * Acme Supply * 555-0100"_qs);
    EXPECT_EQ(s.port.panels.value(3), u"BUYER"_qs);
    EXPECT_EQ(s.port.panels.value(1), QString());
    EXPECT_EQ(s.port.labels.value(u"lblCorpAcctName"_qs), u"Acme Holdings"_qs);
    EXPECT_FALSE(s.port.isEnabled(u"btnSupplierWebsite"_qs));
    EXPECT_EQ(s.ca.CorpAcctCode, u"ACME"_qs);
    EXPECT_EQ(s.ca.CorpDeptCode, QString());
    EXPECT_EQ(s.port.labels.value(u"lblNumLocations"_qs), u"4 Locations"_qs);
    EXPECT_EQ(s.port.labels.value(u"lblNumHistInvcs"_qs), u"8 Invoices"_qs);
    EXPECT_EQ(s.port.busyDepth, 0);
    EXPECT_TRUE(s.sy.timerKeepAlive.isActive());
    EXPECT_TRUE(s.port.warnings.isEmpty());
}

// The user record, billing options and warehouse list are read only by the
// documents. One that cannot be opened (here: its table is gone) stays empty and
// is reported once; the start-up sequence and the keep-alive are not held up.
TEST_F(CorpSessionTest, RecordsOnlyTheDocumentsReadMayFailWithoutStoppingTheSession)
{
    const struct {
        const char* name;
        QStringList dropped;
        const char* reported;  // the record named in the one error
    } cases[] = {
        {"warehouses", {u"IC_WHOUS"_qs}, "The warehouse list (qryICWHous)"},
        {"users", {u"SY_USERS"_qs}, "The user record (qrecSyUsers)"},
        {"options_and_warehouses", {u"OB_CBOPT"_qs, u"IC_WHOUS"_qs}, "The billing options (qrecObCBOpt)"},
    };
    for (const auto& c : cases) {
        TestServer own{sessionFixture()};
        for (const QString& table : c.dropped)
            own.exec(u"DROP TABLE %1"_qs.arg(table));
        CorpSession s(own, u"buyer"_qs);
        ASSERT_TRUE(s.started) << c.name << ": " << s.port.errors.join(u'\n').toStdString();
        EXPECT_EQ(s.port.labels.value(u"lblNumLocations"_qs), u"4 Locations"_qs) << c.name;
        EXPECT_TRUE(s.sy.timerKeepAlive.isActive()) << c.name;
        ASSERT_EQ(s.port.errors.size(), 1) << c.name << ": " << s.port.errors.join(u'\n').toStdString();
        EXPECT_TRUE(s.port.errors[0].startsWith(QString::fromLatin1(c.reported) + u" could not be loaded"_qs))
            << c.name << ": " << s.port.errors[0].toStdString();
        const std::pair<const RemoteQuery*, const char16_t*> records[] = {
            {&s.sy.qrecSyUsers, u"SY_USERS"}, {&s.sy.qrecObCBOpt, u"OB_CBOPT"}, {&s.sy.qryICWHous, u"IC_WHOUS"}};
        for (const auto& [query, table] : records)
            EXPECT_EQ(query->isOpen(), !c.dropped.contains(QString::fromUtf16(table)))
                << c.name << ": " << query->name().toStdString();
        EXPECT_TRUE(s.sy.qryICWHous.value(u"W/H Code"_qs).isNull() || !c.dropped.contains(u"IC_WHOUS"_qs)) << c.name;
    }
}

TEST_F(CorpSessionTest, LocationCodesSelectTheRightLocations)
{
    const struct {
        const char* name;
        const char* login;
        QStringList accounts;  // dbLocations' CustAcct in table order
    } cases[] = {
        // Same-named locations follow each other in account order.
        {"all_departments", "buyer", {u"L004"_qs, u"L001"_qs, u"L003"_qs, u"L002"_qs}},
        {"one_department", "westbuy", {u"L002"_qs}},
        {"codes_with_quotes", "quote", {u"Q001"_qs}},
        {"account_without_locations", "empty", {}},
    };
    for (const auto& c : cases) {
        CorpSession s(server, QString::fromLatin1(c.login));
        ASSERT_TRUE(s.started) << c.name << ": " << s.port.errors.join(u'\n').toStdString();
        QStringList got;
        for (int r = 0; r < s.ca.dbLocations.visibleCount(); ++r)
            got << s.ca.dbLocations.valueAt(r, 0).toText();
        EXPECT_EQ(got, c.accounts) << c.name;
        EXPECT_EQ(s.port.labels.value(u"lblNumLocations"_qs), u"%1 Locations"_qs.arg(c.accounts.size())) << c.name;
    }
}

TEST_F(CorpSessionTest, DefaultsComeOnlyFromTheOwnAccountAndDepartment)
{
    {
        // West's own defaults row (2000); YTDBudget 2000 × 0.2027 = 405.40.
        CorpSession s(server, u"westbuy"_qs);
        ASSERT_TRUE(s.started);
        EXPECT_EQ(rowsOf(s.ca.dbLocations, kLocationFigures),
                  QStringList{u"L002|2000.0000|1500.0000|500.0000|1|750.5000|405.4000"_qs});
    }
    {
        CorpSession s(server, u"nodflt"_qs);
        ASSERT_TRUE(s.started);
        // SOLO's own row: 3000 x 0.2027 = 608.10.
        EXPECT_EQ(rowsOf(s.ca.dbLocations, kLocationFigures),
                  QStringList{u"N001|3000.0000|3000.0000|300.0000|0|0.0000|608.1000"_qs});
        // The account's departments are reorganised: SOLO has no row any more and
        // the account has no row without a department. The location keeps only
        // its own (zero) amounts: neither the MOVED department's 3000 nor the
        // other account's 9999.
        server.exec(u"UPDATE AR_CORPS SET CorpDeptCode = 'MOVED' WHERE CorpAcctLogin = 'NODFLT'"_qs);
        s.ca.qryCorpDefaults.close();
        s.ca.qryCorpDefaults.open();
        s.ca.CACalcLocationPurchInfo();
        EXPECT_EQ(rowsOf(s.ca.dbLocations, kLocationFigures),
                  QStringList{u"N001|0.0000|0.0000|0.0000|0|0.0000|0.0000"_qs});
    }
}

TEST_F(CorpSessionTest, EmptyAccountGivesZeroFiguresAndEmptyPages)
{
    CorpSession s(server, u"empty"_qs);
    ASSERT_TRUE(s.started);
    const auto& l = s.port.labels;
    EXPECT_EQ(l.value(u"lblNumHistInvcs"_qs), u"0 Invoices"_qs);
    EXPECT_EQ(l.value(u"lblCYTDPurchases"_qs), u"$0.00"_qs);
    EXPECT_EQ(l.value(u"lblCYTDNumOver"_qs), u"0"_qs);
    EXPECT_EQ(l.value(u"lblCYTDDateRange"_qs), u"1-Jan-2024 to 15-Mar-2024"_qs);
    s.ca.CADownloadProductInfo();
    s.ca.CADownloadPendingOrders();
    EXPECT_EQ(l.value(u"lblNumCustProds"_qs), u"0 Products"_qs);
    EXPECT_EQ(l.value(u"lblNumProdHist"_qs), u"0 Records"_qs);
    EXPECT_EQ(l.value(u"lblNumPendingOrders"_qs), u"0 Orders"_qs);
    EXPECT_EQ(s.port.busyDepth, 0);
}

TEST_F(CorpSessionTest, StartMonthOutsideTheYearWarnsOnceAndUsesJanuary)
{
    CorpSession s(server, u"badmonth"_qs);
    ASSERT_TRUE(s.started) << s.port.errors.join(u'\n').toStdString();
    ASSERT_EQ(s.port.warnings.size(), 1);
    EXPECT_TRUE(s.port.warnings[0].contains(u"(13)"));
    EXPECT_EQ(s.port.labels.value(u"lblCYTDDateRange"_qs), u"1-Jan-2024 to 15-Mar-2024"_qs);
    // Default 1000 × 0.2027
    EXPECT_EQ(rowsOf(s.ca.dbLocations, {u"YTDBudget"_qs}), QStringList{u"202.7000"_qs});
    s.ca.CADownloadProductInfo();
    EXPECT_EQ(s.port.warnings.size(), 1);
}

TEST_F(CorpSessionTest, RowsPostedAfterStartupDoNotBorrowAnotherInvoicesData)
{
    CorpSession s(server, u"buyer"_qs);
    ASSERT_TRUE(s.started);
    // A new location with a product, and invoices of it and of L001, all posted
    // after the invoice history was downloaded.
    server.exec(
        uR"(
        INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", CorpAcctCode, CorpDeptCode)
          VALUES ('L005', 'Late Store', 'ACME', 'LATE');
        INSERT INTO AR_CPROD ("Cust Acct", "Prod Code", "Size Code", "Item Description",
                              "Print On Order Form?", CorpMaxOrderQty, CorpCurrentBudgetQty)
          VALUES ('L005', 'P1', 'EA', 'Widget', 'Y', 7, 50);
        INSERT INTO OB_INHST ("Invoice #", "Invoice Date", "Merch Total", Trx_Type, "Cust Acct")
          VALUES ('I200', '2024-03-15', 10, 'IN', 'L005'), ('I201', '2024-03-15', 10, 'IN', 'L001');
        INSERT INTO OB_LNHST ("Invoice #", "Line #", "Line Type", "Prod Code", "Size Code", "## Shipped")
          VALUES ('I200', 1, 'I', 'P1', 'EA', 2), ('I201', 1, 'I', 'P1', 'EA', 9);
    )"_qs);
    s.ca.CADownloadProductInfo();

    Table& p = s.ca.dbProducts;
    ASSERT_TRUE(p.locate(u"CustAcct;ProductCode", {Value(u"L005"_qs), Value(u"P1"_qs)}));
    // Kept as copied: no location, no budget to date, maximum as stored.
    EXPECT_TRUE(p.value(u"LocationName").isNull());
    EXPECT_TRUE(p.value(u"CorpDeptCode").isNull());
    EXPECT_EQ(p.value(u"MaxOrderQty").toInt(), 7);
    EXPECT_TRUE(p.value(u"YTDBudgetQty").isNull());
    EXPECT_TRUE(p.value(u"YTDQty").isNull());
    // L001's Widget counts only the lines of invoices in the history: 4 + 4 - 1.
    ASSERT_TRUE(p.locate(u"CustAcct;ProductCode", {Value(u"L001"_qs), Value(u"P1"_qs)}));
    EXPECT_EQ(p.value(u"YTDQty").toDouble(), 7.0);
    EXPECT_EQ(p.value(u"YTDNumOrders").toInt(), 2);
    Table& h = s.ca.dbProdHist;
    EXPECT_FALSE(h.locate(u"Invoice", {Value(u"I200"_qs)}));
    EXPECT_FALSE(h.locate(u"Invoice", {Value(u"I201"_qs)}));
    EXPECT_EQ(s.port.labels.value(u"lblNumProdHist"_qs), u"7 Records"_qs);
}

TEST_F(CorpSessionTest, QueryFailingHalfwayKeepsEarlierStepsAndReportsTheError)
{
    server.exec(uR"(ALTER TABLE OB_INHST DROP COLUMN "Order Source")"_qs);
    CorpSession s(server, u"buyer"_qs);
    EXPECT_FALSE(s.started);
    ASSERT_EQ(s.port.errors.size(), 1);
    EXPECT_TRUE(s.port.errors[0].contains(u"Order Source")) << s.port.errors[0].toStdString();
    // Steps before the invoice history keep their effect.
    EXPECT_EQ(s.port.caption, u"Corporate Kestrona * Acme Supply * 555-0100"_qs);
    EXPECT_EQ(s.ca.CorpAcctCode, u"ACME"_qs);
    EXPECT_EQ(s.ca.dbLocations.visibleCount(), 4);
    EXPECT_EQ(s.port.labels.value(u"lblNumLocations"_qs), u"4 Locations"_qs);
    EXPECT_EQ(s.ca.dbInvoices.visibleCount(), 0);
    EXPECT_FALSE(s.port.labels.contains(u"lblCYTDPurchases"_qs));
    // The progress text of the failed step stays; the hourglass does not.
    EXPECT_EQ(s.port.panels.value(1), u"Downloading Invoice History Information..."_qs);
    EXPECT_EQ(s.port.busyDepth, 0);
    EXPECT_TRUE(s.sy.timerKeepAlive.isActive());
}

TEST_F(CorpSessionTest, ProductsAndHistoryJoinAndCount)
{
    CorpSession s(server, u"buyer"_qs);
    ASSERT_TRUE(s.started);
    s.ca.CADownloadProductInfo();
    EXPECT_EQ(s.port.labels.value(u"lblNumCustProds"_qs), u"3 Products"_qs);
    // P9 is no contracted product of L001, P3 is not on L002's order form, the
    // comment line is no item line: 7 of the history's lines remain.
    EXPECT_EQ(s.port.labels.value(u"lblNumProdHist"_qs), u"7 Records"_qs);
    EXPECT_TRUE(s.port.optionGroupResets.contains(u"radgrpProdFilter"_qs));
    EXPECT_EQ(s.port.busyDepth, 0);
    EXPECT_EQ(s.port.panels.value(1), QString());

    // Only L001's Gadget lines (no size) take the new maximum.
    s.ca.CAUpdateProdHistCPMaxQty(u"L001"_qs, u"P2"_qs, QString(), 5);
    EXPECT_EQ(rowsOf(s.ca.dbProdHist, {u"Invoice"_qs, u"ProductCode"_qs, u"MaxOrderQty"_qs}),
              (QStringList{u"I100|P2|5"_qs, u"I101|P1|10"_qs, u"I100|P1|10"_qs, u"I100|P1|10"_qs, u"I102|P1|10"_qs,
                           u"I103|P1|10"_qs, u"I105|P1|0"_qs}));
    EXPECT_EQ(s.port.optionGroupResets.last(), u"radgrpProdHistFilter"_qs);

    // Codes match without regard to case, as the filter "CustAcct='l001' and
    // ProductCode='p1' and SizeCode='ea'" would: L001's Widget lines, not L002's.
    s.ca.CAUpdateProdHistCPMaxQty(u"l001"_qs, u"p1"_qs, u"ea"_qs, 7);
    EXPECT_EQ(rowsOf(s.ca.dbProdHist, {u"Invoice"_qs, u"ProductCode"_qs, u"MaxOrderQty"_qs}),
              (QStringList{u"I100|P2|5"_qs, u"I101|P1|7"_qs, u"I100|P1|7"_qs, u"I100|P1|7"_qs, u"I102|P1|7"_qs,
                           u"I103|P1|7"_qs, u"I105|P1|0"_qs}));
}

// Every field of every row, in the table's order.
QStringList allRowsOf(Table& t)
{
    QStringList fields;
    for (const FieldDef& f : t.fields())
        fields << f.name;
    return rowsOf(t, fields);
}

TEST_F(CorpSessionTest, HistoryJoinDoesNotDependOnTheLinesOrder)
{
    // The same lines as the server sends them, grouped by invoice, and in orders
    // that scatter an invoice's lines and a product's lines among the others.
    const QString orders[] = {
        u"ORDER BY D.\"Line #\" DESC, D.\"Invoice #\" DESC"_qs,
        u"ORDER BY D.\"Prod Code\", D.\"Line #\", D.\"Invoice #\" DESC"_qs,
    };
    CorpSession s(server, u"buyer"_qs);
    ASSERT_TRUE(s.started);
    const QStringList sql = s.ca.qryObLnHst.sql();
    s.ca.CADownloadProductInfo();
    QStringList history = allRowsOf(s.ca.dbProdHist);
    const QStringList products = allRowsOf(s.ca.dbProducts);
    ASSERT_EQ(history.size(), 7);
    // Lines with equal sort keys keep the order they came in.
    history.sort();
    for (const QString& order : orders) {
        SCOPED_TRACE(order.toStdString());
        s.ca.qryObLnHst.setSql(sql + QStringList{order});
        s.ca.CADownloadProductInfo();
        QStringList again = allRowsOf(s.ca.dbProdHist);
        again.sort();
        EXPECT_EQ(again, history);
        EXPECT_EQ(allRowsOf(s.ca.dbProducts), products);
    }
}

TEST_F(CorpSessionTest, ReleaseOnlyHeldUnlockedOrders)
{
    CorpSession s(server, u"buyer"_qs);
    ASSERT_TRUE(s.started);
    s.ca.CADownloadPendingOrders();
    using R = TdmCA::ReleaseResult;
    const struct {
        const char* name;
        const char* order;
        R result;
        const char* statusAfter;
    } cases[] = {
        {"held_order", "O1", R::Released, "New Order"},
        {"same_order_again", "O1", R::NotHeld, "New Order"},
        {"new_order", "O2", R::NotHeld, "New Order"},
        {"locked_held_order", "O3", R::Refused, "Davu Hold"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(s.ca.dbOrders.locate(u"OrderNum", {Value(QString::fromLatin1(c.order))})) << c.name;
        EXPECT_EQ(s.ca.CAReleaseOrder(s.sy), c.result) << c.name;
        EXPECT_EQ(s.ca.dbOrders.value(u"OrderStatus").toText(), QString::fromLatin1(c.statusAfter)) << c.name;
        const auto stored = server.select(u"SELECT Status FROM OB_ORCTL WHERE \"Order #\" = '%1'"_qs.arg(c.order));
        EXPECT_EQ(stored.value(0).value(0), QString::fromLatin1(c.statusAfter)) << c.name;
    }
}

}  // namespace
}  // namespace davu::test
