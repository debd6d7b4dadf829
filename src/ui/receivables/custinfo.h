// TfrmCustInfo: the account window of one delivery location (one receivables
// customer): billing data and aging on the first page, then pending orders,
// open invoices, contracted products, payments and the invoices of the last
// 740 days, each list fetched anew when its page is shown and closed when the
// page is left. From it the user opens orders and invoices, releases held
// orders (corporate application only) and, under the staff receivables
// application, reaches the documents and the statement comments.
//
// Modal, made for one ShowCustomerAccount call. Every button, menu item and
// page change runs guarded: an error that rises (a refused query, a lost
// connection) goes to the general error display and the window stays usable
// and closes normally. Layout in custinfolayout.cpp, behaviour in
// custinfo.cpp.
#pragma once

#include "corp/arqueries.h"
#include "ui/kit/datagrid.h"
#include "ui/receivables/arsession.h"
#include "ui/receivables/recordlabels.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QLabel;
class QMenuBar;
class QPushButton;
class QTabWidget;

namespace davu::ui {

class GridTools;

class TfrmCustInfo : public QDialog {
    Q_OBJECT
public:
    // Page indexes in the page control's order.
    enum Page { CustInfo, PendingOrders, OpenInvoices, CProds, CustPmts, InvcHistory };

    explicit TfrmCustInfo(const ArSession& session, QWidget* parent = nullptr);
    ~TfrmCustInfo() override;

    // Steps 2 to 7 of ShowCustomerAccount: caption and button rules, the
    // option record, the queries' parameters, the customer record. True when
    // the customer exists. Query errors rise to the caller.
    bool prepare(const QString& custAcct);

    // ---- for tests ----
    QWidget* control(const QString& name) const;
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(control(name));
    }
    QTabWidget* pages() const { return pages_; }
    DataGrid* grid(Page page) const;
    GridTools* gridTools() const { return tools_; }
    CustInfoQueries& queries() { return q_; }
    // The query of a list page (null for the first page).
    RemoteQuery* queryOf(Page page);

    // Handlers (public so that tests drive them as the buttons do).
    void tabShow(Page page);
    void tabHide(Page page);
    void btnViewOrderClick();
    void btnReleaseOrderClick();
    void btnViewOpenInvcClick();
    void btnFaxInvoiceClick();
    void btnStatementCommentsClick();
    void btnFaxStatementClick();
    void btnViewHistInvcClick();

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void closeEvent(QCloseEvent* event) override;

private:
    // custinfolayout.cpp
    void buildMenu(QMenuBar* bar);
    QWidget* buildTopBar();
    QWidget* buildCustInfoPage();
    QWidget* buildListPage(Page page);
    QPushButton* button(const QString& name, const QString& text, QWidget* parent, bool bold = false);
    QLabel* label(const QString& name, const QString& text, QWidget* parent, bool bold = false);
    void connectActions();

    // custinfo.cpp
    void guarded(const std::function<void()>& action);
    void pageChanged(int index);
    void focusGrid(Page page);
    QString currentText(RemoteQuery& query, const char16_t* field) const;
    QString custAcct() const;

    ArSession session_;
    CustInfoQueries q_;
    RecordLabels values_;
    QTabWidget* pages_ = nullptr;
    GridTools* tools_ = nullptr;
    QHash<QString, QWidget*> controls_;
    DataGrid* grids_[6] = {};
    int shown_ = -1;  // the page whose list is open
};

// Opens the window for the account and returns when it is closed; an unknown
// account gives the warning "Customer <acct> is not on file!" instead. Query
// errors rise to the caller; the window is destroyed in every case.
void ShowCustomerAccount(QWidget* parent, const ArSession& session, const QString& custAcct);

}  // namespace davu::ui
