// TfrmReceivables: the staff receivables window. A staff application (any
// application name but the buyers' "ZCorpAcct", normally "ZonveyAR") signs on
// against the staff users and gets this window instead of the corporate
// account's main window: the distributor's customers in a grid with the grid
// kit's search, sort, total and export, a filter expression box, and the
// location account window of the current row on a double click, on Enter or
// on "View Customer".
//
// It is the session's window port: the status bar's four panels, the sign-on
// prompt, warnings and the error display. Every action runs guarded.
#pragma once

#include "data/windowport.h"
#include "dataset/remotequery.h"
#include "ui/kit/datagrid.h"
#include "ui/receivables/arsession.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QPushButton;

namespace davu::ui {

class GridTools;

class TfrmReceivables : public QMainWindow, public WindowPort {
    Q_OBJECT
public:
    TfrmReceivables(TdmSY& sy, QLocale locale = {}, QWidget* parent = nullptr);
    ~TfrmReceivables() override;

    // The start-up of a staff session: the customer list, then the keep-alive.
    void startup();
    // Downloads the customers again (the filter stays).
    void downloadCustomers();
    // Applies the filter box's expression; an invalid one is refused with
    // "Invalid Filter Expression." and the previous filter stays.
    void applyFilter();
    // Opens the location account window of the current row.
    void viewCustomer();

    ArSession viewSession() const;
    void setDocumentHooks(ArDocumentHooks hooks) { documents_ = std::move(hooks); }
    void setToday(QDate today) { today_ = today; }

    RemoteQuery qryCustomers;
    DataGrid* grid() const { return grid_; }
    GridTools* gridTools() const { return tools_; }
    QLineEdit* filterBox() const { return filter_; }
    QString countText() const;
    QString statusPanel(int index) const;

    // ---- WindowPort ----
    void setCaption(const QString& text) override;
    void setStatusPanel(int index, const QString& text) override;
    void repaintNow() override;
    void setLabel(const QString&, const QString&) override {}
    void setControlEnabled(const QString&, bool) override {}
    void resetOptionGroup(const QString&) override {}
    void setBusy(bool busy) override;
    void showWarning(const QString& text) override;
    void showError(const QString& text) override;
    bool promptSignOn(QString& user, QString& password) override;
    void terminate() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void guarded(const std::function<void()>& action);
    void writeCount();

    TdmSY& sy_;
    QLocale locale_;
    QDate today_;
    ArDocumentHooks documents_;
    GridTools* tools_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* panels_[4] = {};
    int busy_ = 0;
};

// The staff program: the system data module, this window, the session
// controller with `appName`, and the event loop until the window closes.
int runReceivables(const QString& programPath, const QStringList& args, const QString& appName);

}  // namespace davu::ui
