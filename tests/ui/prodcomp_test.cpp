// The product compliance window opened from the main window's product page, on
// the window fixture (three locations; Widget P1 EA bought by Store 12 and Harbor
// Road): the table, the three filter options, "Refresh Display", the list text,
// and the e-mail that goes through the send dialog into the server's spool.
#include "messaging/mimereader.h"
#include "corp/compliance.h"
#include "ui/documents/senddialog.h"
#include "ui/kit/datagrid.h"
#include "ui/products/iteminfo.h"
#include "ui/products/prodcomp.h"
#include "windowsession.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace davu;
using namespace davu::test;
using Page = davu::ui::TfrmCAMain::Page;
using ui::TfrmProdComp;

namespace {

// Appends to the window fixture's SQL, rather than replacing it, so its locations and purchases
// stay; the added rows give every corporate row an alert address to mail to and give product P1 EA
// a catalogue item with a description and supplier for the window's header.
SessionSpec complianceSpec()
{
    SessionSpec spec;
    spec.data.fixtureSql += QStringLiteral(R"sql(
UPDATE AR_CORPS SET CAAlertToAddress = 'alerts@acme.example';
INSERT INTO IC_ITEMS ("Prod Code", "Size Code", "Item Description", Supplier, "Supplier Part #", "MSDS Reqd?")
  VALUES ('P1', 'EA', 'Widget', 'acme', 'W-1', 'N');
)sql");
    return spec;
}

// Opens the compliance window for the product row of `acct`, runs `act` on it
// and closes it.
void withCompliance(WindowSession& s, const char* acct, const char* code, std::function<void(TfrmProdComp&)> act)
{
    // Showing the products page first makes sure dbProducts holds rows before locate searches it.
    s.show(Page::Products);
    // The compliance window opens for the current product row, so the row must be found first; a
    // failed locate ends the helper before anything is clicked.
    ASSERT_TRUE(s.ca.dbProducts.locate(u"CustAcct;ProductCode", {Value(acct), Value(code)}));
    bool opened = false;
    // The handler is made before the click, while no dialog is up, so it fires for the compliance
    // window itself. Its action runs inside that window's own event loop, because the click below
    // does not return until the window closes; pressing btnExit at the end is what lets it return.
    ModalHandler h([&](QWidget* w) {
        auto* win = qobject_cast<TfrmProdComp*>(w);
        ASSERT_TRUE(win) << "the compliance window opens";
        opened = true;
        act(*win);
        win->control<QPushButton>("btnExit")->click();
    });
    // Blocks here until the handler's action has closed the window.
    s.click("btnProdCompliance");
    // Stays false if no modal widget opened or if it was not a compliance window.
    EXPECT_TRUE(opened);
}

// Reads LocationName of each visible row from row 0 on, so rows a filter hides are absent and the
// list keeps the table's order.
QStringList names(Table& t)
{
    QStringList out;
    for (int r = 0; r < t.visibleCount(); ++r)
        out << t.valueAt(r, t.requireField(u"LocationName")).toText();
    return out;
}

// Some of the window's fields are labels and others line edits; the label is tried first and the
// line edit only when no label has that name.
QString text(TfrmProdComp& w, const char* name)
{
    if (auto* l = w.control<QLabel>(name))
        return l->text();
    return w.control<QLineEdit>(name)->text();
}

// Expected list with no filter: a header with product, code and supplier, then one block per
// location in table order with its city and state, YTD quantity and last order date ("(Never
// Ordered)" when there is none). Every line ends in CRLF, and one more empty line closes the list.
const char* kWidgetList =
    "Product:  \tWidget\r\nCode:     \tP1 EA\r\nSupplier: \tAcme Supply\r\n\r\n"
    "Harbor Road  in  Toledo, OH\r\nYTD Qty: 12     Last Order Date: 2-Feb-2024\r\n\r\n"
    "Mill Street  in  Lansing, MI\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n"
    "Store 12  in  Dayton, OH\r\nYTD Qty: 4     Last Order Date: 3-Jan-2024\r\n\r\n"
    "\r\n";

TEST(ProductCompliance, ListsEveryLocationAndLeavesTheMainTablesAsFound)
{
    WindowSession s(complianceSpec());
    s.show(Page::Products);  // downloads the products first
    // Moves the location table away from its first row so the check at the end can show that
    // opening the compliance window did not move it.
    s.ca.dbLocations.last();
    withCompliance(s, "L002", "P1", [&](TfrmProdComp& w) {
        EXPECT_EQ(w.windowTitle(), "Product Compliance");
        EXPECT_EQ(text(w, "lblProdDesc"), "Widget");
        EXPECT_EQ(text(w, "lblProdSize"), "P1 EA");
        EXPECT_EQ(text(w, "editPurchDays"), "90");
        // All three fixture locations are counted although only two bought the product, because
        // option 0 applies no filter.
        EXPECT_EQ(text(w, "lblNumCustProds"), "3 Locations");
        EXPECT_EQ(w.optionChosen(), 0);
        EXPECT_EQ(names(w.dbProdComp), (QStringList{"Harbor Road", "Mill Street", "Store 12"}));
        // Compared as std::string so that a mismatch prints both texts in full.
        EXPECT_EQ(w.BuildNonComplianceList().toStdString(), kWidgetList);
        EXPECT_EQ(s.w().statusPanel(1), "");
        // YTDQty: title right-aligned, values right and in the middle of the cell.
        const auto* model = w.grid()->model();
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "YTDQty");
        EXPECT_EQ(Qt::Alignment(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
                  Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_EQ(Qt::Alignment(model->index(0, 1).data(Qt::TextAlignmentRole).toInt()),
                  Qt::AlignRight | Qt::AlignVCenter);
    });
    // After the window closes, the product table is still on the row that was located for it.
    EXPECT_EQ(s.ca.dbProducts.value(u"CustAcct").toText(), "L002");
    EXPECT_EQ(s.ca.dbProducts.value(u"ProductCode").toText(), "P1");
    EXPECT_EQ(s.ca.dbLocations.value(u"CustAcct").toText(), "L001") << "the location table stays on its last row";
}

TEST(ProductCompliance, FilterOptionsWriteTheExpressionAndRefreshAppliesIt)
{
    WindowSession s(complianceSpec());
    withCompliance(s, "L001", "P1", [&](TfrmProdComp& w) {
        auto* days = w.control<QLineEdit>("editPurchDays");
        // Option 1 writes a LastOrderDate comparison built from editPurchDays: the session's date
        // minus that many days, written month/day/year without leading zeros.
        w.chooseOption(1);
        EXPECT_EQ(text(w, "editProdFilter"), "LastOrderDate < '12/16/2023'") << "90 days before 15 March 2024";
        // Writing the expression does not filter the table; only Refresh Display applies it.
        EXPECT_EQ(names(w.dbProdComp).size(), 3) << "not applied until Refresh Display";
        w.control<QPushButton>("brnRefreshProdPurchs")->click();
        // A location that never ordered passes the "older than" test, while Harbor Road and Store
        // 12 ordered inside the 90 days and drop out.
        EXPECT_EQ(names(w.dbProdComp), QStringList{"Mill Street"});
        EXPECT_EQ(text(w, "lblNumCustProds"), "1 Locations");
        // Refreshing hands the focus back to the grid.
        EXPECT_EQ(w.focusWidget(), w.grid());

        // Each change to the day count rewrites the expression at once; at 60 days Store 12's last
        // order falls before the cutoff and joins Mill Street.
        days->setText("60");
        EXPECT_EQ(text(w, "editProdFilter"), "LastOrderDate < '1/15/2024'");
        w.control<QPushButton>("brnRefreshProdPurchs")->click();
        EXPECT_EQ(names(w.dbProdComp), (QStringList{"Mill Street", "Store 12"}));

        // Text that is not a number is read as 0 days, so the cutoff is the session's date itself.
        days->setText("ninety");
        EXPECT_EQ(text(w, "editProdFilter"), "LastOrderDate < '3/15/2024'") << "not a number: 0 days";

        // Choosing option 0 empties the expression box, and keystrokes in the day count keep it
        // empty while that option is on.
        w.chooseOption(0);
        EXPECT_EQ(text(w, "editProdFilter"), "");
        days->clear();
        QTest::keyClicks(days, "12");
        EXPECT_EQ(text(w, "editProdFilter"), "") << "option 0 empties the box on every keystroke";
        w.control<QPushButton>("brnRefreshProdPurchs")->click();
        // An empty expression after Refresh shows all three locations again.
        EXPECT_EQ(text(w, "lblNumCustProds"), "3 Locations");
    });
}

TEST(ProductCompliance, AnInvalidUserFilterIsReportedAndTheCountStays)
{
    WindowSession s(complianceSpec());
    withCompliance(s, "L001", "P1", [&](TfrmProdComp& w) {
        w.chooseOption(2);
        // The expression lacks its right-hand operand, so it cannot be parsed.
        w.control<QLineEdit>("editProdFilter")->setText("YTDQty >");
        // The failed refresh is reported in a message box and leaves the previous filter and its
        // count of 3 in place.
        EXPECT_EQ(boxFrom([&] { w.control<QPushButton>("brnRefreshProdPurchs")->click(); }),
                  "Invalid Filter Expression.");
        EXPECT_EQ(text(w, "lblNumCustProds"), "3 Locations");
        w.control<QLineEdit>("editProdFilter")->setText("YTDQty > 5");
        w.control<QPushButton>("brnRefreshProdPurchs")->click();
        // YTD quantities are 12, 4 and 0, so "> 5" keeps Harbor Road alone.
        EXPECT_EQ(names(w.dbProdComp), QStringList{"Harbor Road"});
        EXPECT_EQ(text(w, "lblNumCustProds"), "1 Locations");
        // "No Filter" with invalid text left in the box: every location, as the
        // option says; the text is not read while filtering is off.
        w.chooseOption(0);
        w.control<QLineEdit>("editProdFilter")->setText("YTDQty >");
        // With filtering off the invalid text is never parsed, so no box opens and the returned
        // text is empty.
        EXPECT_EQ(boxFrom([&] { w.control<QPushButton>("brnRefreshProdPurchs")->click(); }), "");
        EXPECT_EQ(names(w.dbProdComp).size(), 3);
        EXPECT_EQ(text(w, "lblNumCustProds"), "3 Locations");
    });
}

TEST(ProductCompliance, TheFilteredListIsMailedToTheAlertAddress)
{
    WindowSession s(complianceSpec());
    withCompliance(s, "L001", "P1", [&](TfrmProdComp& w) {
        // Option 1 at 60 days, refreshed, leaves Mill Street and Store 12, the two blocks the
        // mailed body lists below.
        w.chooseOption(1);
        w.control<QLineEdit>("editPurchDays")->setText("60");
        w.control<QPushButton>("brnRefreshProdPurchs")->click();
        w.dbProdComp.last();  // the grid on its last row: the list still starts at the first
        QString comments, to, from, subject, title;
        // Made inside the compliance window's action, so it records that window as the one on top
        // and fires only for the send dialog opened over it.
        ModalHandler dlg([&](QWidget* d) {
            auto* send = qobject_cast<ui::TfrmSendDlg*>(d);
            ASSERT_TRUE(send);
            title = send->control<QLabel>("lblDocTitle")->text();
            to = send->control<QLineEdit>("editMailToAddress")->text();
            from = send->control<QLineEdit>("editMailFromAddress")->text();
            subject = send->control<QLineEdit>("editMailSubject")->text();
            comments = send->control<QPlainTextEdit>("memoComments")->toPlainText();
            // The compliance list can only be mailed: the fax and print choices are disabled.
            EXPECT_FALSE(send->control<QRadioButton>("radbtnFax")->isEnabled());
            EXPECT_FALSE(send->control<QRadioButton>("radbtnPrint")->isEnabled());
            // OK sends the message into the test server's spool as an .eml file.
            send->control<QPushButton>("btnOK")->click();
        });
        w.control<QPushButton>("btnEmailComplianceList")->click();
        EXPECT_TRUE(dlg.fired());
        EXPECT_EQ(title, "Product Non-Compliance List");
        EXPECT_EQ(subject, "Product Non-Compliance List");
        EXPECT_EQ(to, "alerts@acme.example");
        // Sender and recipient both come from the alert address the fixture set.
        EXPECT_EQ(from, "alerts@acme.example");
        EXPECT_TRUE(comments.contains("have not purchased the specified product in the last 60 days."));
        EXPECT_EQ(w.focusWidget(), w.grid());
    });
    // Checked after the compliance window has closed: exactly one message in the spool.
    const QStringList spooled = QDir(s.server.spoolDir()).entryList({"*.eml"}, QDir::Files);
    ASSERT_EQ(spooled.size(), 1);
    QFile f(QDir(s.server.spoolDir()).filePath(spooled[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const MimeMessage m = parseMime(f.readAll());
    EXPECT_EQ(m.header("Subject"), "Product Non-Compliance List");
    EXPECT_EQ(m.header("To"), "alerts@acme.example");
    // The body is two lead sentences, the second carrying the day count typed into editPurchDays,
    // followed by the same list text BuildNonComplianceList gives for the filtered rows.
    EXPECT_EQ(m.body.toStdString(),
              "The following is a list of locations to be contacted regarding Product Non-Compliance.\r\n\r\n"
              "These locations have not purchased the specified product in the last 60 days.\r\n\r\n"
              "Product:  \tWidget\r\nCode:     \tP1 EA\r\nSupplier: \tAcme Supply\r\n\r\n"
              "Mill Street  in  Lansing, MI\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n"
              "Store 12  in  Dayton, OH\r\nYTD Qty: 4     Last Order Date: 3-Jan-2024\r\n\r\n"
              "\r\n");
}

TEST(ProductCompliance, CancelledMailSendsNothingAndViewItemInfoOpensTheItem)
{
    WindowSession s(complianceSpec());
    withCompliance(s, "L001", "P1", [&](TfrmProdComp& w) {
        // Rejecting the send dialog cancels the mail.
        ModalHandler cancel([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
        w.control<QPushButton>("btnEmailComplianceList")->click();
        EXPECT_TRUE(cancel.fired());
        QString title;
        // Both handlers are alive here, but cancel stopped its timer when it fired, so only this
        // one acts on the item information window.
        ModalHandler item([&](QWidget* d) {
            title = d->windowTitle();
            qobject_cast<QDialog*>(d)->reject();
        });
        w.control<QPushButton>("btnViewItemInfo")->click();
        EXPECT_EQ(title, "Item Information");
        EXPECT_EQ(w.focusWidget(), w.grid());
    });
    // The cancelled send left the spool empty.
    EXPECT_TRUE(QDir(s.server.spoolDir()).entryList({"*.eml"}, QDir::Files).isEmpty());
}

}  // namespace
