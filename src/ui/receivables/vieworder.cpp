#include "ui/receivables/vieworder.h"

#include "corp/arrules.h"
#include "ui/kit/datagrid.h"
#include "ui/kit/messages.h"

#include <QLabel>
#include <QShowEvent>
#include <QTabWidget>

namespace davu::ui {

TfrmViewOrder::TfrmViewOrder(const ArSession& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("frmViewOrder"));
    setWindowTitle(QStringLiteral("View Pending Order"));
    frame_ = buildDocumentFrame(this, QStringLiteral("lblOrderNumber"));
    buildBillTo();
    buildShipTo();
    buildTotals();
    static const int widths[6] = {197, 57, 56, 54, 78, 86};
    makeGridColumns(frame_.grid, q_.qryObOrDet, lineColumns(widths), session_.locale);
}

TfrmViewOrder::~TfrmViewOrder()
{
    delete frame_.grid;  // a display link of qryObOrDet, which goes first
}

void TfrmViewOrder::buildBillTo()
{
    QWidget* p = addHeaderPage(frame_, QStringLiteral("tabBillTo"), QStringLiteral("&Bill To"));
    values_.add(p, QStringLiteral("Customer Name"), QRect(6, 2, 200, 15));
    values_.add(p, QStringLiteral("Address 1"), QRect(6, 17, 200, 15));
    values_.add(p, QStringLiteral("Address 2"), QRect(6, 32, 200, 15));
    values_.add(p, QStringLiteral("City"), QRect(6, 47, 120, 15));
    values_.add(p, QStringLiteral("State"), QRect(128, 47, 22, 15));
    values_.add(p, QStringLiteral("Zip"), QRect(152, 47, 60, 15));
    const char* const left[3][2] = {
        {"Order Source:", "Order Source"}, {"PO Number:", "P.O. Number"}, {"Payment Terms:", "Terms"}};
    for (int i = 0; i < 3; ++i) {
        caption(p, QString::fromUtf8(left[i][0]), QRect(2, 66 + i * 16, 80, 15));
        values_.add(p, QString::fromUtf8(left[i][1]), QRect(86, 66 + i * 16, 130, 15));
    }
    const char* const right[5][2] = {{"Order Date:", "Date"},
                                     {"Ship Date:", "Target Ship"},
                                     {"Carrier:", "Carrier"},
                                     {"Status:", "Status"},
                                     {"Salesman:", "Salesman"}};
    for (int i = 0; i < 5; ++i) {
        caption(p, QString::fromUtf8(right[i][0]), QRect(218, 4 + i * 16, 66, 16));
        values_.add(p, QString::fromUtf8(right[i][1]), QRect(288, 4 + i * 16, 122, 16));
    }
}

void TfrmViewOrder::buildShipTo()
{
    QWidget* p = addHeaderPage(frame_, QStringLiteral("tabShipTo"), QStringLiteral("&Ship To"));
    values_.add(p, QStringLiteral("Ship Cust Name"), QRect(6, 2, 200, 15));
    values_.add(p, QStringLiteral("Ship Address 1"), QRect(6, 17, 200, 15));
    values_.add(p, QStringLiteral("Ship Address 2"), QRect(6, 32, 200, 15));
    values_.add(p, QStringLiteral("Ship City"), QRect(6, 47, 120, 15));
    values_.add(p, QStringLiteral("Ship State"), QRect(128, 47, 22, 15));
    values_.add(p, QStringLiteral("Ship Zip"), QRect(152, 47, 60, 15));
    values_.add(p, QStringLiteral("Ship Attention"), QRect(6, 62, 200, 15));
    const char* const right[3][2] = {
        {"Warehouse:", "W/H Code"}, {"Delivery Route:", "Del Route"}, {"TruckRun:", "Freight Rate"}};
    for (int i = 0; i < 3; ++i) {
        caption(p, QString::fromUtf8(right[i][0]), QRect(218, 4 + i * 16, 80, 16));
        values_.add(p, QString::fromUtf8(right[i][1]), QRect(302, 4 + i * 16, 108, 16));
    }
}

void TfrmViewOrder::buildTotals()
{
    caption(frame_.totals, QStringLiteral("Ready To Ship?"), QRect(2, 4, 96, 15));
    values_.add(frame_.totals, QStringLiteral("OC"), QRect(102, 4, 50, 15), Qt::AlignRight);
    addTotalsRow(frame_, values_, 1, QStringLiteral("Merch Total:"), "Merch Total");
    addTotalsRow(frame_, values_, 2, QStringLiteral("Taxable Sales:"), "Taxable Sales");
    addTaxRow(frame_, values_, 3);
    addTotalsRow(frame_, values_, 4, QString(), "M/C Amt", false, "M/C Desc");
    addTotalsRow(frame_, values_, 5, QStringLiteral("Ship/Handling:"), "Ship/Handling");
    addTotalsRow(frame_, values_, 6, QStringLiteral("Ppd Deposit:"), "Ppd Deposit");
    addTotalsRow(frame_, values_, 7, QStringLiteral("Total Due:"), "Total Due", true);
}

bool TfrmViewOrder::prepare(const QString& orderNum)
{
    ProgressText progress(session_, QStringLiteral("Downloading Order Detail..."));
    frame_.numberLabel->setText(u"Pending Order "_qs + orderNum);
    q_.open(session_.connection(), orderNum, session_.appNameUpper());
    values_.fill(q_.qrecObOrCtl, session_.locale);
    return q_.found();
}

void TfrmViewOrder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    frame_.pages->setCurrentIndex(0);
    frame_.grid->setFocus();
}

void ShowOrder(QWidget* parent, const ArSession& session, const QString& orderNum)
{
    TfrmViewOrder window(session, parent);
    if (!window.prepare(orderNum)) {
        showWarning(parent, PendingOrderNotOnFile(orderNum));
        return;
    }
    window.exec();
}

}  // namespace davu::ui
