// What the location account window does: opening, the pages' downloads, the
// buttons.
#include "corp/arrules.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "dataset/helpers.h"
#include "ui/kit/messages.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/stmcomments.h"
#include "ui/receivables/vieworder.h"
#include "ui/receivables/viewinvoice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace davu::ui {

namespace {

// Download settings of one list page, indexed by Page.
struct ListPage {
    const char* progress;
    const char* countLabel;  // nullptr: no count
    const char* suffix;
    bool toLast;  // move to the last row after the download
};

const ListPage& listPage(TfrmCustInfo::Page page)
{
    // Entry 0 stands for the Customer Info page, which has no list; pageChanged calls tabShow only
    // for pages above it.
    static const ListPage pages[6] = {
        {},
        {"Downloading Pending Orders...", "lblNumPendingOrders", " Orders", false},
        {"Downloading Open Invoices...", "lblNumOpenInvc", " Invoices", false},
        {"Downloading Customer Products...", "lblNumCProds", " Products", true},
        {"Downloading Payment History...", nullptr, "", true},
        {"Downloading Invoice History...", "lblNumInvcHist", " Invoices", false},
    };
    // The Page value is used directly as the index; the enum's six values match the six entries.
    return pages[page];
}

}  // namespace

TfrmCustInfo::~TfrmCustInfo()
{
    // The grids' models are display links of the queries, which are members
    // and go before the child widgets would: the grids go first.
    for (DataGrid*& g : grids_) {
        delete g;
        g = nullptr;
    }
}

QWidget* TfrmCustInfo::control(const QString& name) const
{
    // Buttons, grids and pages are found in controls_ first; anything else is searched by object
    // name among the children.
    if (QWidget* w = controls_.value(name))
        return w;
    return findChild<QWidget*>(name);  // the value labels, named after their fields
}

DataGrid* TfrmCustInfo::grid(Page page) const { return grids_[page]; }

RemoteQuery* TfrmCustInfo::queryOf(Page page)
{
    switch (page) {
    case CustInfo: return nullptr;
    case PendingOrders: return &q_.qryObOrCtl;
    case OpenInvoices: return &q_.qryArInCtl;
    case CProds: return &q_.qryArCProd;
    case CustPmts: return &q_.qryPmtHist;
    case InvcHistory: return &q_.qryObInHst;
    }
    // Reached only for an int cast to Page outside the enum.
    return nullptr;
}

void TfrmCustInfo::connectActions()
{
    // Connects a named button to a handler run under guarded; a name that is not a push button is
    // skipped silently.
    auto on = [this](const char* name, void (TfrmCustInfo::*handler)()) {
        if (auto* b = control<QPushButton>(QString::fromLatin1(name)))
            connect(b, &QPushButton::clicked, this,
                    [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on("btnViewOrder", &TfrmCustInfo::btnViewOrderClick);
    on("btnReleaseOrder", &TfrmCustInfo::btnReleaseOrderClick);
    on("btnViewOpenInvc", &TfrmCustInfo::btnViewOpenInvcClick);
    on("btnFaxInvoice", &TfrmCustInfo::btnFaxInvoiceClick);
    on("btnStatementComments", &TfrmCustInfo::btnStatementCommentsClick);
    on("btnFaxStatement", &TfrmCustInfo::btnFaxStatementClick);
    on("btnViewHistInvc", &TfrmCustInfo::btnViewHistInvcClick);
    // Exit accepts directly, unguarded, as it runs no query.
    connect(control<QPushButton>(QStringLiteral("btnExit")), &QPushButton::clicked, this, &QDialog::accept);
    // Double-clicking a row does the same as the page's View button; the products and payments
    // grids have no double-click action.
    auto dbl = [this](Page page, void (TfrmCustInfo::*handler)()) {
        connect(grids_[page], &DataGrid::rowDoubleClicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    dbl(PendingOrders, &TfrmCustInfo::btnViewOrderClick);
    dbl(OpenInvoices, &TfrmCustInfo::btnViewOpenInvcClick);
    dbl(InvcHistory, &TfrmCustInfo::btnViewHistInvcClick);
    // Changing the page is what triggers each list's download and the closing of the previous one.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmCustInfo::pageChanged);
}

void TfrmCustInfo::guarded(const std::function<void()>& action)
{
    // Error is caught first for its own text; other standard exceptions show what(); anything else
    // propagates out of the handler.
    try {
        action();
    } catch (const Error& e) {
        showError(this, e.text());
    } catch (const std::exception& e) {
        showError(this, QString::fromLocal8Bit(e.what()));
    }
}

bool TfrmCustInfo::prepare(const QString& custAcct)
{
    // The application name decides the caption, whether Release Order shows, and whether the
    // document buttons show.
    const QString app = session_.appName();
    setWindowTitle(CustInfoCaption(app));
    // Hidden before the window shows, so visibility is set on the widgets themselves.
    control(QStringLiteral("btnReleaseOrder"))->setVisible(IsCorpAccountApp(app));
    const bool documents = IsReceivablesApp(app);
    const bool enabled = DocumentButtonsEnabled(session_.master(u"Fax Ctrl"));
    // The three document buttons are shown only under the receivables application, and their
    // enabled state follows the master's "Fax Ctrl" field.
    for (const char* name : {"btnFaxInvoice", "btnStatementComments", "btnFaxStatement"}) {
        QWidget* b = control(QString::fromLatin1(name));
        b->setVisible(documents);
        b->setEnabled(enabled);
    }
    // The query parameters must be set before any download, including the list pages' later ones.
    q_.prepare(session_.connection(), custAcct, session_.todayOrSystem());
    bool found = false;
    {
        ProgressText progress(session_, QStringLiteral("Downloading Customer Information..."));
        found = q_.ARGetCustInfo();
    }
    // The labels are filled even when the customer is not found; ShowCustomerAccount then does not
    // show the window.
    values_.fill(q_.qrecArCusts, session_.locale);
    return found;
}

void TfrmCustInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring from minimised, leaves the current page as it is; only
    // a show requested by the program returns to the first page.
    if (event->spontaneous())
        return;
    pages_->setCurrentIndex(CustInfo);
    clearBusyCursor();
}

void TfrmCustInfo::closeEvent(QCloseEvent* event)
{
    // Closing by the border ends the modal loop with OK, as Exit does.
    event->ignore();
    accept();
}

void TfrmCustInfo::pageChanged(int index)
{
    guarded([this, index] {
        // shown_ starts at -1, so the first change closes nothing. Going from Open Invoices (2) to
        // Customer Products (3) closes qryArInCtl, records 3, then opens qryArCProd.
        if (shown_ > CustInfo)
            tabHide(Page(shown_));
        // shown_ is set before the download, so a failed open is still closed when the page is
        // left.
        shown_ = index;
        if (index > CustInfo)
            tabShow(Page(index));
    });
}

void TfrmCustInfo::tabShow(Page page)
{
    const ListPage& lp = listPage(page);
    RemoteQuery& query = *queryOf(page);
    // Paints the new page before the blocking download.
    repaint();
    {
        ProgressText progress(session_, QString::fromLatin1(lp.progress));
        // Closing first makes every visit fetch the list anew.
        query.close();
        query.open();
        // Moving to the last row puts the newest product or payment under the cursor.
        if (lp.toLast)
            query.last();
        if (lp.countLabel) {
            // For example 12 rows on the products page give "12 Products".
            const int count = CountRecords(query);
            control<QLabel>(QString::fromLatin1(lp.countLabel))
                ->setText(QString::number(count) + QString::fromLatin1(lp.suffix));
        }
    }
    focusGrid(page);
}

void TfrmCustInfo::tabHide(Page page)
{
    if (RemoteQuery* q = queryOf(page))
        q->close();
}

void TfrmCustInfo::focusGrid(Page page)
{
    if (DataGrid* g = grids_[page])
        g->setFocus();
}

// Empty when the list is closed or has no rows, so a View button on an empty list passes an empty
// number.
QString TfrmCustInfo::currentText(RemoteQuery& query, const char16_t* field) const
{
    return query.isOpen() && !query.isEmpty() ? query.value(QStringView(field)).toText() : QString();
}

QString TfrmCustInfo::custAcct() const { return q_.qrecArCusts.value(u"Cust Acct").toText(); }

void TfrmCustInfo::btnViewOrderClick()
{
    ShowOrder(this, session_, currentText(q_.qryObOrCtl, u"Order #"));
    focusGrid(PendingOrders);
}

void TfrmCustInfo::btnReleaseOrderClick()
{
    // The destructor refocuses the pending orders grid on every way out, including the early
    // returns and an exception.
    struct Refocus {
        TfrmCustInfo* w;
        ~Refocus() { w->focusGrid(PendingOrders); }
    } refocus{this};
    RemoteQuery& orders = q_.qryObOrCtl;
    // Only an order whose status text equals kHeldStatus can be released.
    if (currentText(orders, u"Status") != QStringView(kHeldStatus)) {
        showInformation(this, QString::fromUtf16(kReleaseOnlyHeldOrders));
        return;
    }
    // With no confirmation hook set, the release goes ahead without asking.
    if (session_.confirmRelease && !session_.confirmRelease(this, currentText(orders, u"Order #")))
        return;
    // The server is changed first; the local row is edited only when that succeeds, so the grid
    // shows "New Order" without a new download.
    if (!session_.sy->OvSetOrderStatus(currentText(orders, u"Order #"), u"N"_qs, u"New Order"_qs))
        return;  // missing or locked: the row stays as it was
    orders.edit();
    orders.setValue(u"Status", u"New Order"_qs);
    orders.post();
}

void TfrmCustInfo::btnViewOpenInvcClick()
{
    ShowInvoice(this, session_, currentText(q_.qryArInCtl, u"Invoice #"));
    focusGrid(OpenInvoices);
}

void TfrmCustInfo::btnFaxInvoiceClick()
{
    // An empty hook makes the button do nothing but refocus the grid.
    if (session_.documents.deliverInvoice)
        session_.documents.deliverInvoice(this, custAcct(), currentText(q_.qryArInCtl, u"Invoice #"));
    focusGrid(OpenInvoices);
}

void TfrmCustInfo::btnStatementCommentsClick()
{
    ModifyStatementComments(this, session_);
    focusGrid(OpenInvoices);
}

void TfrmCustInfo::btnFaxStatementClick()
{
    if (session_.documents.deliverStatement)
        session_.documents.deliverStatement(this, custAcct());
    focusGrid(OpenInvoices);
}

void TfrmCustInfo::btnViewHistInvcClick()
{
    ShowInvoice(this, session_, currentText(q_.qryObInHst, u"Invoice #"));
    focusGrid(InvcHistory);
}

void ShowCustomerAccount(QWidget* parent, const ArSession& session, const QString& custAcct)
{
    TfrmCustInfo window(session, parent);
    // An exception from prepare leaves this function too; the window is a local, so it is
    // destroyed either way.
    if (!window.prepare(custAcct)) {
        showWarning(parent, CustomerNotOnFile(custAcct));
        return;
    }
    window.exec();
}

}  // namespace davu::ui
