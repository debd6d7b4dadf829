// What the main window's pages, buttons and menu items do.
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "ui/main/budgetedits.h"
#include "ui/main/camainwindow.h"
#include "ui/main/filterpages.h"
#include "ui/main/releasedialog.h"
#include "ui/main/trends.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/viewinvoice.h"
#include "ui/receivables/vieworder.h"
#include "ui/products/prodcomp.h"
#include "ui/kit/messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace davu::ui {

// An empty string stands for no row, whether the table is closed or empty. Callers pass it on
// unchanged, so the dialog they open decides what an empty key means.
QString TfrmCAMain::currentText(Table& table, const QString& field) const
{
    return table.isOpen() && !table.isEmpty() ? table.value(field).toText() : QString();
}

// Only the Summary page has no grid (buildGridPage stores null for it), so focusing it does
// nothing.
void TfrmCAMain::focusGrid(Page page)
{
    if (DataGrid* g = grids_[page])
        g->setFocus();
}

// Buttons are looked up by object name when this runs, so it must be called after the layout has
// created them and filled grids_. A name with no control is skipped without notice. Every action
// runs inside guarded, so an exception from an action goes to guarded and is not thrown into Qt's
// signal delivery.
void TfrmCAMain::connectActions()
{
    // The action is copied into the slot's lambda, so each button keeps its own copy.
    auto on = [this](const char* name, std::function<void()> action) {
        if (auto* b = control<QPushButton>(QString::fromLatin1(name)))
            connect(b, &QPushButton::clicked, this, [this, action] { guarded(action); });
    };
    on("btnExit", [this] { close(); });
    on("btnSupplierWebsite", [this] { goToWebsite(); });
    on("btnModAcctBudgetInfo", [this] { modifyAccountBudget(); });
    on("btnViewCustPurchs", [this] { viewLocation(); });
    on("btnModCustBudgetInfo", [this] { modifyLocationBudget(); });
    on("btnProdCompliance", [this] { productCompliance(); });
    on("btnModProdBudgetInfo", [this] { modifyProductBudget(); });
    on("btnViewPendingOrder", [this] { viewOrder(); });
    on("btnReleaseOrder", [this] { releaseOrder(); });
    on("btnViewInvcHist", [this] { viewInvoiceHistory(); });
    on("btnViewProdHistInvc", [this] { viewProductHistoryInvoice(); });
    on("btnViewOpenInvc", [this] { viewOpenInvoice(); });
    // Fields are separated by ';' and there is one descending flag per field. Here Description is
    // ascending, YTDQty is descending and LocationName is ascending.
    on("btnProdSortLocProd", [this] { fixedSort(Products, "LocationName;Description", {false, false}); });
    on("btnProdSortProdQty", [this] { fixedSort(Products, "Description;YTDQty;LocationName", {false, true, false}); });
    on("btnProdHistSortLocProd", [this] {
        fixedSort(ProductHistory, "LocationName;Description;InvoiceDate", {false, false, true});
    });
    on("btnProdHistSortProdDate", [this] {
        fixedSort(ProductHistory, "Description;InvoiceDate;LocationName", {false, true, false});
    });
    // The refresh buttons are named by filterPages(), not here. A click re-applies that page's
    // filter box to its table through refreshPage.
    for (const FilterPage& fp : filterPages()) {
        if (auto* b = control<QPushButton>(fp.refreshButton))
            connect(b, &QPushButton::clicked, this, [this, &fp] { guarded([this, &fp] { refreshPage(fp); }); });
    }
    // Only the five pages below are wired. They all have grids, because connecting the null
    // Summary entry would have no sender.
    auto dbl = [this](Page page, std::function<void()> action) {
        connect(grids_[page], &DataGrid::rowDoubleClicked, this, [this, action] { guarded(action); });
    };
    dbl(Locations, [this] { viewLocation(); });
    dbl(PendingOrders, [this] { viewOrder(); });
    dbl(InvoiceHistory, [this] { viewInvoiceHistory(); });
    dbl(ProductHistory, [this] { viewProductHistoryInvoice(); });
    dbl(OpenInvoices, [this] { viewOpenInvoice(); });
    // The tab index is cast straight to Page here and in pageShown, so the tabs must be added in
    // Page order.
    connect(pages_, &QTabWidget::currentChanged, this,
            [this](int page) { guarded([this, page] { pageShown(page); }); });
}

// Summary returns before focusGrid because it has no grid. Locations and InvoiceHistory reload
// nothing and only take focus.
void TfrmCAMain::pageShown(int page)
{
    switch (Page(page)) {
    case Summary: return;
    case Locations:
    case InvoiceHistory: break;
    case Products:
    case ProductHistory:
        // Both product pages need dbProducts; an empty view (no products, or a
        // filter that lets none pass) downloads products and history again.
        if (ca_.dbProducts.isEmpty())
            ca_.CADownloadProductInfo();
        break;
    // Each visit starts from scratch. The option group goes back to its first item, filtering is
    // switched off before the filter text is cleared, the old rows are dropped, and then the
    // orders are downloaded again, so the grid never shows a stale or filtered set.
    case PendingOrders:
        resetOptionGroup(QStringLiteral("radgrpOrderFilter"));
        ca_.dbOrders.setFiltered(false);
        ca_.dbOrders.setFilter(QString());
        ca_.dbOrders.removeAll();
        ca_.CADownloadPendingOrders();
        break;
    // The status text is painted before the query opens, so it is visible while open() blocks. It
    // is cleared and painted again afterwards. The invoice count comes from visibleCount once the
    // query is open.
    case OpenInvoices: {
        setStatusPanel(1, QStringLiteral("Downloading Open Invoice Information..."));
        repaintNow();
        ca_.pointAtSession(ca_.qryArInCtl);
        ca_.qryArInCtl.open();
        setLabel(QStringLiteral("lblNumOpenInvcs"),
                 QString::number(ca_.qryArInCtl.visibleCount()) + QStringLiteral(" Invoices"));
        setStatusPanel(1, QString());
        repaintNow();
        break;
    }
    }
    focusGrid(Page(page));
}

// A fresh session is built for each view. Its release callback captures this, so the session must
// not outlive the window.
ArSession TfrmCAMain::viewSession()
{
    ArSession session{&sy_, locale_, ca_.today(), documents_};
    session.confirmRelease = [this](QWidget* parent, const QString& orderNum) {
        return confirmRelease(parent, orderNum);
    };
    return session;
}

// The busy cursor covers only the server query and is restored before the confirmation dialog
// appears. ConfirmRelease is reached only when an impact came back.
bool TfrmCAMain::confirmRelease(QWidget* parent, const QString& orderNum)
{
    std::optional<ReleaseImpact> impact;
    {
        BusyCursor busy;
        impact = ca_.CAReleaseImpact(orderNum);
    }
    // An order the server no longer has is not released, as a refused release.
    return impact && ConfirmRelease(parent, orderNum, *impact, locale_);
}

void TfrmCAMain::viewLocation()
{
    ShowCustomerAccount(this, viewSession(), currentText(ca_.dbLocations, QStringLiteral("CustAcct")));
    focusGrid(Locations);
}

void TfrmCAMain::viewOrder()
{
    ShowOrder(this, viewSession(), currentText(ca_.dbOrders, QStringLiteral("OrderNum")));
    focusGrid(PendingOrders);
}

void TfrmCAMain::viewInvoiceHistory()
{
    ShowInvoice(this, viewSession(), currentText(ca_.dbInvoices, QStringLiteral("Invoice")));
    focusGrid(InvoiceHistory);
}

void TfrmCAMain::viewProductHistoryInvoice()
{
    ShowInvoice(this, viewSession(), currentText(ca_.dbProdHist, QStringLiteral("Invoice")));
    focusGrid(ProductHistory);
}

void TfrmCAMain::viewOpenInvoice()
{
    ShowInvoice(this, viewSession(), currentText(ca_.qryArInCtl, QStringLiteral("Invoice #")));
    focusGrid(OpenInvoices);
}

// Refocus's destructor puts focus back on the orders grid on every way out: both early returns,
// the normal end, and an exception going up to guarded.
void TfrmCAMain::releaseOrder()
{
    struct Refocus {
        TfrmCAMain* w;
        ~Refocus() { w->focusGrid(PendingOrders); }
    } refocus{this};
    // Checked locally first against the current row's status, so a non-held order never reaches
    // the confirmation or the server.
    if (currentText(ca_.dbOrders, QStringLiteral("OrderStatus")) != QStringView(kHeldStatus)) {
        showInformation(this, QString::fromUtf16(kReleaseOnlyHeldOrders));
        return;
    }
    if (!confirmRelease(this, currentText(ca_.dbOrders, QStringLiteral("OrderNum"))))
        return;
    // The release itself can still report NotHeld after confirmation, and that case gets the same
    // message as the local check.
    if (ca_.CAReleaseOrder(sy_) == TdmCA::ReleaseResult::NotHeld) {
        showInformation(this, QString::fromUtf16(kReleaseOnlyHeldOrders));
    }
}

void TfrmCAMain::showTrends()
{
    // The selected location when its page is showing, else the whole account.
    const bool onLocation = pages_->currentIndex() == Locations;
    ShowTrends(this, ca_, onLocation ? currentText(ca_.dbLocations, QStringLiteral("CustAcct")) : QString(),
               onLocation ? currentText(ca_.dbLocations, QStringLiteral("LocationName")) : QString(), locale_);
}

// The local location and summary figures are recalculated only when the dialog reports OK and the
// change was applied. A cancel or refusal leaves them as they were.
void TfrmCAMain::modifyAccountBudget()
{
    if (ModifyAccountInfo(this, ca_)) {
        ca_.CACalcLocationPurchInfo();
        ca_.CACalcPurchaseSummaryInfo();
    }
}

// The account is read before the dialog and used after the recalculation to move the cursor back
// to the edited location. An empty account (no current row) skips the locate.
void TfrmCAMain::modifyLocationBudget()
{
    struct Refocus {
        TfrmCAMain* w;
        ~Refocus() { w->focusGrid(Locations); }
    } refocus{this};
    const QString acct = currentText(ca_.dbLocations, QStringLiteral("CustAcct"));
    // Built on first use and kept for all later location and product edits, so both share the same
    // pair of queries.
    if (!budgets_)
        budgets_ = std::make_unique<BudgetRecords>(ca_);
    if (ModifyLocationBudget(this, ca_, *budgets_, acct)) {
        ca_.CACalcLocationPurchInfo();
        ca_.CACalcPurchaseSummaryInfo();
        if (!acct.isEmpty())
            ca_.dbLocations.locate(u"CustAcct", {Value(acct)});
    }
}

// ModifyProductBudget returns nothing, so no recalculation follows here. Focus still returns to
// the products grid through Refocus.
void TfrmCAMain::modifyProductBudget()
{
    struct Refocus {
        TfrmCAMain* w;
        ~Refocus() { w->focusGrid(Products); }
    } refocus{this};
    if (!budgets_)
        budgets_ = std::make_unique<BudgetRecords>(ca_);
    Table& p = ca_.dbProducts;
    ModifyProductBudget(this, ca_, *budgets_, currentText(p, QStringLiteral("CustAcct")),
                        currentText(p, QStringLiteral("ProductCode")), currentText(p, QStringLiteral("SizeCode")));
}

void TfrmCAMain::productCompliance()
{
    Table& p = ca_.dbProducts;
    ShowProductCompliance(this, ca_, sy_, currentText(p, QStringLiteral("ProductCode")),
                          currentText(p, QStringLiteral("SizeCode")), currentText(p, QStringLiteral("Description")),
                          locale_);
    focusGrid(Products);
}

// Nothing happens when the master record is not open or its address is blank after trimming.
// fromUserInput adds a scheme when the address has none.
void TfrmCAMain::goToWebsite()
{
    const QString address =
        sy_.qrecSyMaster.isOpen() ? sy_.qrecSyMaster.value(u"CompanyWebAddress").toText().trimmed() : QString();
    if (address.isEmpty())
        return;
    openUrl_(QUrl::fromUserInput(address));
}

// The host falls back in order: helpHost_, then the socket's host name, then its address, then
// localhost. Scheme and port are fixed. The page is split at its first '#': "a.htm#b" gives path
// /zonveyhelp/corp/a.htm and fragment "b". With no '#', indexOf gives -1, left(-1) keeps the whole
// page and no fragment is set.
QUrl TfrmCAMain::helpUrl(const QString& page) const
{
    QString host = helpHost_;
    if (host.isEmpty())
        host = ca_.AstaClientSocket1.host();
    if (host.isEmpty())
        host = ca_.AstaClientSocket1.address();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(9380);
    const qsizetype hash = page.indexOf(u'#');
    url.setPath(QStringLiteral("/zonveyhelp/corp/") + page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

void TfrmCAMain::helpContents() { openUrl_(helpUrl()); }

// The class name is cut after its last ':', so "davu::ui::TfrmX" becomes "TfrmX". A name with no
// colon gives -1 + 1 = 0 and stays whole. HelpPage also gets the current tab, so the main window's
// topic can depend on the page shown.
void TfrmCAMain::contextHelp(const QWidget* window)
{
    // The most derived class the guide knows: budget dialogs share a base.
    QString name = QString::fromLatin1(window->metaObject()->className());
    name = name.mid(name.lastIndexOf(u':') + 1);
    openUrl_(helpUrl(HelpPage(name, pages_->currentIndex())));
}

// F1 with no modifiers is caught for any widget. Other keys and events go on to the base class.
bool TfrmCAMain::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && watched->isWidgetType() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Keys go to the window in front: the receiver's window is the one meant.
        if (const QWidget* window = static_cast<QWidget*>(watched)->window()) {
            // Taken before the menu's shortcut: the key arrives as a key press.
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the ShortcutOverride stops the Help menu's F1 shortcut from firing. Qt
                // then sends the same key as a KeyPress, which the branch below turns into context
                // help.
                event->accept();
                return true;
            }
            // Returning true here keeps the KeyPress from reaching the widget as well.
            guarded([&] { contextHelp(window); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace davu::ui
