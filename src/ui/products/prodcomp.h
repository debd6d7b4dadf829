// TfrmProdComp: the product compliance window. For one product and size it lists
// every location of the account with what it bought (dbProdComp, built from the
// local tables by corp/compliance.h), lets the user filter the locations that have
// not bought it for some days, sort, search and total the columns, mail the
// filtered list through the send dialog and the relayed mail, and open the
// item's information. Modal, made for one call and destroyed when closed; it
// fetches nothing from the server but the mail it sends.
//
// Layout in prodcomplayout.cpp, behaviour in prodcomp.cpp; the rules and
// texts are corp/compliance.h.
#pragma once

#include "corp/compliance.h"
#include "dataset/table.h"
#include "messaging/sendinfo.h"

#include <QDialog>
#include <QHash>
#include <QLocale>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace davu {
class TdmCA;
class TdmSY;
}  // namespace davu

namespace davu::ui {

class DataGrid;
class GridTools;

class TfrmProdComp : public QDialog {
    Q_OBJECT
public:
    // FormCreate and the opening steps: labels, "90" days, the compliance table.
    TfrmProdComp(TdmCA& ca, TdmSY& sy, const ComplianceItem& item, const QLocale& locale, QWidget* parent = nullptr);
    ~TfrmProdComp() override;

    Table dbProdComp;

    // A control by its component name (dbgProdComp, radgrpProdFilter,
    // editPurchDays, editProdFilter, lblNumCustProds, brnRefreshProdPurchs, ...).
    QWidget* control(const QString& name) const;
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(control(name));
    }
    DataGrid* grid() const { return grid_; }
    GridTools* gridTools() const { return tools_; }
    int optionChosen() const;
    void chooseOption(int item);  // as a click on the item

    // Handlers, public so that tests drive them as the controls do.
    void GetProdCompInfo();
    void radgrpProdFilterClick();
    void brnRefreshProdPurchsClick();
    void btnEmailComplianceListClick();
    void MailNonComplianceList(const TOvSendInfo& info);
    QString BuildNonComplianceList();
    void btnViewItemInfoClick();

protected:
    void done(int result) override;

private:
    // prodcomplayout.cpp
    void buildLayout();
    QWidget* buildTopPanel();
    QWidget* buildBottomPanel();
    void connectActions();

    // Runs a user action; an error goes to the general error display.
    void guarded(const std::function<void()>& action);
    void focusGrid();
    void setCount(int rows);

    TdmCA& ca_;
    TdmSY& sy_;
    ComplianceItem item_;
    QLocale locale_;
    DataGrid* grid_ = nullptr;
    GridTools* tools_ = nullptr;
    QButtonGroup* options_ = nullptr;
    QHash<QString, QWidget*> controls_;
};

// Opens the window for the product, size and description of the main window's
// current product row; returns when it is closed.
void ShowProductCompliance(QWidget* parent, TdmCA& ca, TdmSY& sy, const QString& productCode, const QString& sizeCode,
                           const QString& description, const QLocale& locale = {});

}  // namespace davu::ui
