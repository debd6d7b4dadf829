// The main window's construction and its WindowPort.
#include "ui/main/camainwindow.h"

#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "ui/main/budgetedits.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/messages.h"
#include "ui/kit/signonprompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace davu::ui {

// ca_ and sy_ are stored as references, so both data modules must outlive the window.
TfrmCAMain::TfrmCAMain(TdmCA& ca, TdmSY& sy, QLocale locale, QWidget* parent)
    : QMainWindow(parent), ca_(ca), sy_(sy), locale_(std::move(locale))
{
    // Installing the filter on the application object, not on the window, is what routes events of
    // dialogs through eventFilter; before a QApplication exists the step is skipped.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Dialogs opened from the window read and show amounts in its locale.
    setLocale(locale_);
    setObjectName(QStringLiteral("frmCAMain"));
    setWindowTitle(QStringLiteral("Corporate Kestrona"));
    setFont(windowFont(font()));
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    tools_ = new GridTools(this);
    buildMenu();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pageCustTabs"));
    pages_->setUsesScrollButtons(false);
    // A size smaller, so that the seven page captions fit the fixed width.
    QFont tabFont = font();
    tabFont.setPointSizeF(7.0);
    pages_->tabBar()->setFont(tabFont);
    pages_->setDocumentMode(false);
    static const char* const captions[7] = {"S&ummary",        "&Location Summary", "&Product Summary",
                                            "Pending &Orders", "&Invoice History",  "P&roduct History",
                                            "Open I&nvoices"};
    // The summary page is added first, then the loop adds Locations through OpenInvoices in enum
    // order, so each tab's index equals its Page value; the captions array here and the refresh
    // table in keyPressEvent both depend on that.
    pages_->addTab(buildSummaryPage(), QString::fromLatin1(captions[Summary]));
    for (int p = Locations; p <= OpenInvoices; ++p) {
        pages_->addTab(buildGridPage(Page(p)), QString::fromLatin1(captions[p]));
    }
    // QHash::insert replaces an entry with the same key, so a later page with a duplicate object
    // name would hide the earlier one from control().
    for (int p = 0; p < pages_->count(); ++p)
        controls_.insert(pages_->widget(p)->objectName(), pages_->widget(p));
    layout->addWidget(pages_, 1);
    setCentralWidget(central);
    buildStatusBar();
    connectActions();
    pages_->setCurrentIndex(Summary);

    // setFixedSize covers the whole window, menu bar included, so the bar's height is added: a
    // 22-pixel bar gives 632 by 424.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(632, 402 + menuHeight);
    // Centres on the primary screen's free area: with 1920 by 1040 available at the origin the
    // centre is (960, 520), minus half of 632 by 424 gives (644, 308).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TfrmCAMain::~TfrmCAMain() = default;

QWidget* TfrmCAMain::control(const QString& name) const { return controls_.value(name); }

// Indexed directly by Page with no range check; the seven slots match the seven enum values.
DataGrid* TfrmCAMain::grid(Page page) const { return grids_[page]; }

QString TfrmCAMain::statusPanel(int index) const
{
    // Indexes outside 0 to 3 give an empty string instead of reading past panels_.
    return index >= 0 && index < 4 ? panels_[index]->text() : QString();
}

int TfrmCAMain::optionChosen(const QString& group) const
{
    QButtonGroup* g = optionGroups_.value(group);
    // -1 covers both an unknown group name and a known group with no button checked.
    return g ? g->checkedId() : -1;
}

void TfrmCAMain::guarded(const std::function<void()>& action)
{
    // Only Error and std::exception are caught; either one ends the action and its text goes to
    // showError, so the window stays open for the next action.
    try {
        action();
    } catch (const Error& e) {
        busy_ = 0;
        showError(e.text());
    } catch (const std::exception& e) {
        busy_ = 0;
        showError(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmCAMain::keyPressEvent(QKeyEvent* event)
{
    // Enter runs the shown page's default button, "Refresh Display", wherever the
    // focus is on that page (buttons with the focus take Enter themselves).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        static const char* const refresh[7] = {nullptr,
                                               "btnRefreshCustPurchs",
                                               "brnRefreshProdPurchs",
                                               "btnRefreshPendingOrders",
                                               "btnRefreshInvcHist",
                                               "btnRefreshProdHist",
                                               nullptr};
        // currentIndex picks the button name: on Pending Orders (index 3) Enter clicks
        // btnRefreshPendingOrders, while the null entries for Summary and Open Invoices let the
        // key reach QMainWindow.
        if (const char* name = refresh[pages_->currentIndex()]) {
            if (auto* b = control<QPushButton>(QString::fromLatin1(name)))
                b->click();
            // Accepted even when no button of that name is found, so Enter on those pages never
            // reaches the base class.
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// ---- WindowPort ----

void TfrmCAMain::setCaption(const QString& text) { setWindowTitle(text); }

void TfrmCAMain::setStatusPanel(int index, const QString& text)
{
    // An index outside the four panels is ignored.
    if (index >= 0 && index < 4)
        panels_[index]->setText(text);
}

void TfrmCAMain::repaintNow()
{
    // repaint() paints at once instead of waiting for the event loop, so new status text shows
    // while a long call is still running.
    if (isVisible())
        statusBar()->repaint();
}

void TfrmCAMain::setLabel(const QString& control, const QString& text)
{
    QWidget* w = controls_.value(control);
    // An unknown name gives null, which qobject_cast passes on as null; only labels and buttons
    // take text, any other widget is left unchanged.
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    }
}

void TfrmCAMain::setControlEnabled(const QString& control, bool enabled)
{
    if (QWidget* w = controls_.value(control))
        w->setEnabled(enabled);
}

void TfrmCAMain::resetOptionGroup(const QString& control) { chooseOption(control, 0); }

void TfrmCAMain::chooseOption(const QString& group, int item)
{
    QButtonGroup* g = optionGroups_.value(group);
    // An unknown group or an item with no button (for example 3) does nothing.
    if (!g || !g->button(item))
        return;
    g->button(item)->setChecked(true);
    // setChecked does not emit idClicked, so the signal is emitted here to run the same handlers a
    // real click would.
    emit g->idClicked(item);
}

void TfrmCAMain::setBusy(bool busy)
{
    if (busy) {
        // busy_ counts nested busy calls and each one pushes a wait cursor; after true, true,
        // false the count is 1 and the wait cursor remains.
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

void TfrmCAMain::showWarning(const QString& text) { ui::showWarning(this, text); }

void TfrmCAMain::showError(const QString& text)
{
    busy_ = 0;
    ui::showError(this, text);
}

bool TfrmCAMain::promptSignOn(QString& user, QString& password) { return ui::promptSignOn(this, user, password); }

// Queued, so quit runs once control is back in the event loop rather than inside the caller's
// stack.
void TfrmCAMain::terminate() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

}  // namespace davu::ui
