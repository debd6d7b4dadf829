/*
 * Runs the staff receivables main window: a filterable grid of customers loaded by qryCustomers, a
 * count label, a four-panel status bar, and the WindowPort calls the session drives.
 * runReceivables builds the data module, the connection, the window and a SessionController,
 * starts the connection and then enters the event loop. The controller is handed window.startup as
 * its callback; startup sets the status panels and title and downloads the customer list. Each
 * user action runs through guarded, so an Error or std::exception from the query, the filter or
 * the customer view ends in an error dialog instead of escaping the slot.
 */
#include "ui/receivables/receivableswindow.h"

#include "app/session.h"
#include "core/errors.h"
#include "data/tdmsy.h"
#include "net/connection.h"
#include "ui/documents/documenthooks.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/messages.h"
#include "ui/kit/signonprompt.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/recordlabels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace davu::ui {

TfrmReceivables::TfrmReceivables(TdmSY& sy, QLocale locale, QWidget* parent)
    : QMainWindow(parent), qryCustomers(u"qryCustomers"_qs), sy_(sy), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("frmReceivables"));
    setWindowTitle(QStringLiteral("Receivables"));
    setFont(windowFont(font()));
    // The query selects five customer columns from AR_CUSTS, sorted by account; the declared
    // fields give their types and lengths, with the currency balance declared at length 0.
    qryCustomers.setSql({u"SELECT T.\"Cust Acct\", T.\"Customer Name\", T.City, T.State, T.\"Cur Balance\""_qs,
                         u"FROM AR_CUSTS T"_qs, u"ORDER BY T.\"Cust Acct\""_qs});
    qryCustomers.setDeclaredFields({{u"Cust Acct"_qs, FieldType::String, 8},
                                    {u"Customer Name"_qs, FieldType::String, 30},
                                    {u"City"_qs, FieldType::String, 19},
                                    {u"State"_qs, FieldType::String, 2},
                                    {u"Cur Balance"_qs, FieldType::Currency, 0}});

    tools_ = new GridTools(this);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* refresh = file->addAction(QStringLiteral("&Refresh"));
    refresh->setObjectName(QStringLiteral("mnuRefresh"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 downloads the list again through guarded, so a failed download ends in an error dialog.
    connect(refresh, &QAction::triggered, this, [this] { guarded([this] { downloadCustomers(); }); });
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    tools_->addSearchMenu(menuBar());

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Filter:")));
    filter_ = new QLineEdit;
    filter_->setObjectName(QStringLiteral("editCustFilter"));
    filter_->setPlaceholderText(QStringLiteral("e.g. State = 'TN' and \"Cur Balance\" > 0"));
    top->addWidget(filter_, 1);
    auto* apply = new QPushButton(QStringLiteral("&Apply Filter"));
    apply->setObjectName(QStringLiteral("btnApplyFilter"));
    top->addWidget(apply);
    layout->addLayout(top);
    grid_ = new DataGrid;
    grid_->setObjectName(QStringLiteral("dbgCustomers"));
    // These widths are minimums, because makeGridColumns widens any column whose title is wider.
    makeGridColumns(grid_, qryCustomers,
                    {titled("Cust Acct", "Account", 70), titled("Customer Name", "Name", 220), field("City", 130),
                     field("State", 40, Qt::AlignCenter), titled("Cur Balance", "Balance", 100)},
                    locale_);
    tools_->addGrid(grid_);
    layout->addWidget(grid_, 1);
    auto* bottom = new QHBoxLayout;
    auto* view = new QPushButton(QStringLiteral("&View Customer"));
    view->setObjectName(QStringLiteral("btnViewCustomer"));
    view->setFont(boldFont(view->font()));
    bottom->addWidget(view);
    auto* hint = new QLabel(QStringLiteral("To Sort, Search or Total a Column, Right-click on the column."));
    bottom->addWidget(hint, 1);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("lblNumCustomers"));
    count_->setFont(boldFont(count_->font()));
    bottom->addWidget(count_);
    layout->addLayout(bottom);
    setCentralWidget(central);

    auto* bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("ASTAStatusBar"));
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    const int widths[4] = {128, 240, 164, 80};
    for (int i = 0; i < 4; ++i) {
        auto* p = new QLabel;
        p->setObjectName(QStringLiteral("ASTAStatusBarPanel%1").arg(i));
        // Each panel is 4 pixels narrower than its listed width, so 128 gives 124.
        p->setFixedWidth(widths[i] - 4);
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(p);
        panels_[i] = p;
    }
    // Panel 0 reads "No Connection" until something sets it through setStatusPanel.
    panels_[0]->setText(QStringLiteral("No Connection"));

    connect(apply, &QPushButton::clicked, this, [this] { guarded([this] { applyFilter(); }); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { guarded([this] { applyFilter(); }); });
    connect(view, &QPushButton::clicked, this, [this] { guarded([this] { viewCustomer(); }); });
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this] { guarded([this] { viewCustomer(); }); });

    resize(700, 480);
    // Centres the 700 x 480 window on the primary screen's available area, when a primary screen
    // exists.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TfrmReceivables::~TfrmReceivables()
{
    // Without this delete, the grid would be removed as a QObject child in the QWidget base
    // destructor, which runs after the qryCustomers member is already destroyed.
    delete grid_;  // a display link of qryCustomers, which goes first
}

// The session is built anew on each call from the current members, so setToday and
// setDocumentHooks affect the views opened after them.
ArSession TfrmReceivables::viewSession() const { return ArSession{&sy_, locale_, today_, documents_}; }

void TfrmReceivables::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmReceivables::startup()
{
    setStatusPanel(2, QString::fromUtf16(kVersionPanelPrefix) + sy_.OvGetAppVersion());
    setStatusPanel(3, sy_.OvGetUserName());
    const QString company = sy_.qrecSyMaster.isOpen() ? sy_.qrecSyMaster.value(u"Comp_Name").toText() : QString();
    setWindowTitle(company.isEmpty() ? QStringLiteral("Receivables") : QStringLiteral("Receivables - ") + company);
    // The guard starts the keep-alive timer when startup leaves, whether downloadCustomers returns
    // or throws.
    struct KeepAlive {
        TdmSY& sy;
        ~KeepAlive() { sy.timerKeepAlive.start(); }
    } keepAlive{sy_};
    downloadCustomers();
}

void TfrmReceivables::downloadCustomers()
{
    // The progress text lives until the function returns, so it covers the reopen, the filter and
    // the count.
    ProgressText progress(viewSession(), QStringLiteral("Downloading Customers..."));
    // The query is closed first so that it picks up the session's current connection when it
    // reopens.
    qryCustomers.close();
    qryCustomers.setConnection(sy_.connection());
    qryCustomers.open();
    // A blank box leaves the freshly opened query unfiltered. Otherwise the same expression is
    // applied again, and an invalid one only raises a warning.
    if (!filter_->text().trimmed().isEmpty())
        applyFilter();
    writeCount();
    grid_->setFocus();
}

void TfrmReceivables::applyFilter()
{
    const QString text = filter_->text();
    try {
        // A FilterError from either call skips the move to the first row and the count update, so
        // the label keeps its earlier count.
        qryCustomers.setFilter(text);
        // A blank expression turns filtering off instead of filtering by nothing.
        qryCustomers.setFiltered(!text.trimmed().isEmpty());
    } catch (const FilterError&) {
        ui::showWarning(this, QStringLiteral("Invalid Filter Expression."));
        filter_->setFocus();
        return;
    }
    // Moves to the first row once the filter has changed.
    qryCustomers.first();
    writeCount();
}

void TfrmReceivables::writeCount()
{
    // A closed query counts as zero, which gives "0 Customers".
    count_->setText(QString::number(qryCustomers.isOpen() ? qryCustomers.visibleCount() : 0) + u" Customers"_qs);
}

QString TfrmReceivables::countText() const { return count_->text(); }

void TfrmReceivables::viewCustomer()
{
    // With no open row the account is empty, and ShowCustomerAccount is still called with it.
    const QString acct =
        qryCustomers.isOpen() && !qryCustomers.isEmpty() ? qryCustomers.value(u"Cust Acct").toText() : QString();
    ShowCustomerAccount(this, viewSession(), acct);
    grid_->setFocus();
}

void TfrmReceivables::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the current customer wherever the focus is but the filter box.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != filter_) {
        guarded([this] { viewCustomer(); });
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

QString TfrmReceivables::statusPanel(int index) const
{
    // An index outside 0 to 3 reads as an empty string, and setStatusPanel ignores such an index
    // the same way.
    return index >= 0 && index < 4 ? panels_[index]->text() : QString();
}

void TfrmReceivables::setCaption(const QString& text) { setWindowTitle(text); }

void TfrmReceivables::setStatusPanel(int index, const QString& text)
{
    if (index >= 0 && index < 4)
        panels_[index]->setText(text);
}

void TfrmReceivables::repaintNow()
{
    // Repaints only the status bar, and only while the window is shown, so new panel text appears
    // without waiting for the event loop.
    if (isVisible())
        statusBar()->repaint();
}

void TfrmReceivables::setBusy(bool busy)
{
    // busy_ counts nested busy calls. Each true pushes one wait cursor and each false pops one,
    // and a false with the count at zero does nothing.
    if (busy) {
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

void TfrmReceivables::showWarning(const QString& text) { ui::showWarning(this, text); }

void TfrmReceivables::showError(const QString& text)
{
    // The count drops to zero, so any setBusy(false) calls after the error restore no cursor.
    busy_ = 0;
    ui::showError(this, text);
}

bool TfrmReceivables::promptSignOn(QString& user, QString& password) { return ui::promptSignOn(this, user, password); }

// Queued, so the quit runs only after the current event handler returns to a running loop.
void TfrmReceivables::terminate() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

int runReceivables(const QString& programPath, const QStringList& args, const QString& appName)
{
    TdmSY sy;
    Connection connection;
    connection.setAppName(appName);
    // The window is created before the controller, which receives it as the session's window.
    TfrmReceivables window(sy);
    window.setDocumentHooks(documentHooks(sy));
    SessionController session(connection, sy, window, [&] { window.startup(); });
    QApplication::setQuitOnLastWindowClosed(true);
    // As for the buyers' window: the server is located and the connection
    // activated before the window shows.
    StartSessionConnection(connection, programPath, args);
    window.show();
    // Returns when the last window closes, given setQuitOnLastWindowClosed, or when terminate
    // queues a quit.
    return QApplication::exec();
}

}  // namespace davu::ui
