// What the compliance window does: build its table when it opens, write the
// filter expression for the chosen option, apply it on "Refresh Display", mail
// the list and open the item's information.
#include "corp/corptables.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "dataset/helpers.h"
#include "messaging/mailservices.h"
#include "messaging/sendinfo.h"
#include "ui/documents/senddialog.h"
#include "ui/kit/datagrid.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/messages.h"
#include "ui/products/iteminfo.h"
#include "ui/products/prodcomp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>

namespace davu::ui {

TfrmProdComp::TfrmProdComp(TdmCA& ca, TdmSY& sy, const ComplianceItem& item, const QLocale& locale, QWidget* parent)
    : QDialog(parent), dbProdComp(QStringLiteral("dbProdComp")), ca_(ca), sy_(sy), item_(item), locale_(locale)
{
    dbProdComp.setFields(corp::productFields());
    // Dates in expressions are read in the order the option-1 expression writes
    // them, month first, with the system's separator.
    dbProdComp.setDateFormat(complianceDateFormat(dateSeparator(locale_)));
    buildLayout();
    connectActions();
    control<QLineEdit>(QStringLiteral("editPurchDays"))->setText(QStringLiteral("90"));
    GetProdCompInfo();
    if (parent) {
        const QRect p = parent->window()->frameGeometry();
        move(p.center() - QPoint(width() / 2, height() / 2));
    }
}

TfrmProdComp::~TfrmProdComp()
{
    // The grid's model is a display link of dbProdComp: it goes before the table.
    delete grid_;
}

QWidget* TfrmProdComp::control(const QString& name) const { return controls_.value(name); }

int TfrmProdComp::optionChosen() const { return options_->checkedId(); }

void TfrmProdComp::chooseOption(int item) { options_->button(item)->click(); }

void TfrmProdComp::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        showError(this, e.text());
    } catch (const std::exception& e) {
        showError(this, QString::fromUtf8(e.what()));
    }
}

void TfrmProdComp::focusGrid() { grid_->setFocus(); }

void TfrmProdComp::setCount(int rows)
{
    control<QLabel>(QStringLiteral("lblNumCustProds"))->setText(QString::number(rows) + QStringLiteral(" Locations"));
}

void TfrmProdComp::GetProdCompInfo()
{
    setCount(davu::GetProdCompInfo(ca_.dbProducts, ca_.dbLocations, dbProdComp, item_, sy_.windowPort()));
}

void TfrmProdComp::radgrpProdFilterClick()
{
    auto* filter = control<QLineEdit>(QStringLiteral("editProdFilter"));
    switch (optionChosen()) {
    case 0: filter->clear(); break;
    case 1:
        filter->setText(noPurchasesFilter(
            ca_.today(), nonComplianceDays(control<QLineEdit>(QStringLiteral("editPurchDays"))->text()),
            dateSeparator(locale_)));
        break;
    default: break;  // the user's own expression stays
    }
}

void TfrmProdComp::brnRefreshProdPurchsClick()
{
    try {
        // Filtering goes off before the text is read, so that invalid text left
        // under "No Filter" cannot keep the old filter in force.
        const bool on = optionChosen() != 0;
        if (!on) {
            dbProdComp.setFiltered(false);
            setCount(CountRecords(dbProdComp));
        }
        dbProdComp.setFilter(control<QLineEdit>(QStringLiteral("editProdFilter"))->text());
        if (on) {
            dbProdComp.setFiltered(true);
            setCount(CountRecords(dbProdComp));
        }
    } catch (const FilterError&) {
        showError(this, QStringLiteral("Invalid Filter Expression."));
    }
    repaint();
    focusGrid();
}

QString TfrmProdComp::BuildNonComplianceList()
{
    const QString supplier = sy_.qrecSyMaster.isOpen() ? sy_.qrecSyMaster.value(u"Comp_Name").toText() : QString();
    return davu::BuildNonComplianceList(dbProdComp, ca_.dbLocations, item_, supplier, locale_);
}

void TfrmProdComp::btnEmailComplianceListClick()
{
    struct Refocus {
        TfrmProdComp* w;
        ~Refocus() { w->focusGrid(); }
    } refocus{this};
    TOvSendInfo info;
    info.SendOption = TOvSendInfo::Email;
    info.Subject = QString::fromUtf16(kComplianceSubject);
    const QString alerts = ca_.qrecArCorps.isOpen() ? ca_.qrecArCorps.value(u"CAAlertToAddress").toText() : QString();
    info.MailToAddress = alerts;
    info.MailFromAddress = alerts;
    info.Comments = complianceMailComments(
        optionChosen() == 1, control<QLineEdit>(QStringLiteral("editPurchDays"))->text(), BuildNonComplianceList());
    if (!ExecuteSendDialog(this, sy_, QString::fromUtf16(kComplianceSubject), true, false, false, info))
        return;
    repaint();
    if (info.SendOption == TOvSendInfo::Email)
        MailNonComplianceList(info);
}

void TfrmProdComp::MailNonComplianceList(const TOvSendInfo& info)
{
    BusyCursor busy;
    OvZSendMailMsg(sy_, info.Subject, info.MailFromAddress, info.MailToAddress, info.Comments);
}

void TfrmProdComp::btnViewItemInfoClick()
{
    struct Refocus {
        TfrmProdComp* w;
        ~Refocus() { w->focusGrid(); }
    } refocus{this};
    ShowItemInfo(this, sy_, item_.productCode, item_.sizeCode);
}

void TfrmProdComp::done(int)
{
    // FormClose: the table's rows go; the modal loop ends with OK however the
    // window was closed.
    dbProdComp.close();
    QDialog::done(QDialog::Accepted);
}

void ShowProductCompliance(QWidget* parent, TdmCA& ca, TdmSY& sy, const QString& productCode, const QString& sizeCode,
                           const QString& description, const QLocale& locale)
{
    TfrmProdComp window(ca, sy, {productCode, sizeCode, description}, locale, parent);
    window.exec();
}

}  // namespace davu::ui
