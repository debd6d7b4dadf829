// The main window's layout: fixed positions inside a fixed-size window, as the
// pages were drawn, so that every caption, box and count label has its place.
#include "corp/tdmca.h"
#include "ui/main/camainwindow.h"
#include "ui/main/filterpages.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/tablemodel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace davu::ui {

namespace {

// The fixed client width. Each bottom panel's count label, hint and filter box are placed against
// its right edge.
constexpr int kClientWidth = 632;
constexpr int kClientHeight = 402;
constexpr int kToolbarHeight = 25;
// Also used to centre each panel's column of buttons vertically.
constexpr int kBottomPanelHeight = 58;
// Shown on every grid page under the caption row.
const QString kHint = QStringLiteral("To Sort, Search or Total a Column, Right-click on the column.");

// Takes the font by value and returns a bold copy, so callers keep the widget's own family and
// size.
QFont boldOf(QFont f)
{
    f.setBold(true);
    return f;
}

}  // namespace

// Registering in controls_ under the object name is how connectActions and the other lookups find
// the button later.
QPushButton* TfrmCAMain::button(const QString& name, const QString& caption, QWidget* parent, bool bold)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(true);
    if (bold)
        b->setFont(boldOf(b->font()));
    controls_.insert(name, b);
    return b;
}

// A label with an empty name, such as a fixed caption, is not registered and cannot be found
// later. Named labels, such as counts and account figures, are registered so their text can be set
// by name.
QLabel* TfrmCAMain::label(const QString& name, const QString& text, QWidget* parent, bool bold)
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) {
        l->setObjectName(name);
        controls_.insert(name, l);
    }
    if (bold)
        l->setFont(boldOf(l->font()));
    return l;
}

// Exit is connected straight to close. The other items run their actions through guarded, as the
// buttons do.
void TfrmCAMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QAction* modify = edit->addAction(QStringLiteral("&Modify Account Budget Info"));
    modify->setObjectName(QStringLiteral("mnuModAcctBudgetInfo"));
    connect(modify, &QAction::triggered, this, [this] { guarded([this] { modifyAccountBudget(); }); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QAction* trends = view->addAction(QStringLiteral("&Trends..."));
    trends->setObjectName(QStringLiteral("mnuTrends"));
    trends->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trends, &QAction::triggered, this, [this] { guarded([this] { showTrends(); }); });

    // Menus appear in the order they are added, so the search menu sits between View and Help.
    tools_->addSearchMenu(bar);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* contents = help->addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("mnuHelpContents"));
    // The menu shows F1; the key itself opens the guide's page of the window in
    // front (eventFilter), the menu item the contents page.
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    connect(contents, &QAction::triggered, this, [this] { guarded([this] { helpContents(); }); });
}

// Children are placed by absolute geometry inside a panel of fixed height. The account name label
// starts empty and bold.
QWidget* TfrmCAMain::buildToolbar()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlCustToolBar"));
    panel->setFixedHeight(kToolbarHeight);
    controls_.insert(panel->objectName(), panel);
    QLabel* name = label(QStringLiteral("lblCorpAcctName"), QString(), panel, true);
    name->setGeometry(6, 4, 330, 17);
    QPushButton* web =
        button(QStringLiteral("btnSupplierWebsite"), QStringLiteral("Go To Distributor's Website"), panel);
    web->setGeometry(372, 1, 176, 23);
    QPushButton* exit = button(QStringLiteral("btnExit"), QStringLiteral("Exit"), panel, true);
    exit->setGeometry(554, 1, 74, 23);
    return panel;
}

// Each of the four panels is 4 px narrower than its nominal width to leave room for the frame.
// panels_ keeps them by index for setStatusPanel, which pageShown uses with index 1.
void TfrmCAMain::buildStatusBar()
{
    QStatusBar* bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("ASTAStatusBar"));
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    const int widths[4] = {128, 240, 164, 80};
    const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const QString initial[4] = {QStringLiteral("No Connection"), QString(), QStringLiteral("ORVEX Extranet Software "),
                                QString()};
    for (int i = 0; i < 4; ++i) {
        auto* p = new QLabel(initial[i]);
        p->setObjectName(QStringLiteral("ASTAStatusBarPanel%1").arg(i));
        p->setFixedWidth(widths[i] - 4);
        p->setAlignment(aligns[i] | Qt::AlignVCenter);
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(p);
        panels_[i] = p;
    }
}

// Captions are placed on the page at groupTop + top + r × rowHeight. Values are placed inside
// group boxes that start at groupTop, so each caption lines up with its values. Row 2, for
// example, is at y 86 in both. Each box is 30 + 8 × 24 + 2 = 224 high.
QWidget* TfrmCAMain::buildSummaryPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabPurchSummary"));
    const QStringList rows{
        "YTD Date Range:",    "Total Purchases YTD:", "Total Budget YTD:",    "Total Over/Under YTD:",
        "# Over Budget YTD:", "# Under Budget YTD:",  "Total Annual Budget:", "Sum Location Budgets:"};
    const QStringList thisYear{"lblCYTDDateRange", "lblCYTDPurchases", "lblCYTDBudget", "lblCYTDOverUnder",
                               "lblCYTDNumOver",   "lblCYTDNumUnder",  "lblCTotBudget", "lblCSumBudgets"};
    const QStringList lastYear{"lblLYTDDateRange", "lblLYTDPurchases", "lblLYTDBudget", "lblLYTDOverUnder",
                               "lblLYTDNumOver",   "lblLYTDNumUnder",  "lblLTotBudget", "lblLSumBudgets"};
    constexpr int top = 30, rowHeight = 24, groupTop = 8;
    for (int r = 0; r < rows.size(); ++r) {
        QLabel* caption = label(QString(), rows[r], page, true);
        caption->setGeometry(12, groupTop + top + r * rowHeight, 150, 17);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    auto column = [&](const QString& title, const QString& name, int x, const QStringList& labels) {
        auto* box = new QGroupBox(title, page);
        box->setObjectName(name);
        box->setFont(boldOf(box->font()));
        box->setGeometry(x, groupTop, 206, top + rows.size() * rowHeight + 2);
        for (int r = 0; r < labels.size(); ++r) {
            QLabel* value = label(labels[r], QString(), box);
            // The group box's font is bold and its children would inherit it, so the value labels
            // are set back to the page's font.
            value->setFont(page->font());
            value->setGeometry(8, top + r * rowHeight, 190, 17);
            // Row 0 holds a date range and is centred. The figures below it are right-aligned.
            value->setAlignment((r == 0 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
        }
    };
    column(QStringLiteral("This Year"), QStringLiteral("grpThisYear"), 172, thisYear);
    column(QStringLiteral("Last Year"), QStringLiteral("grpLastYear"), 390, lastYear);
    // Sits under the This Year column, beside the modify button under Last Year. Starts as "."
    // until a count is set.
    QLabel* count = label(QStringLiteral("lblNumLocations"), QStringLiteral("."), page, true);
    count->setGeometry(172, 252, 206, 17);
    count->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QPushButton* modify =
        button(QStringLiteral("btnModAcctBudgetInfo"), QStringLiteral("Modify Account Budget Info"), page);
    modify->setGeometry(390, 248, 206, 25);
    return page;
}

// The model is parented to the grid and is deleted with it. The grid is registered both in
// controls_ and with tools_.
DataGrid* TfrmCAMain::makeGrid(const QString& name, Table& table, std::vector<GridColumn> columns)
{
    auto* grid = new DataGrid;
    grid->setObjectName(name);
    grid->setTableModel(new TableModel(table, std::move(columns), locale_, grid));
    controls_.insert(name, grid);
    tools_->addGrid(grid);
    return grid;
}

// Each button's id is its item index, so idClicked hands that index to optionClicked. Item 0
// starts checked; refreshPage treats a choice of 0 as filtering off. The group is stored by name
// for later lookups. The slot keeps a reference to fp, so the FilterPage must outlive the window.
void TfrmCAMain::addOptionGroup(const FilterPage& fp, QWidget* parent, const QRect& geometry)
{
    auto* box = new QGroupBox(QStringLiteral("Filter Options"), parent);
    box->setObjectName(fp.optionGroup);
    box->setGeometry(geometry);
    controls_.insert(fp.optionGroup, box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < fp.items.size(); ++i) {
        auto* radio = new QRadioButton(fp.items[i], box);
        radio->setObjectName(fp.optionGroup + QString::number(i));
        radio->setGeometry(6, 14 + i * 14, geometry.width() - 10, 14);
        group->addButton(radio, i);
    }
    group->button(0)->setChecked(true);
    optionGroups_.insert(fp.optionGroup, group);
    connect(group, &QButtonGroup::idClicked, this, [this, &fp](int id) { optionClicked(fp, id); });
}

// specs is indexed by Page, so its seven entries must stay in Page order. Summary's entry is
// empty.
QWidget* TfrmCAMain::buildBottomPanel(Page page, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setFixedHeight(kBottomPanelHeight);
    // Buttons, filter, caption with its sort buttons, count label, per page.
    struct Spec {
        QStringList buttons, captions;
        QString caption;
        QStringList sortButtons, sortCaptions;
        QString count;
        int filter;  // index into filterPages(); -1 for none
        int boldButton = -1;
    };
    static const Spec specs[7] = {
        {},
        {{"btnRefreshCustPurchs", "btnViewCustPurchs", "btnModCustBudgetInfo"},
         {"Refresh Display", "View Location Info", "Modify Budget Info"},
         "Sort/Search/Total:",
         {},
         {},
         "lblNumCustPurchs",
         0},
        {{"brnRefreshProdPurchs", "btnProdCompliance", "btnModProdBudgetInfo"},
         {"Refresh Display", "Product Compliance", "Modify Budget Info"},
         "Sorting:",
         {"btnProdSortLocProd", "btnProdSortProdQty"},
         {"By Loc/Descr", "By Descr/Qty"},
         "lblNumCustProds",
         1},
        {{"btnRefreshPendingOrders", "btnViewPendingOrder", "btnReleaseOrder"},
         {"Refresh Display", "View Order", "Release Order"},
         "Sort/Search/Total:",
         {},
         {},
         "lblNumPendingOrders",
         2,
         2},
        {{"btnRefreshInvcHist", "btnViewInvcHist"},
         {"Refresh Display", "View Invoice"},
         "Sort/Search/Total:",
         {},
         {},
         "lblNumHistInvcs",
         3},
        {{"btnRefreshProdHist", "btnViewProdHistInvc"},
         {"Refresh Display", "View Invoice"},
         "Sorting:",
         {"btnProdHistSortLocProd", "btnProdHistSortProdDate"},
         {"By Loc/Descr", "By Descr/Date"},
         "lblNumProdHist",
         4},
        {{"btnViewOpenInvc"}, {"View Invoice"}, "Sort/Search/Total:", {}, {}, "lblNumOpenInvcs", -1, 0},
    };
    const Spec& s = specs[page];
    const int n = int(s.buttons.size());
    // Three buttons use 18 px with a 1 px gap, fewer use 24 px with 4 px. With three, the stack is
    // 3 × 18 + 2 = 56 and y0 = (58 − 56) / 2 = 1. With two it is 52 and y0 = 3. With one it is 24
    // and y0 = 17.
    const int buttonHeight = n == 3 ? 18 : 24;
    const int gap = n == 3 ? 1 : 4;
    const int y0 = (kBottomPanelHeight - (n * buttonHeight + (n - 1) * gap)) / 2;
    for (int i = 0; i < n; ++i) {
        // On filter pages the first button (Refresh) is bold, and so is the entry's boldButton.
        // Pending orders bolds Release as well, and open invoices bolds its only button.
        const bool bold = (s.filter >= 0 && i == 0) || i == s.boldButton;
        QPushButton* b = button(s.buttons[i], s.captions[i], panel, bold);
        b->setGeometry(4, y0 + i * (buttonHeight + gap), 112, buttonHeight);
    }
    // The left edge of the caption, hint and filter box. It is 122 after the buttons alone, or 326
    // after a 200 px option group that starts at x 120.
    int right = 122;
    if (s.filter >= 0) {
        addOptionGroup(filterPages()[std::size_t(s.filter)], panel, QRect(120, 0, 200, 58));
        right = 326;
    }
    QLabel* caption = label(QString(), s.caption, panel, true);
    caption->setGeometry(right, 3, 110, 15);
    // Without sort buttons the next item starts 110 px past the caption. With them it starts 52 px
    // past, and each 80 px button advances x by 82.
    int x = right + (s.sortButtons.isEmpty() ? 110 : 52);
    for (int i = 0; i < s.sortButtons.size(); ++i) {
        QPushButton* b = button(s.sortButtons[i], s.sortCaptions[i], panel);
        b->setGeometry(x, 1, 80, 19);
        x += 82;
    }
    QLabel* count = label(s.count, QStringLiteral("."), panel, true);
    // The count's left edge is at least kClientWidth − 120 = 512 and its right edge is always 620.
    // On the products page, x = 326 + 52 + 2 × 82 = 542, so the label is 78 wide. On the locations
    // page, x = 436 is below 512, so the label is 108 wide.
    count->setGeometry(qMax(x, kClientWidth - 120), 3, kClientWidth - 12 - qMax(x, kClientWidth - 120), 15);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* hint = label(QString(), kHint, panel);
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(7.5);
    hint->setFont(hintFont);
    hint->setGeometry(right, 20, kClientWidth - 6 - right, 15);
    if (s.filter >= 0) {
        const FilterPage& fp = filterPages()[std::size_t(s.filter)];
        auto* box = new QLineEdit(panel);
        box->setObjectName(fp.expressionBox);
        // Placed under the hint, running from right to 14 px before the client edge.
        box->setGeometry(right, 36, kClientWidth - 14 - right, 20);
        controls_.insert(fp.expressionBox, box);
    }
    return panel;
}

// pageNames is indexed by Page as well. The grid takes all spare height (stretch 1) above the
// fixed-height bottom panel. grids_ gets null for Summary, which focusGrid and fixedSort check
// for.
QWidget* TfrmCAMain::buildGridPage(Page page)
{
    static const char* const pageNames[7] = {"tabPurchSummary", "tabCustPurchs", "tabProdPurchs",  "tabPendingOrders",
                                             "tabInvcHist",     "tabProdHist",   "tabOpenInvoices"};
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(pageNames[page]));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    DataGrid* grid = nullptr;
    switch (page) {
    case Locations:
        grid = makeGrid(
            "dbgCustPurchs", ca_.dbLocations,
            {col("LocationName"), col("City"), centred("State"), col("YTDPurchases"), col("YTDBudget"),
             col("AnnualBudget"), col("LastYTDPurchases"), col("LastYTDBudget"), col("LastYearBudget"),
             col("YTDNumOrders"), col("LastYTDNumOrders"), col("MaxOrderTotal"), col("CorpDeptCode"), col("CustAcct")});
        break;
    case Products:
        grid = makeGrid(
            "dbgProdPurchs", ca_.dbProducts,
            {col("LocationName"), col("Description"), col("YTDQty"), col("YTDBudgetQty"), centred("LastOrderDate"),
             col("LastOrderQty"), col("LastYTDQty"), col("LastYTDBudgetQty"), col("CurrentPrice"), col("MaxOrderQty"),
             col("AnnualBudgetQty"), col("LastYearBudgetQty"), col("YTDNumOrders"), col("LastYTDNumOrders"),
             col("CustAcct"), col("ProductCode"), col("SizeCode"), col("CorpDeptCode")});
        break;
    case PendingOrders:
        grid = makeGrid("dbgPendingOrders", ca_.dbOrders,
                        {col("LocationName"), col("PONumber"), col("OrderNum"), centred("OrderDate"),
                         centred("TargetShip"), centred("OrderStatus"), col("OrderTotal"), col("MaxOrderTotal"),
                         col("OrderSource"), centred("Type"), col("CorpDeptCode"), col("CustAcct")});
        break;
    case InvoiceHistory:
        grid = makeGrid(
            "dbgInvcHist", ca_.dbInvoices,
            {col("LocationName"), col("Invoice"), centred("InvoiceDate"), col("PONumber"), centred("Type"),
             col("OrderTotal"), col("MaxOrderTotal"), col("OrderSource"), col("CorpDeptCode"), col("CustAcct")});
        break;
    case ProductHistory:
        grid =
            makeGrid("dbgProdHist", ca_.dbProdHist,
                     {col("LocationName"), col("Description"), centred("InvoiceDate"), col("Invoice"), col("OrderQty"),
                      col("MaxOrderQty"), col("ProductCode"), col("SizeCode"), col("CustAcct"), col("CorpDeptCode")});
        break;
    case OpenInvoices:
        grid = makeGrid("dbgOpenInvcs", ca_.qryArInCtl,
                        {col("Customer Name", "LocationName"), col("P.O. Number"), col("Invoice #"),
                         centred("Invoice Date"), centred("Type"), col("Invc Amt", "Invoice Amt"), col("Amt Due")});
        break;
    case Summary: break;
    }
    grids_[page] = grid;
    layout->addWidget(grid, 1);
    layout->addWidget(buildBottomPanel(page, w));
    return w;
}

}  // namespace davu::ui
