/*
 * Tests the signed-on main window against the session's server and local tables. A WindowSession
 * is built per test; only SharedWindow suites reuse one window for all their rows. Showing a page
 * downloads its table. Option groups write the page's expression box, and the page's refresh
 * applies that box as the table filter and updates the count label. Message boxes are read through
 * boxFrom and dialogs through ModalHandler, so each action that opens a modal window runs inside
 * one of them. Browser openings are recorded in the session's `opened` list.
 */
#include "ui/main/budgetedits.h"
#include "ui/main/filterpages.h"
#include "ui/kit/gridtools.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/viewinvoice.h"
#include "ui/receivables/vieworder.h"
#include "ui/kit/locatedialog.h"
#include "windowsession.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace davu;
using namespace davu::test;
using Page = davu::ui::TfrmCAMain::Page;

namespace {

// Reads the table itself, meaning its visible rows after any filter, in the table's current order.
QStringList columnOf(Table& t, const char* field)
{
    QStringList out;
    for (int r = 0; r < t.visibleCount(); ++r)
        out << t.valueAt(r, t.requireField(QString::fromLatin1(field))).toText();
    return out;
}

// Header texts of every model column, in view order.
QStringList titlesOf(ui::DataGrid* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Selects the column whose field matches, keeping the table's current row, or row 0 when the table
// has none. The grid takes focus so that keys and grid tools act on it. With no matching field,
// only the focus changes.
void selectColumn(ui::DataGrid* grid, const char* field)
{
    auto* m = grid->tableModel();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->column(c).field == QLatin1String(field))
            grid->setCurrentIndex(m->index(qMax(0, m->table().currentRow()), c));
    grid->setFocus();
}

TEST(MainWindow, SignedOnWindowShowsTheAccount)
{
    WindowSession s;
    ASSERT_TRUE(s.started) << s.unexpected.toStdString();
    // The title joins the application name, the account and its phone number with " * ".
    EXPECT_EQ(s.w().windowTitle(), "Corporate Kestrona * Acme Supply * 555-0100");
    EXPECT_EQ(s.label("lblCorpAcctName"), "Acme Holdings");
    EXPECT_EQ(s.w().statusPanel(2), "ORVEX Extranet Software v3.21");
    EXPECT_EQ(s.w().statusPanel(3), "BUYER");
    EXPECT_EQ(s.w().statusPanel(1), "");
    // Location count and total budget are set at sign-on; other counts wait for their page.
    EXPECT_EQ(s.label("lblNumLocations"), "3 Locations");
    EXPECT_EQ(s.label("lblCTotBudget"), "$50,000.00");
    EXPECT_EQ(s.label("lblNumCustProds"), ".") << "count labels read '.' until first set";
    EXPECT_EQ(s.label("lblNumOpenInvcs"), ".");
    EXPECT_TRUE(s.w().control("btnSupplierWebsite")->isEnabled());
    EXPECT_EQ(s.w().pages()->currentIndex(), Page::Summary);
}

TEST(MainWindow, LayoutPagesStatusPanelsAndMenu)
{
    WindowSession s;
    QStringList captions;
    for (int p = 0; p < s.w().pages()->count(); ++p)
        captions << s.w().pages()->tabText(p);
    EXPECT_EQ(captions, (QStringList{"S&ummary", "&Location Summary", "&Product Summary", "Pending &Orders",
                                     "&Invoice History", "P&roduct History", "Open I&nvoices"}));
    EXPECT_EQ(s.w().width(), 632);
    // 402 is the height without the menu bar.
    EXPECT_EQ(s.w().height() - s.w().menuBar()->height(), 402);
    const int widths[4] = {128, 240, 164, 80};
    for (int i = 0; i < 4; ++i) {
        auto* panel = s.w().statusBar()->findChild<QLabel*>(QStringLiteral("ASTAStatusBarPanel%1").arg(i));
        ASSERT_TRUE(panel);
        // Each panel label is 4 pixels narrower than the width set for its panel.
        EXPECT_EQ(panel->width() + 4, widths[i]) << "panel " << i;
    }
    QStringList menus;
    for (QAction* a : s.w().menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Search", "&Help"}));
    EXPECT_EQ(s.w().findChild<QAction*>("mnuTrends")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(s.w().findChild<QAction*>("mnuExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(s.w().findChild<QAction*>("mnuHelpContents")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(s.w().control<QPushButton>("btnRefreshCustPurchs")->font().bold());
    EXPECT_EQ(s.w().control<QRadioButton>("radgrpCustFilter0"), nullptr);  // items are not components
}

struct GridCase {
    const char* name;
    Page page;
    QStringList titles;
};

// One signed-on window serves every row of a table of cases.
template <class Param>
class SharedWindow : public ::testing::TestWithParam<Param> {
public:
    // One session is built before the first row and destroyed after the last. A row that changes
    // the window therefore changes it for the rows after it.
    static void SetUpTestSuite() { session_ = std::make_unique<WindowSession>(); }
    static void TearDownTestSuite() { session_.reset(); }

protected:
    WindowSession& session() { return *session_; }

private:
    // A static member of a class template, so each parameter type gets its own session:
    // GridColumns and InvalidExpression do not share one.
    static inline std::unique_ptr<WindowSession> session_;
};

class GridColumns : public SharedWindow<GridCase> {};

TEST_P(GridColumns, InOrderWithTheirTitles)
{
    // Titles are read without showing the page.
    EXPECT_EQ(titlesOf(session().w().grid(GetParam().page)), GetParam().titles);
}

// Five grids title their columns with field names; the open-invoice grid uses display titles.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridColumns,
    ::testing::Values(GridCase{"locations",
                               Page::Locations,
                               {"LocationName", "City", "State", "YTDPurchases", "YTDBudget", "AnnualBudget",
                                "LastYTDPurchases", "LastYTDBudget", "LastYearBudget", "YTDNumOrders",
                                "LastYTDNumOrders", "MaxOrderTotal", "CorpDeptCode", "CustAcct"}},
                      GridCase{"products",
                               Page::Products,
                               {"LocationName", "Description", "YTDQty", "YTDBudgetQty", "LastOrderDate",
                                "LastOrderQty", "LastYTDQty", "LastYTDBudgetQty", "CurrentPrice", "MaxOrderQty",
                                "AnnualBudgetQty", "LastYearBudgetQty", "YTDNumOrders", "LastYTDNumOrders", "CustAcct",
                                "ProductCode", "SizeCode", "CorpDeptCode"}},
                      GridCase{"pending_orders",
                               Page::PendingOrders,
                               {"LocationName", "PONumber", "OrderNum", "OrderDate", "TargetShip", "OrderStatus",
                                "OrderTotal", "MaxOrderTotal", "OrderSource", "Type", "CorpDeptCode", "CustAcct"}},
                      GridCase{"invoice_history",
                               Page::InvoiceHistory,
                               {"LocationName", "Invoice", "InvoiceDate", "PONumber", "Type", "OrderTotal",
                                "MaxOrderTotal", "OrderSource", "CorpDeptCode", "CustAcct"}},
                      GridCase{"product_history",
                               Page::ProductHistory,
                               {"LocationName", "Description", "InvoiceDate", "Invoice", "OrderQty", "MaxOrderQty",
                                "ProductCode", "SizeCode", "CustAcct", "CorpDeptCode"}},
                      GridCase{"open_invoices",
                               Page::OpenInvoices,
                               {"LocationName", "P.O. Number", "Invoice #", "Invoice Date", "Type", "Invoice Amt",
                                "Amt Due"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, PagesDownloadWhenShown)
{
    WindowSession s;
    // Showing a page downloads its table and focuses its grid.
    s.show(Page::Locations);
    EXPECT_EQ(columnOf(s.ca.dbLocations, "LocationName"), (QStringList{"Harbor Road", "Mill Street", "Store 12"}));
    EXPECT_EQ(s.w().focusWidget(), s.w().grid(Page::Locations));
    s.show(Page::Products);
    EXPECT_EQ(s.label("lblNumCustProds"), "3 Products");
    // Showing the product page also fills the product-history count.
    EXPECT_EQ(s.label("lblNumProdHist"), "3 Records");
    EXPECT_EQ(s.w().grid(Page::Products)->model()->index(0, 1).data().toString(), "Gadget");
    s.show(Page::PendingOrders);
    EXPECT_EQ(s.label("lblNumPendingOrders"), "2 Orders");
    s.show(Page::OpenInvoices);
    EXPECT_EQ(s.label("lblNumOpenInvcs"), "2 Invoices");
    // The model row equals the table row, so the located record's row indexes the grid.
    ASSERT_TRUE(s.ca.qryArInCtl.locate(u"Invoice #", {Value("I101")}));
    const int row = s.ca.qryArInCtl.currentRow();
    auto* open = s.w().grid(Page::OpenInvoices)->model();
    EXPECT_EQ(open->index(row, 5).data().toString(), "$1,500.50");
    EXPECT_EQ(open->index(row, 3).data().toString(), "2/2/24");
    EXPECT_EQ(open->index(row, 0).data().toString(), "Harbor Road");
    // After the downloads the status message panel is left empty.
    EXPECT_EQ(s.w().statusPanel(1), "");
}

struct FilterCase {
    const char* name;
    Page page;
    // Object name of the option group; filterPageOf maps it to the page's controls.
    const char* group;
    // Zero-based item of the option group.
    int item;
    const char* typed;  // typed into the box after the choice (nullptr: nothing)
    // Expected count label after the refresh.
    const char* count;
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, RefreshAppliesTheChoiceAndCounts)
{
    const FilterCase& c = GetParam();
    WindowSession s;
    s.show(c.page);
    const ui::FilterPage* fp = ui::filterPageOf(QString::fromLatin1(c.group));
    ASSERT_TRUE(fp);
    s.w().chooseOption(fp->optionGroup, c.item);
    auto* box = s.w().control<QLineEdit>(fp->expressionBox);
    if (c.typed)
        box->setText(QString::fromLatin1(c.typed));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);  // Enter in the box runs the page's refresh
    EXPECT_EQ(s.w().control<QLabel>(fp->countLabel)->text(), QString::fromLatin1(c.count));
    // The refresh ends with the focus in the page's grid.
    EXPECT_EQ(s.w().focusWidget(), s.w().grid(c.page));
}

// Item 0 lists everything even with text in the box, and item 2 with an empty box lists
// everything. For example, "State = 'oh'" on item 2 keeps two locations, because the match ignores
// case.
INSTANTIATE_TEST_SUITE_P(
    Pages, Filters,
    ::testing::Values(
        FilterCase{"locations_over_budget", Page::Locations, "radgrpCustFilter", 1, nullptr, "1 Locations"},
        FilterCase{"locations_user_text_ignores_case", Page::Locations, "radgrpCustFilter", 2, "State = 'oh'",
                   "2 Locations"},
        FilterCase{"locations_first_item_with_text_lists_all", Page::Locations, "radgrpCustFilter", 0, "State = 'MI'",
                   "3 Locations"},
        FilterCase{"locations_third_item_empty_box_lists_all", Page::Locations, "radgrpCustFilter", 2, "",
                   "3 Locations"},
        FilterCase{"products_over_budget_with_a_budget", Page::Products, "radgrpProdFilter", 1, nullptr, "1 Products"},
        FilterCase{"orders_over_maximum", Page::PendingOrders, "radgrpOrderFilter", 1, nullptr, "1 Orders"},
        FilterCase{"invoices_over_maximum", Page::InvoiceHistory, "radgrpInvcFilter", 1, nullptr, "3 Invoices"},
        FilterCase{"history_over_maximum_with_a_maximum", Page::ProductHistory, "radgrpProdHistFilter", 1, nullptr,
                   "1 Records"},
        FilterCase{"history_user_null_size", Page::ProductHistory, "radgrpProdHistFilter", 2, "SizeCode is Null",
                   "1 Records"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadExpression {
    const char* name;
    const char* text;
};

class InvalidExpression : public SharedWindow<BadExpression> {};

TEST_P(InvalidExpression, IsRefusedAndTheCountStays)
{
    // Each row first applies a valid filter with a count of 2, so no row depends on what the
    // previous row left in the shared window.
    WindowSession* s = &session();
    s->show(Page::Locations);
    s->w().chooseOption("radgrpCustFilter", 2);
    s->w().control<QLineEdit>("editCustFilter")->setText("State = 'OH'");
    s->click("btnRefreshCustPurchs");
    ASSERT_EQ(s->label("lblNumCustPurchs"), "2 Locations");
    s->w().control<QLineEdit>("editCustFilter")->setText(QString::fromLatin1(GetParam().text));
    // The refusal comes as a message box, and neither the count nor the table filter changes.
    EXPECT_EQ(boxFrom([&] { s->click("btnRefreshCustPurchs"); }), "Invalid Filter Expression.");
    EXPECT_EQ(s->label("lblNumCustPurchs"), "2 Locations");
    EXPECT_EQ(s->ca.dbLocations.visibleCount(), 2) << "the previous filter stays in force";
}

INSTANTIATE_TEST_SUITE_P(Expressions, InvalidExpression,
                         ::testing::Values(BadExpression{"unknown_field", "Nonsense > 1"},
                                           BadExpression{"missing_operand", "YTDPurchases >"},
                                           BadExpression{"unclosed_text", "State = 'OH"},
                                           BadExpression{"dangling_and", "State = 'OH' and"},
                                           BadExpression{"money_against_text", "YTDPurchases > 'abc'"},
                                           BadExpression{"unbalanced_parenthesis", "((State = 'OH')"},
                                           BadExpression{"missing_field", "= 5"},
                                           BadExpression{"doubled_operator", "State == 'OH'"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Item 1 writes its preset expression, item 2 keeps whatever is in the box so it can be edited,
// and item 0 empties the box.
TEST(MainWindow, OptionChoicesWriteTheBox)
{
    WindowSession s;
    auto* box = s.w().control<QLineEdit>("editProdFilter");
    s.w().chooseOption("radgrpProdFilter", 1);
    EXPECT_EQ(box->text(), "YTDQty > YTDBudgetQty and YTDBudgetQty <> 0");
    s.w().chooseOption("radgrpProdFilter", 2);
    EXPECT_EQ(box->text(), "YTDQty > YTDBudgetQty and YTDBudgetQty <> 0")
        << "the third item keeps the text for editing";
    s.w().chooseOption("radgrpProdFilter", 0);
    EXPECT_EQ(box->text(), "");
}

TEST(MainWindow, PendingOrdersShowResetsTheFilter)
{
    WindowSession s;
    s.show(Page::PendingOrders);
    s.w().chooseOption("radgrpOrderFilter", 1);
    s.click("btnRefreshPendingOrders");
    ASSERT_EQ(s.label("lblNumPendingOrders"), "1 Orders");
    // Leaving and showing the page again resets the option to item 0 and empties the box, so all
    // orders are counted again.
    s.show(Page::Summary);
    s.show(Page::PendingOrders);
    EXPECT_EQ(s.w().optionChosen("radgrpOrderFilter"), 0);
    EXPECT_EQ(s.w().control<QLineEdit>("editOrderFilter")->text(), "");
    EXPECT_EQ(s.label("lblNumPendingOrders"), "2 Orders");
}

TEST(MainWindow, EmptyTablesRefreshSortAndViewWithoutHarm)
{
    WindowSession s;
    s.show(Page::InvoiceHistory);
    // Rows are removed locally after the download, so the page stays downloaded.
    s.ca.dbInvoices.removeAll();
    s.click("btnRefreshInvcHist");
    EXPECT_EQ(s.label("lblNumHistInvcs"), "0 Invoices");
    // A title click on an empty grid must sort without error.
    emit s.w().grid(Page::InvoiceHistory)->titleClicked(0);
    // With no current row, the key is empty, which leaves two spaces in the message.
    EXPECT_EQ(boxFrom([&] { s.click("btnViewInvcHist"); }), "Invoice  is not on file!");
    s.show(Page::Locations);
    s.ca.dbLocations.removeAll();
    EXPECT_EQ(boxFrom([&] { s.click("btnViewCustPurchs"); }), "Customer  is not on file!");
    EXPECT_EQ(boxFrom([&] { s.click("btnModCustBudgetInfo"); }), ui::noneSelectedText("location"));
    s.show(Page::Products);
    s.ca.dbProducts.removeAll();
    s.show(Page::Summary);
    // Because the product table is empty, showing the page downloads it again instead of keeping
    // nothing.
    s.show(Page::Products);  // an empty product table downloads again
    EXPECT_EQ(s.label("lblNumCustProds"), "3 Products");
    s.ca.dbProducts.removeAll();
    EXPECT_EQ(boxFrom([&] { s.click("btnProdCompliance"); }), "Product Compliance") << "opens on empty values";
    EXPECT_EQ(boxFrom([&] { s.click("btnModProdBudgetInfo"); }), ui::noneSelectedText("product"));
}

TEST(MainWindow, ViewButtonsOpenTheLocationAndInvoiceWindows)
{
    WindowSession s;
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L002")}));
    QString seen;
    {
        // Scoped, so this handler answers only the location window; the invoice view gets its own
        // handler below.
        ModalHandler view([&](QWidget* w) {
            if (auto* c = qobject_cast<ui::TfrmCustInfo*>(w)) {
                seen = c->windowTitle() + " " + c->control<QLabel>("lblCustName")->text();
                c->accept();
            }
        });
        s.click("btnViewCustPurchs");
    }
    // The located account L002 is the location named Harbor Road.
    EXPECT_EQ(seen, "Location Information Harbor Road");
    s.show(Page::InvoiceHistory);
    ASSERT_TRUE(s.ca.dbInvoices.locate(u"Invoice", {Value("I101")}));
    {
        ModalHandler view([&](QWidget* w) {
            if (auto* v = qobject_cast<ui::TfrmViewInvoice*>(w)) {
                seen = v->frame().numberLabel->text();
                v->accept();
            }
        });
        s.click("btnViewInvcHist");
    }
    EXPECT_EQ(seen, "Invoice I101");
    // After the view closes, the focus returns to the page's grid.
    EXPECT_EQ(s.w().focusWidget(), s.w().grid(Page::InvoiceHistory));
}

TEST(MainWindow, DoubleClickOnARowOpensItsView)
{
    WindowSession s;
    s.show(Page::PendingOrders);
    auto* grid = s.w().grid(Page::PendingOrders);
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    QString text;
    // readAndClose stores the text of the box that opens and closes it.
    ModalHandler box(readAndClose(text));
    // Double-clicks the second row, which is order O1.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The fixture's orders have no bill-to record, so the view finds no header.
    EXPECT_EQ(text, "Pending Order O1 is not on file!");
    // The double-click also moved the table cursor to the clicked row.
    EXPECT_EQ(s.ca.dbOrders.value(u"OrderNum").toText(), "O1");
}

TEST(MainWindow, FixedSortsOfTheProductPages)
{
    WindowSession s;
    s.show(Page::Products);
    s.click("btnProdSortProdQty");
    // Sorted by location, then by product.
    EXPECT_EQ(columnOf(s.ca.dbProducts, "LocationName"), (QStringList{"Harbor Road", "Harbor Road", "Store 12"}));
    EXPECT_EQ(columnOf(s.ca.dbProducts, "Description"), (QStringList{"Gadget", "Widget", "Widget"}));
    s.click("btnProdSortLocProd");
    EXPECT_EQ(columnOf(s.ca.dbProducts, "Description"), (QStringList{"Gadget", "Widget", "Widget"}));
    EXPECT_EQ(columnOf(s.ca.dbProducts, "LocationName"), (QStringList{"Harbor Road", "Harbor Road", "Store 12"}));
    s.show(Page::ProductHistory);
    s.click("btnProdHistSortProdDate");
    // Sorted by product, then by date: both Widget rows share invoice I101 and come before I100.
    EXPECT_EQ(columnOf(s.ca.dbProdHist, "Invoice"), (QStringList{"I101", "I101", "I100"}));
    EXPECT_EQ(s.w().focusWidget(), s.w().grid(Page::ProductHistory));
}

TEST(MainWindow, TitleClicksSortWithTheWindowsDirection)
{
    WindowSession s;
    s.show(Page::Locations);
    auto* grid = s.w().grid(Page::Locations);
    // 14 - 1 is the zero-based index of the 14th column. The first click sorts ascending.
    emit grid->titleClicked(14 - 1);  // CustAcct
    EXPECT_EQ(columnOf(s.ca.dbLocations, "CustAcct"), (QStringList{"L001", "L002", "L003"}));
    s.show(Page::InvoiceHistory);
    // One direction flag serves all grids and flips on each title click, so this second click, on
    // another grid, sorts descending.
    emit s.w().grid(Page::InvoiceHistory)->titleClicked(1);  // the flag is the window's: descending now
    EXPECT_EQ(columnOf(s.ca.dbInvoices, "Invoice"), (QStringList{"I103", "I102", "I101", "I100"}));
}

TEST(MainWindow, SearchTotalAndExportOnTheGrids)
{
    WindowSession s;
    s.show(Page::Locations);
    auto* grid = s.w().grid(Page::Locations);
    selectColumn(grid, "City");
    QString preset;
    ModalHandler dialog([&](QWidget* d) {
        preset = d->findChild<QComboBox*>("cbxFields")->currentText();
        d->findChild<QLineEdit*>("editValue")->setText("LANS");
        d->findChild<QPushButton*>("btnFirst")->click();
    });
    // Ctrl+F opens the search dialog with the selected column preset. The handler types a value
    // and presses First, and the table cursor moves to the first match.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(preset, "City");
    EXPECT_EQ(s.ca.dbLocations.value(u"LocationName").toText(), "Mill Street");

    s.show(Page::OpenInvoices);
    auto* open = s.w().grid(Page::OpenInvoices);
    selectColumn(open, "Invc Amt");
    // preparePopup enables or disables the menu items for the selected column before the menu is
    // used.
    s.w().gridTools()->preparePopup();
    auto* total = s.w().gridTools()->popupMenu()->findChild<QAction*>("DisplayColumnTotal");
    EXPECT_TRUE(total->isEnabled());
    EXPECT_EQ(boxFrom([&] { total->trigger(); }), "Total for Invc Amt is 2,000.50");
    selectColumn(open, "Customer Name");
    s.w().gridTools()->preparePopup();
    // The total is disabled on a text column.
    EXPECT_FALSE(total->isEnabled());

    s.show(Page::InvoiceHistory);
    // Item 1 limits invoice history to the three orders over their maximum before export.
    s.w().chooseOption("radgrpInvcFilter", 1);
    s.click("btnRefreshInvcHist");
    QTemporaryDir dir;
    const QString path = dir.filePath("invoices.csv");
    // Replaces the file dialog with a fixed path, so the export runs without a modal window.
    s.w().gridTools()->setPathChooser([&](QWidget*, const ui::DataGrid&) { return path; });
    selectColumn(s.w().grid(Page::InvoiceHistory), "Invoice");
    s.w().gridTools()->popupMenu()->findChild<QAction*>("ExportToCsv")->trigger();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The header uses field names. Lines end in CRLF, dates are written as year-month-day, amounts
    // have two decimals and no grouping, and a null field is left empty.
    EXPECT_EQ(
        f.readAll(),
        "LocationName,Invoice,InvoiceDate,PONumber,Type,OrderTotal,MaxOrderTotal,OrderSource,CorpDeptCode,CustAcct\r\n"
        "Harbor Road,I101,2024-02-02,PO-2,IN,1500.50,250.00,PHONE,,L002\r\n"
        "Mill Street,I103,2023-02-01,PO-4,IN,300.00,250.00,WEB,,L003\r\n"
        "Store 12,I100,2024-01-03,PO-1,IN,500.00,400.00,WEB,,L001\r\n");
}

TEST(MainWindow, SearchKeysInAnExpressionBoxDoNothing)
{
    WindowSession s;
    s.show(Page::Locations);
    auto* box = s.w().control<QLineEdit>("editCustFilter");
    box->setFocus();
    // Rejects the dialog if one opens anyway, so the test cannot hang.
    ModalHandler dialog([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
    QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
    // No search dialog opens from an expression box.
    EXPECT_FALSE(dialog.fired());
}

// The texts of the release dialog's figures and limits, then the button `press`.
struct ReleaseDialogTexts {
    // Texts of the year-to-date after the order, the maximum order total, and the over-limits
    // list.
    QString ytdAfter, maxOrderTotal, over;
};
// Returns a dialog handler that stores the three label texts into `texts`, then clicks the named
// button if it exists. A missing label is stored as "<no name>", which fails the comparison with
// readable output. `texts` is held by reference, so it must outlive the handler.
std::function<void(QWidget*)> readRelease(ReleaseDialogTexts& texts, const char* press)
{
    return [&texts, press](QWidget* d) {
        const auto text = [d](const char* name) {
            auto* l = d->findChild<QLabel*>(QString::fromLatin1(name));
            return l ? l->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
        };
        texts = {text("lblYTDAfter"), text("lblMaxOrderTotal"), text("lblOverLimits")};
        if (auto* b = d->findChild<QPushButton*>(QString::fromLatin1(press)))
            b->click();
    };
}

TEST(MainWindow, ReleaseOnlyHeldOrders)
{
    WindowSession s;
    s.show(Page::PendingOrders);
    ASSERT_TRUE(s.ca.dbOrders.locate(u"OrderNum", {Value("O2")}));
    // O2 is not held, so release is refused with a message box and no dialog opens.
    EXPECT_EQ(boxFrom([&] { s.click("btnReleaseOrder"); }), QString::fromUtf16(kReleaseOnlyHeldOrders));
    ASSERT_TRUE(s.ca.dbOrders.locate(u"OrderNum", {Value("O1")}));

    // Store 12: I100 500 this year; O1 600 over its maximum of 400; 1100 within 2432.40.
    ReleaseDialogTexts texts;
    {
        ModalHandler dialog(readRelease(texts, "btnCancel"));
        s.click("btnReleaseOrder");
        EXPECT_TRUE(dialog.fired());
    }
    // 500 already invoiced this year plus the 600 of O1.
    EXPECT_EQ(texts.ytdAfter, "$1,100.00");
    EXPECT_EQ(texts.maxOrderTotal, "$400.00");
    EXPECT_EQ(texts.over, "Over:\n  \u2022 Order total $600.00 is over the maximum order total $400.00");
    EXPECT_EQ(s.ca.dbOrders.value(u"OrderStatus").toText(), "Davu Hold") << "cancelled: nothing released";
    // Cancel leaves the status unchanged both in the local table and on the server.
    EXPECT_EQ(s.server.select("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = 'O1'").value(0).value(0), "Davu Hold");

    {
        ModalHandler dialog(readRelease(texts, "btnRelease"));
        s.click("btnReleaseOrder");
        EXPECT_TRUE(dialog.fired());
    }
    // Release changes the status in both places.
    EXPECT_EQ(s.ca.dbOrders.value(u"OrderStatus").toText(), "New Order");
    EXPECT_EQ(s.server.select("SELECT Status FROM OB_ORCTL WHERE \"Order #\" = 'O1'").value(0).value(0), "New Order");
    EXPECT_EQ(s.w().focusWidget(), s.w().grid(Page::PendingOrders));
}

// Trends of the selected location, then of the whole account. YF 74/365 -> 0.2027.
TEST(MainWindow, TrendsOfTheLocationAndOfTheAccount)
{
    WindowSession s;
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L001")}));
    std::map<QString, QString> location, account;
    ModalHandler window([&](QWidget* d) {
        const auto read = [d](std::map<QString, QString>& into) {
            for (auto* l : d->findChildren<QLabel*>())
                if (l->objectName().startsWith("lbl"))
                    into[l->objectName()] = l->text();
        };
        read(location);
        // Index 0 switches the dialog from the location to the whole account; the labels are read
        // again after the switch.
        d->findChild<QComboBox*>("cboTrendsOf")->setCurrentIndex(0);
        read(account);
        qobject_cast<QDialog*>(d)->reject();
    });
    s.w().findChild<QAction*>("mnuTrends")->trigger();
    ASSERT_TRUE(window.fired());
    // Store 12: I100 500; 500 / 0.2027 = 2466.6996, short of 12,000.
    EXPECT_EQ(location["lblYTDPurchases"], "$500.00");
    EXPECT_EQ(location["lblYTDBudget"], "$2,432.40");
    EXPECT_EQ(location["lblYearFraction"], "0.2027");
    EXPECT_EQ(location["lblForecast"], "$2,466.70");
    // The forecast of 2,466.70 stays below the annual budget of 12,000.
    EXPECT_EQ(location["lblBudgetReached"], "not within this budget year");
    // All: 500 + 1500.50 - 20 = 1980.50; budgets 12000 + 1000 + 1000 (Mill Street's default);
    // 1980.50 / 0.2027 = 9770.5969.
    EXPECT_EQ(account["lblYTDPurchases"], "$1,980.50");
    EXPECT_EQ(account["lblAnnualBudget"], "$14,000.00");
    // 1980.50 / 0.2027 = 9770.5969, rounded to cents.
    EXPECT_EQ(account["lblForecast"], "$9,770.60");
}

TEST(MainWindow, WebsiteAndHelpOpenTheirAddresses)
{
    WindowSession s;
    s.click("btnSupplierWebsite");
    s.w().setHelpHost("help.acme.example");
    s.w().findChild<QAction*>("mnuHelpContents")->trigger();
    // The website button and Help Contents each open one address in the recorded list, in that
    // order.
    ASSERT_EQ(s.opened.size(), 2u);
    EXPECT_EQ(s.opened[0], QUrl("http://www.acme.example"));
    // The help address is built from the host, port 9380 and a fixed path.
    EXPECT_EQ(s.opened[1], QUrl("http://help.acme.example:9380/zonveyhelp/corp/helpset.htm"));
}

TEST(MainWindow, F1OpensTheGuidePageOfTheWindowInFront)
{
    WindowSession s;
    s.w().setHelpHost("help.acme.example");
    s.show(Page::Locations);
    // F1 on a grid opens the main-window guide with an anchor for the current page.
    QTest::keyClick(s.w().grid(Page::Locations), Qt::Key_F1);
    // F1 inside the location dialog opens that dialog's own guide page.
    ModalHandler location([&](QWidget* d) {
        QTest::keyClick(d, Qt::Key_F1);
        qobject_cast<QDialog*>(d)->reject();
    });
    s.click("btnViewCustPurchs");
    ASSERT_EQ(s.opened.size(), 2u);
    EXPECT_EQ(s.opened[0], QUrl("http://help.acme.example:9380/zonveyhelp/corp/mainwindow.htm#page-locations"));
    EXPECT_EQ(s.opened[1], QUrl("http://help.acme.example:9380/zonveyhelp/corp/location.htm"));
}

TEST(MainWindow, LostConnectionWhileAPageDownloads)
{
    WindowSession s;
    s.server.kill();
    // The failed download reports through a message box, and the wait cursor is removed
    // afterwards.
    const QString text = boxFrom([&] { s.show(Page::PendingOrders); });
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The state text arrives through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.w().statusPanel(0) == "No Connection"; }, 30000))
        << s.w().statusPanel(0).toStdString();
    // The location page still filters its already downloaded rows.
    s.show(Page::Locations);  // the window stays usable on the local tables
    s.w().chooseOption("radgrpCustFilter", 1);
    s.click("btnRefreshCustPurchs");
    EXPECT_EQ(s.label("lblNumCustPurchs"), "1 Locations");
}

}  // namespace
