// TfrmCAMain: the program's main window. A toolbar panel with the account's name,
// seven pages over the corporate-account tables (the summary, five local tables
// and the open-invoice query), the bottom panels with their filters, buttons and
// counts, the menu and the four-panel status bar. It implements the WindowPort,
// through which the session and corporate-account modules write its texts; those
// modules name controls by their component names, which the window maps onto its
// widgets.
//
// Every user action runs guarded: an error that rises out of it (a lost
// connection, a refused query) goes to the general error display and the window
// stays usable. Layout lives in camainlayout.cpp, behaviour in camainactions.cpp
// and camainfilters.cpp, the port in camainport.cpp.
#pragma once

#include "app/helphost.h"

#include "data/windowport.h"
#include "ui/kit/datagrid.h"
#include "ui/receivables/arsession.h"

#include <QHash>
#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace davu {
class TdmCA;
class TdmSY;
}  // namespace davu

namespace davu::ui {

class BudgetRecords;
class GridTools;
struct FilterPage;

class TfrmCAMain : public QMainWindow, public WindowPort {
    Q_OBJECT
public:
    // Page indexes, in the page control's order.
    enum Page { Summary, Locations, Products, PendingOrders, InvoiceHistory, ProductHistory, OpenInvoices };

    TfrmCAMain(TdmCA& ca, TdmSY& sy, QLocale locale = {}, QWidget* parent = nullptr);
    ~TfrmCAMain() override;

    // ---- WindowPort ----
    void setCaption(const QString& text) override;
    void setStatusPanel(int index, const QString& text) override;
    void repaintNow() override;
    void setLabel(const QString& control, const QString& text) override;
    void setControlEnabled(const QString& control, bool enabled) override;
    void resetOptionGroup(const QString& control) override;
    void setBusy(bool busy) override;
    void showWarning(const QString& text) override;
    void showError(const QString& text) override;
    bool promptSignOn(QString& user, QString& password) override;
    void terminate() override;

    // ---- for the program and tests ----
    // A control by its component name (btnRefreshCustPurchs, lblNumLocations,
    // editCustFilter, dbgCustPurchs, radgrpCustFilter, ...); null when unknown.
    QWidget* control(const QString& name) const;
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(control(name));
    }
    DataGrid* grid(Page page) const;
    QTabWidget* pages() const { return pages_; }
    GridTools* gridTools() const { return tools_; }
    QString statusPanel(int index) const;
    // The chosen item (0, 1, 2) of an option group.
    int optionChosen(const QString& group) const;
    // Sets an option group's item as a click on it would.
    void chooseOption(const QString& group, int item);

    // Opens help and web pages; replaceable so that tests see the address.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    // The host of the help web server (port 9380); default: the server's host.
    void setHelpHost(const QString& host) { helpHost_ = host; }
    // The address of a page of the guide (app/helphost.h); the contents by default.
    QUrl helpUrl(const QString& page = QString::fromUtf16(kHelpContents)) const;
    // What the location, order and invoice views get of the session, and the
    // document module's hooks for their buttons.
    ArSession viewSession();
    void setDocumentHooks(ArDocumentHooks hooks) { documents_ = std::move(hooks); }

    // Handlers (public so that tests can drive them as the buttons do).
    void pageShown(int page);
    void refreshPage(const FilterPage& page);
    void viewLocation();
    void viewOrder();
    void viewInvoiceHistory();
    void viewProductHistoryInvoice();
    void viewOpenInvoice();
    void releaseOrder();
    // The release dialog for the order; true when the buyer chose to release.
    bool confirmRelease(QWidget* parent, const QString& orderNum);
    void showTrends();
    void modifyAccountBudget();
    void modifyLocationBudget();
    void modifyProductBudget();
    void productCompliance();
    void goToWebsite();
    void helpContents();
    // F1: the guide's page for `window` (this one or a dialog over it).
    void contextHelp(const QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Sees F1 in every window of the program, dialogs included.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // camainlayout.cpp
    void buildMenu();
    QWidget* buildToolbar();
    void buildStatusBar();
    QWidget* buildSummaryPage();
    QWidget* buildGridPage(Page page);
    DataGrid* makeGrid(const QString& name, Table& table, std::vector<GridColumn> columns);
    QWidget* buildBottomPanel(Page page, QWidget* parent);
    QPushButton* button(const QString& name, const QString& caption, QWidget* parent, bool bold = false);
    QLabel* label(const QString& name, const QString& text, QWidget* parent, bool bold = false);
    void addOptionGroup(const FilterPage& page, QWidget* parent, const QRect& geometry);
    void connectActions();

    // camainfilters.cpp
    void optionClicked(const FilterPage& page, int item);
    void fixedSort(Page page, const QString& fields, const std::vector<bool>& descending);
    Table* tableOf(const FilterPage& page) const;

    // Runs a user action; errors go to the error display.
    void guarded(const std::function<void()>& action);
    void focusGrid(Page page);
    QString currentText(Table& table, const QString& field) const;

    TdmCA& ca_;
    TdmSY& sy_;
    QLocale locale_;
    QTabWidget* pages_ = nullptr;
    GridTools* tools_ = nullptr;
    QLabel* panels_[4] = {};
    QHash<QString, QWidget*> controls_;
    QHash<QString, QButtonGroup*> optionGroups_;
    DataGrid* grids_[7] = {};
    std::function<void(const QUrl&)> openUrl_;
    QString helpHost_;
    std::unique_ptr<BudgetRecords> budgets_;
    ArDocumentHooks documents_;
    int busy_ = 0;
};

}  // namespace davu::ui
