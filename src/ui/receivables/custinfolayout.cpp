// The location account window's layout: fixed positions in a fixed-size
// window, the six pages in their order, the five grids with their columns.
#include "ui/kit/gridtools.h"
#include "ui/kit/messages.h"
#include "ui/kit/tablemodel.h"
#include "ui/receivables/custinfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace davu::ui {

namespace {

// The fixed client area; the window's height adds the menu bar's height to this.
constexpr int kClientWidth = 629;
constexpr int kClientHeight = 342;
constexpr int kTopBarHeight = 25;
const QString kHint = QStringLiteral("To Sort, Search or Total a Column, Right-click on the column.");
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

}  // namespace

// Every button made here goes into controls_ under its name and is not auto-default, so Enter
// never presses it.
QPushButton* TfrmCustInfo::button(const QString& name, const QString& text, QWidget* parent, bool bold)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (bold)
        b->setFont(boldFont(b->font()));
    controls_.insert(name, b);
    return b;
}

QLabel* TfrmCustInfo::label(const QString& name, const QString& text, QWidget* parent, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (bold)
        l->setFont(boldFont(l->font()));
    controls_.insert(name, l);
    return l;
}

void TfrmCustInfo::buildMenu(QMenuBar* bar)
{
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // The PDF item exists only when the hook is set, and it runs under guarded like the buttons.
    if (session_.documents.saveStatementPdf) {
        QAction* pdf = file->addAction(QStringLiteral("Statement as PDF..."));
        pdf->setObjectName(QStringLiteral("mnuStatementPdf"));
        connect(pdf, &QAction::triggered, this,
                [this] { guarded([this] { session_.documents.saveStatementPdf(this, custAcct()); }); });
    }
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    // Escape accepts the dialog, the same as Exit.
    exit->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    // The Search menu follows File on the bar.
    tools_->addSearchMenu(bar);
}

QWidget* TfrmCustInfo::buildTopBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("pnlTopBar"));
    bar->setFixedHeight(kTopBarHeight);
    // The top bar's customer name is a value label like the first page's; renaming it keeps it
    // apart from the first page's "Customer Name" label.
    QLabel* name = values_.add(bar, QStringLiteral("Customer Name"), QRect(6, 4, 480, 17));
    name->setObjectName(QStringLiteral("lblCustName"));
    controls_.insert(name->objectName(), name);
    QPushButton* exit = button(QStringLiteral("btnExit"), QStringLiteral("Exit"), bar, true);
    // x = 629 - 80 = 549, so the 74 px button ends 6 px from the right edge.
    exit->setGeometry(kClientWidth - 80, 1, 74, 23);
    return bar;
}

QWidget* TfrmCustInfo::buildCustInfoPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabCustInfo"));
    struct Row {
        const char* caption;
        const char* field;
    };
    // A null field marks the City, State, Zip row, which shows three value labels side by side.
    static const Row rows[] = {
        {"Bill To:", "Customer Name"},
        {"Bill Address 1:", "Address 1"},
        {"Bill Address 2:", "Address 2"},
        {"City,State,Zip:", nullptr},
        {"Contact:", "Contact"},
        {"Telephone:", "Telephone"},
        {"FAX:", "FAX"},
        {"Pmt Terms:", "Terms"},
        {"Acct:", "Cust Acct"},
        {"Salesman:", "Salesman"},
        {"Credit Limit:", "Credit Limit"},
    };
    // Row i sits at y = 10 + 22 * i, so the eleventh row is at 230.
    constexpr int top = 10, step = 22, capWidth = 92, valueX = 104;
    int y = top;
    for (const Row& r : rows) {
        caption(page, QString::fromUtf8(r.caption), QRect(6, y, capWidth, 17));
        if (!r.field) {
            // City from x 104 (130 wide), State from 238 (24 wide), Zip from 266 (80 wide).
            values_.add(page, QStringLiteral("City"), QRect(valueX, y, 130, 17));
            values_.add(page, QStringLiteral("State"), QRect(valueX + 134, y, 24, 17));
            values_.add(page, QStringLiteral("Zip"), QRect(valueX + 162, y, 80, 17));
        } else if (QByteArray(r.field) == "Credit Limit") {
            values_.add(page, QStringLiteral("Credit Limit"), QRect(valueX, y, 110, 17), Qt::AlignRight,
                        CellFormat::Money);
        } else {
            values_.add(page, QString::fromUtf8(r.field), QRect(valueX, y, 270, 17));
        }
        y += step;
    }

    auto* box = new QGroupBox(QStringLiteral("Balance Information"), page);
    box->setObjectName(QStringLiteral("grpBalanceInfo"));
    // x = 629 - 222 = 407; height 8 * 22 + 30 = 206 holds the eight amount rows.
    box->setGeometry(kClientWidth - 222, 8, 210, 8 * step + 30);
    static const Row amounts[] = {
        {"0-30 Days:", "Age_Bal_1"},
        {"31-45 Days:", "Age_Bal_2"},
        {"46-60 Days:", "Age_Bal_3"},
        {"61-90 Days:", "Age_Bal_4"},
        {"90+ Days:", "Age_Bal_5"},
        {"Balance Due:", "Cur Balance"},
        {"Pending Orders:", "Pending Orders"},
        {"Pending Total:", "Pending Balance"},
    };
    // The rows restart at 22 inside the box, below its title.
    y = 22;
    for (const Row& r : amounts) {
        caption(box, QString::fromUtf8(r.caption), QRect(6, y, 92, 17));
        values_.add(box, QString::fromUtf8(r.field), QRect(102, y, 100, 17), Qt::AlignRight, CellFormat::Money);
        y += step;
    }
    return page;
}

QWidget* TfrmCustInfo::buildListPage(Page page)
{
    struct Spec {
        const char* pageName;
        const char* gridName;
        std::vector<SizedColumn> columns;
        const char* count;  // nullptr: no count label
        std::vector<std::pair<const char*, const char*>> buttons;
    };
    // Indexed by Page; entry 0 is empty because the constructor builds list pages only from
    // PendingOrders on.
    const Spec specs[6] = {
        {},
        {"tabPendingOrders",
         "dbgPendingOrders",
         {field("Order #"), field("P.O. Number"), titled("Date", "Order Date", 0, kCentre),
          field("Target Ship", 0, kCentre), field("Status", 0, kCentre), field("Total Due")},
         "lblNumPendingOrders",
         {{"btnViewOrder", "&View Order"}, {"btnReleaseOrder", "&Release Order"}}},
        {"tabOpenInvoices",
         "dbgOpenInvcs",
         {field("Invoice #", 63), field("Invoice Date", 66, kCentre), field("Pmt Due Date", 72, kCentre),
          field("Terms", 112), field("P.O. Number", 96), field("Type", 29, kCentre), field("Status", 68, kCentre),
          field("Amt Due", 74)},
         "lblNumOpenInvc",
         {{"btnViewOpenInvc", "&View Invoice"},
          {"btnFaxInvoice", "Fax Invoice"},
          {"btnStatementComments", "Modify Statement Comments"},
          {"btnFaxStatement", "Fax Customer Statement"}}},
        {"tabCProds",
         "dbgCProds",
         {field("Item Description", 190), titled("Prod Code", "Product Code", 70), field("Size Code"),
          field("Current Price", 74, {}, CellFormat::Fixed2), field("Last Sale", 67, kCentre),
          titled("Last ## Ordered", "Last Qty", 67)},
         "lblNumCProds",
         {}},
        {"tabCustPmts",
         "dbgPmtHist",
         {titled("Trans Date", "Payment Date", 0, kCentre), titled("Amount", "Payment Amount"),
          titled("Description", "Payment Description")},
         nullptr,
         {}},
        {"tabInvcHistory",
         "dbgInvcHist",
         {titled("Invoice #", "Invoice", 56), field("Order Date", 67, kCentre), field("Invoice Date", 70, kCentre),
          field("P.O. Number", 127), field("Order Source", 70), titled("Trx_Type", "Type", 31, kCentre),
          field("Merch Total", 78), field("Total Due", 79)},
         "lblNumInvcHist",
         {{"btnViewHistInvc", "&View Invoice"}}},
    };
    const Spec& s = specs[page];
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(s.pageName));

    auto* grid = new DataGrid(w);
    grid->setObjectName(QString::fromLatin1(s.gridName));
    // The columns are bound to the page's query, so queryOf must give a query for every list page.
    makeGridColumns(grid, *queryOf(page), s.columns, session_.locale);
    grid->setGeometry(2, 2, 621, 237);
    controls_.insert(grid->objectName(), grid);
    tools_->addGrid(grid);
    // Recorded so that the destructor, focusGrid and the double-click connections can reach the
    // grid.
    grids_[page] = grid;

    // The buttons at the left, two rows of two when there are four.
    const int n = int(s.buttons.size());
    // Four buttons (Open Invoices) sit 168 wide at (4,243), (4,267), (176,243), (176,267);
    // otherwise they sit in one row, 108 wide, at x = 4, 116 and so on.
    for (int i = 0; i < n; ++i) {
        const bool wide = n == 4;
        const int bx = 4 + (wide ? (i / 2) * 172 : i * 112);
        const int by = 243 + (wide ? (i % 2) * 24 : 0);
        QPushButton* b = button(QString::fromLatin1(s.buttons[std::size_t(i)].first),
                                QString::fromLatin1(s.buttons[std::size_t(i)].second), w, i == 0);
        b->setGeometry(bx, by, wide ? 168 : 108, 23);
    }
    // The caption and hint start right of the buttons: 352 after two columns of 168, else 240.
    const int right = n == 4 ? 352 : 240;
    QLabel* cap = label(QString(), QStringLiteral("Sort/Search/Total:"), w, true);
    cap->setGeometry(right, 244, 120, 15);
    QLabel* hint = label(QString(), kHint, w);
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(7.0);
    hint->setFont(hintFont);
    hint->setWordWrap(true);
    // The hint fills to 8 px from the right edge, 269 or 381 px wide, wrapping into its 28 px
    // height at 7 points.
    hint->setGeometry(right, 260, kClientWidth - 8 - right, 28);
    if (s.count) {
        QLabel* count = label(QString::fromLatin1(s.count), QString(), w, true);
        // The count sits at x 499, 120 wide, right-aligned against the page's right side.
        count->setGeometry(kClientWidth - 130, 244, 120, 15);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return w;
}

TfrmCustInfo::TfrmCustInfo(const ArSession& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("frmCustInfo"));
    setFont(windowFont(font()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // FormCreate: the grid tools start with the direction flag on descending.
    tools_ = new GridTools(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    // The grid tools already exist here, since the menu and every list page register with them.
    buildMenu(bar);
    layout->addWidget(buildTopBar());
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pageCustTabs"));
    pages_->setUsesScrollButtons(false);
    pages_->addTab(buildCustInfoPage(), QStringLiteral("&Customer Info"));
    // Indexed by Page like the specs; "&" marks each tab's Alt shortcut.
    static const char* const captions[6] = {
        "", "Pending &Orders", "Open &Invoices", "Customer &Products", "P&ayment History", "Invoice &History"};
    for (int p = PendingOrders; p <= InvcHistory; ++p)
        pages_->addTab(buildListPage(Page(p)), QString::fromLatin1(captions[p]));
    // Each page is registered under its object name, such as tabCustInfo, for control().
    for (int p = 0; p < pages_->count(); ++p)
        controls_.insert(pages_->widget(p)->objectName(), pages_->widget(p));
    layout->addWidget(pages_, 1);
    // Connected only after every page is built, because the connections need the buttons and
    // grids_.
    connectActions();
    // Width 629 and height 342 plus the menu bar; a 21 px bar gives a 629 by 363 window.
    setFixedSize(kClientWidth, kClientHeight + bar->sizeHint().height());
}

}  // namespace davu::ui
