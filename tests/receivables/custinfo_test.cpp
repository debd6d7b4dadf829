// The location account window against a real zelmarcd: opening, the pages and
// their downloads, release, the application-name rules, bad input and a lost
// connection.
#include "arfixture.h"
#include "ui/kit/datagrid.h"
#include "ui/kit/gridtools.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/viewinvoice.h"
#include "ui/receivables/vieworder.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace davu::test {
namespace {

using ui::TfrmCustInfo;
using Page = TfrmCustInfo::Page;

// The window prepared for an account and shown (not modal), as the tests drive it.
struct OpenWindow {
    // The window is built on the test session, and prepare runs before show, so every test starts
    // with the account already loaded; L001 is the location whose figures the assertions below
    // expect.
    explicit OpenWindow(ArTestSession& s, const QString& acct = QStringLiteral("L001")) : w(s.session)
    {
        // The result of prepare is kept instead of asserted, so each test decides whether a
        // missing account ends it. The window is shown without a modal loop, so the test keeps
        // control and can switch pages and click buttons itself.
        found = w.prepare(acct);
        w.show();
    }
    QString label(const char* name) { return w.control<QLabel>(QString::fromLatin1(name))->text(); }
    QPushButton* button(const char* name) { return w.control<QPushButton>(QString::fromLatin1(name)); }
    // Changing the tab index is all it takes to load a page; the next test shows that this fetches
    // the page's list and closes the list of the page that was left.
    void show(Page p) { w.pages()->setCurrentIndex(p); }
    TfrmCustInfo w;
    bool found = false;
};

TEST(CustInfo, OpensOnTheCustomerInfoPageWithTheLocationsFacts)
{
    ArTestSession s;
    OpenWindow o(s);
    // Every check below reads labels that prepare filled, so nothing after this line means
    // anything if the account was not found.
    ASSERT_TRUE(o.found);
    EXPECT_EQ(o.w.windowTitle(), "Location Information");
    EXPECT_EQ(o.w.pages()->currentIndex(), Page::CustInfo);
    QStringList tabs;
    for (int i = 0; i < o.w.pages()->count(); ++i)
        tabs << o.w.pages()->tabText(i);
    // The ampersands are the Qt mnemonic markers, so the expected texts also pin each tab's
    // accelerator letter.
    EXPECT_EQ(tabs, (QStringList{"&Customer Info", "Pending &Orders", "Open &Invoices", "Customer &Products",
                                 "P&ayment History", "Invoice &History"}));
    EXPECT_EQ(o.label("lblCustName"), "Store 12");
    EXPECT_EQ(o.label("lblCustomerName"), "Store 12");
    EXPECT_EQ(o.label("lblAddress2"), "Suite 4");
    // The three labels are joined only so that they can be checked in one assertion.
    EXPECT_EQ(o.label("lblCity") + o.label("lblState") + o.label("lblZip"), "DaytonOH45401");
    EXPECT_EQ(o.label("lblCreditLimit"), "$5,000.00");
    EXPECT_EQ(o.label("lblCurBalance"), "$1,234.50");
    EXPECT_EQ(o.label("lblAge_Bal_3"), "$34.50");
    EXPECT_EQ(o.label("lblPendingBalance"), "$750.25");
    // Under the default application name the Release button stays visible, while the three
    // document buttons are hidden whatever the fax setting holds.
    EXPECT_FALSE(o.button("btnReleaseOrder")->isHidden());
    for (const char* b : {"btnFaxInvoice", "btnStatementComments", "btnFaxStatement"})
        EXPECT_TRUE(o.button(b)->isHidden()) << b << ": hidden for ZCorpAcct whatever Fax Ctrl holds";
    // Panel 1 must end empty, yet its history must hold the download text: the progress message is
    // set while prepare reads and is cleared afterwards.
    EXPECT_EQ(s.port.panels.value(1), "");
    EXPECT_TRUE(s.port.panelHistory.value(1).contains("Downloading Customer Information..."));
}

TEST(CustInfo, EachListIsFetchedWhenItsPageShowsAndClosedWhenItIsLeft)
{
    ArTestSession s;
    OpenWindow o(s);
    auto& q = o.w.queries();

    // Showing the page fetches the orders, fills the count label, puts the cursor on row 0 and
    // gives focus to the grid, all of which are checked here.
    o.show(Page::PendingOrders);
    EXPECT_EQ(o.label("lblNumPendingOrders"), "5 Orders");
    EXPECT_TRUE(q.qryObOrCtl.isOpen());
    EXPECT_EQ(q.qryObOrCtl.currentRow(), 0);
    EXPECT_EQ(o.w.focusWidget(), o.w.grid(Page::PendingOrders));

    o.show(Page::OpenInvoices);
    // The order list is checked right after the switch, to show that leaving a page closes its
    // query and does not keep it open.
    EXPECT_FALSE(q.qryObOrCtl.isOpen()) << "leaving a page closes its list";
    EXPECT_EQ(o.label("lblNumOpenInvc"), "2 Invoices");

    o.show(Page::CProds);
    EXPECT_EQ(o.label("lblNumCProds"), "3 Products");
    // The descriptions arrive with Aardvark second, so the product rows are not sorted by
    // description.
    EXPECT_EQ(columnOf(q.qryArCProd, "Item Description"), (QStringList{"Widget", "Aardvark", "Gadget"}));
    EXPECT_EQ(q.qryArCProd.currentRow(), 0) << "products end on their first row";

    o.show(Page::CustPmts);
    EXPECT_EQ(columnOf(q.qryPmtHist, "Description"), (QStringList{"Check 1002", "Check 1005", "Check 1009"}));
    // Payments leave the cursor on their last row (row 2 of 3), unlike products, which stay on row
    // 0.
    EXPECT_EQ(q.qryPmtHist.currentRow(), 2) << "payments end on their last row";

    o.show(Page::InvcHistory);
    EXPECT_EQ(o.label("lblNumInvcHist"), "3 Invoices");
    const QStringList invoices = columnOf(q.qryObInHst, "Invoice #");
    // These two invoices sit on each side of the history's lower bound, so the bound is inclusive:
    // the day exactly 740 days back is listed and the day before it is not.
    EXPECT_TRUE(invoices.contains("I101")) << "the day 740 days back is in";
    EXPECT_FALSE(invoices.contains("I102")) << "the day before it is not";

    // Each page that was visited must have posted its own download text to panel 1, and the panel
    // must be empty again at the end.
    const QStringList progress = s.port.panelHistory.value(1);
    for (const char* text :
         {"Downloading Pending Orders...", "Downloading Open Invoices...", "Downloading Customer Products...",
          "Downloading Payment History...", "Downloading Invoice History..."})
        EXPECT_TRUE(progress.contains(QString::fromLatin1(text))) << text;
    EXPECT_EQ(s.port.panels.value(1), "");
}

TEST(CustInfo, ComingBackToAPageFetchesItAgainInTheServersOrder)
{
    ArTestSession s;
    OpenWindow o(s);
    auto& orders = o.w.queries().qryObOrCtl;
    o.show(Page::PendingOrders);
    const QStringList served = columnOf(orders, "Order #");
    o.w.grid(Page::PendingOrders)->setFocus();
    // Two clicks on the first column title sort it ascending and then descending. last() then
    // moves the cursor off row 0, so the assertion below shows that both the order and the
    // position now differ from what the server sent.
    emit o.w.grid(Page::PendingOrders)->titleClicked(0);  // ascending
    emit o.w.grid(Page::PendingOrders)->titleClicked(0);  // descending
    orders.last();
    ASSERT_NE(columnOf(orders, "Order #"), served);
    // A status is changed on the server between the visits, so the return visit can show whether
    // the list is read again or reused.
    s.server.exec("UPDATE OB_ORCTL SET Status = 'Picking' WHERE \"Order #\" = 'O6'");
    o.show(Page::CustInfo);
    o.show(Page::PendingOrders);
    // Coming back drops the user's sort and puts the cursor back on row 0, while the changed
    // status proves a fresh read.
    EXPECT_EQ(columnOf(orders, "Order #"), served);
    EXPECT_EQ(orders.currentRow(), 0);
    EXPECT_TRUE(columnOf(orders, "Status").contains("Picking")) << "fetched anew, not cached";
}

// The order's status as the server holds it.
QString statusOf(ArTestSession& s, const char* order)
{
    // Reads the status straight from the server, past the window's own list, so the tests can
    // compare what was stored with what is shown.
    return s.serverValue(QStringLiteral("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = '%1'").arg(order));
}

TEST(CustInfo, ReleaseChangesOnlyAnOrderExactlyInDavuHoldThatIsStillUnlocked)
{
    ArTestSession s;
    OpenWindow o(s);
    auto& orders = o.w.queries().qryObOrCtl;
    o.show(Page::PendingOrders);

    // O2 holds the held status in lower case. Release refuses it with the message and leaves the
    // server value alone, so the status comparison respects letter case.
    ASSERT_TRUE(orders.locate(u"Order #", {Value("O2")}));
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }),
              "You can only Release an order with a Status of 'Davu Hold'.");
    EXPECT_EQ(statusOf(s, "O2"), "davu hold");

    ASSERT_TRUE(orders.locate(u"Order #", {Value("O3")}));
    // O3 is held but locked, so release returns without any message, and neither the grid row nor
    // the server row changes.
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }), "") << "a locked order is refused silently";
    EXPECT_EQ(orders.value(u"Status").toText(), "Davu Hold");
    EXPECT_EQ(statusOf(s, "O3"), "Davu Hold");

    // Locked on the server after the list was read.
    s.server.exec("UPDATE OB_ORCTL SET \"Locked?\" = 'Y' WHERE \"Order #\" = 'O1'");
    // O1 was unlocked when the list was read. Release is still refused, so the lock is checked
    // against the server when the button is pressed, not taken from the list.
    ASSERT_TRUE(orders.locate(u"Order #", {Value("O1")}));
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }), "");
    EXPECT_EQ(orders.value(u"Status").toText(), "Davu Hold");
    EXPECT_EQ(statusOf(s, "O1"), "Davu Hold");

    s.server.exec("UPDATE OB_ORCTL SET \"Locked?\" = 'N' WHERE \"Order #\" = 'O1'");
    ASSERT_TRUE(orders.locate(u"Order #", {Value("O1")}));
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }), "");
    // With the lock cleared, the same click releases the order: the grid row, the server status
    // and the status code all change, and focus goes back to the grid.
    EXPECT_EQ(orders.value(u"Status").toText(), "New Order");
    EXPECT_EQ(statusOf(s, "O1"), "New Order");
    EXPECT_EQ(s.serverValue("SELECT \"Status Code\" FROM OB_ORCTL WHERE \"Order #\" = 'O1'"), "N");
    EXPECT_EQ(o.w.focusWidget(), o.w.grid(Page::PendingOrders));
}

// The main window asks the buyer first (its release dialog); the location window
// releases only when the answer is yes, and asks only about held orders.
TEST(CustInfo, ReleaseAsksBeforeItReleases)
{
    ArTestSession s;
    QStringList asked;
    bool answer = false;
    // The hook records every order it is asked about and returns whatever the answer currently is,
    // so the test can turn a refusal into a consent later on.
    s.session.confirmRelease = [&](QWidget*, const QString& order) {
        asked << order;
        return answer;
    };
    OpenWindow o(s);
    auto& orders = o.w.queries().qryObOrCtl;
    o.show(Page::PendingOrders);
    ASSERT_TRUE(orders.locate(u"Order #", {Value("O2")}));
    boxFrom([&] { o.button("btnReleaseOrder")->click(); });
    // An order that is not held fails the status check before any question is asked.
    EXPECT_TRUE(asked.isEmpty()) << "not held: nothing to ask";

    ASSERT_TRUE(orders.locate(u"Order #", {Value("O1")}));
    // A "no" answer gives no message and leaves both the grid and the server on the held status.
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }), "");
    EXPECT_EQ(asked, QStringList{"O1"});
    EXPECT_EQ(orders.value(u"Status").toText(), "Davu Hold");
    EXPECT_EQ(statusOf(s, "O1"), "Davu Hold");

    answer = true;
    // O1 is still the current row, so this click asks again and, now answered yes, releases it.
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }), "");
    EXPECT_EQ(orders.value(u"Status").toText(), "New Order");
    EXPECT_EQ(statusOf(s, "O1"), "New Order");
}

TEST(CustInfo, ColumnTitlesAreWholeAndSitOverTheirValues)
{
    ArTestSession s;
    OpenWindow o(s);
    ASSERT_TRUE(o.found);
    int checked = 0;
    for (ui::DataGrid* grid : o.w.findChildren<ui::DataGrid*>()) {
        auto* header = grid->horizontalHeader();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            // No column may be narrower than its header's size hint, so that no title is
            // truncated.
            EXPECT_GE(grid->columnWidth(c), header->sectionSizeHint(c)) << title.toStdString() << " is cut";
            const auto titleAlign =
                Qt::Alignment(grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
            // Alignment can only be compared when there is a first row to read it from. The
            // horizontal mask ignores any difference in vertical alignment.
            if (grid->model()->rowCount() > 0) {
                const auto cellAlign = Qt::Alignment(grid->model()->index(0, c).data(Qt::TextAlignmentRole).toInt());
                EXPECT_EQ(titleAlign & Qt::AlignHorizontal_Mask, cellAlign & Qt::AlignHorizontal_Mask)
                    << title.toStdString();
            }
            ++checked;
        }
    }
    // Requiring more than 20 columns keeps the loop from passing when no grids or no columns are
    // found.
    EXPECT_GT(checked, 20);
}

TEST(CustInfo, LocationWithoutPendingOrders)
{
    ArTestSession s;
    OpenWindow o(s, QStringLiteral("L002"));
    ASSERT_TRUE(o.found);
    o.show(Page::PendingOrders);
    EXPECT_EQ(o.label("lblNumPendingOrders"), "0 Orders");
    // The order number is empty, so the message keeps both blanks around it.
    EXPECT_EQ(boxFrom([&] { o.button("btnViewOrder")->click(); }), "Pending Order  is not on file!");
    EXPECT_EQ(boxFrom([&] { o.button("btnReleaseOrder")->click(); }),
              "You can only Release an order with a Status of 'Davu Hold'.");
    // A double-click on the empty list does what the view button does.
    auto* grid = o.w.grid(Page::PendingOrders);
    // A double-click at a point with no row under it gives the same message as the View button, so
    // both paths share the empty-number case.
    EXPECT_EQ(boxFrom([&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); }),
              "Pending Order  is not on file!");
}

TEST(CustInfo, UnknownAccountsAreNotOnFile)
{
    ArTestSession s;
    // An unknown number, an empty one and one containing a quote must all end in the not-on-file
    // message, which repeats the account exactly as it was given.
    for (const char* acct : {"ZZZ", "", "L'01"}) {
        const QString a = QString::fromUtf8(acct);
        EXPECT_EQ(boxFrom([&] { ui::ShowCustomerAccount(nullptr, s.session, a); }),
                  "Customer " + a + " is not on file!");
    }
}

TEST(CustInfo, ViewButtonsAndDoubleClicksOpenTheOrderAndTheInvoice)
{
    ArTestSession s;
    OpenWindow o(s);
    o.show(Page::PendingOrders);
    ASSERT_TRUE(o.w.queries().qryObOrCtl.locate(u"Order #", {Value("O1")}));
    QString seen;
    {
        // The handler is handed each modal window; it reads the number label and accepts the
        // dialog so that the click can return. The braces end the handler before the next part
        // starts.
        ModalHandler view([&](QWidget* w) {
            if (auto* v = qobject_cast<ui::TfrmViewOrder*>(w)) {
                seen = v->frame().numberLabel->text();
                v->accept();
            }
        });
        o.button("btnViewOrder")->click();
    }
    EXPECT_EQ(seen, "Pending Order O1");

    o.show(Page::InvcHistory);
    auto* grid = o.w.grid(Page::InvcHistory);
    ASSERT_TRUE(o.w.queries().qryObInHst.locate(u"Invoice #", {Value("I103")}));
    // The rectangle of the located row's first cell gives a point inside the grid viewport where
    // the double-click lands on invoice I103.
    const QRect cell = grid->visualRect(grid->model()->index(o.w.queries().qryObInHst.currentRow(), 0));
    {
        ModalHandler view([&](QWidget* w) {
            if (auto* v = qobject_cast<ui::TfrmViewInvoice*>(w)) {
                seen = v->frame().numberLabel->text();
                v->accept();
            }
        });
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    EXPECT_EQ(seen, "Invoice I103");
}

TEST(CustInfo, StaffApplicationShowsTheDocumentButtonsEnabledUnderTheFaxRelay)
{
    // The staff application name changes the window title and which buttons are shown.
    ArTestSession s(QStringLiteral("ZonveyAR"));
    QStringList calls;
    s.session.documents.deliverInvoice = [&](QWidget*, const QString& acct, const QString& invoice) {
        calls << "invoice " + acct + " " + invoice;
    };
    s.session.documents.deliverStatement = [&](QWidget*, const QString& acct) { calls << "statement " + acct; };
    {
        OpenWindow o(s);
        EXPECT_EQ(o.w.windowTitle(), "Customer Information");
        EXPECT_TRUE(o.button("btnReleaseOrder")->isHidden());
        for (const char* b : {"btnFaxInvoice", "btnStatementComments", "btnFaxStatement"}) {
            EXPECT_FALSE(o.button(b)->isHidden()) << b;
            EXPECT_TRUE(o.button(b)->isEnabled()) << b;
        }
        o.show(Page::OpenInvoices);
        o.button("btnFaxInvoice")->click();
        o.button("btnFaxStatement")->click();
        // The invoice button passes the account together with the current open invoice (row 0,
        // I100); the statement button passes only the account.
        EXPECT_EQ(calls, (QStringList{"invoice L001 I100", "statement L001"}));
    }
    // The fax setting is compared with its letter case, so "Relay" leaves the document buttons
    // visible but disabled.
    s.setMaster("\"Fax Ctrl\" = 'Relay'");
    OpenWindow o(s);
    for (const char* b : {"btnFaxInvoice", "btnStatementComments", "btnFaxStatement"}) {
        EXPECT_FALSE(o.button(b)->isHidden()) << b;
        EXPECT_FALSE(o.button(b)->isEnabled()) << b << ": \"Relay\" is not \"RELAY\"";
    }
}

TEST(CustInfo, LostConnectionWhileAPageDownloadsShowsTheErrorAndTheWindowStillCloses)
{
    ArTestSession s;
    // The window is held in a unique_ptr so that it can be destroyed inside the test, after the
    // server is gone.
    auto o = std::make_unique<OpenWindow>(s);
    // Killing the server makes the next page download fail.
    s.server.kill();
    const QString error = boxFrom([&] { o->show(Page::OpenInvoices); });
    EXPECT_FALSE(error.isEmpty());
    // After the failure the list stays closed and the panel is cleared, so no stale rows or
    // progress text are left behind.
    EXPECT_FALSE(o->w.queries().qryArInCtl.isOpen());
    EXPECT_EQ(s.port.panels.value(1), "") << "no progress text is left behind";
    // A second page switch reports an error as well, so one failure does not leave the window
    // stuck.
    EXPECT_EQ(boxFrom([&] { o->show(Page::CProds); }).isEmpty(), false);
    o->button("btnExit")->click();
    EXPECT_FALSE(o->w.isVisible());
    // The window is destroyed while the connection is down, so any crash or hang during teardown
    // shows up in this test.
    o.reset();
}

}  // namespace
}  // namespace davu::test
