/*
 * Shows one pending order read-only in a modal dialog over OrderQueries, built like the invoice
 * viewer but without a Signature page or PDF action. The constructor builds the frame, two header
 * pages, the totals and the lines grid. prepare loads one order number and reports whether its
 * header was found. ShowOrder runs construct, prepare, then warn or exec.
 */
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
    // One width per line column in order, 528 pixels in all.
    static const int widths[6] = {197, 57, 56, 54, 78, 86};
    makeGridColumns(frame_.grid, q_.qryObOrDet, lineColumns(widths), session_.locale);
}

TfrmViewOrder::~TfrmViewOrder()
{
    // Deleted here, before the members, so the grid is gone while q_ still exists; Qt's deletion
    // of children in ~QDialog would come after q_.
    delete frame_.grid;  // a display link of qryObOrDet, which goes first
}

void TfrmViewOrder::buildBillTo()
{
    QWidget* p = addHeaderPage(frame_, QStringLiteral("tabBillTo"), QStringLiteral("&Bill To"));
    addAddressBlock(values_, p, {"Customer Name", "Address 1", "Address 2", "City", "State", "Zip"});
    addCaptionedFields(values_, p,
                       {{"Order Source:", "Order Source"}, {"PO Number:", "P.O. Number"}, {"Payment Terms:", "Terms"}},
                       66, 2, 80, 86, 130, 15);
    // This column has five rows against four on the invoice's Bill To page.
    addCaptionedFields(values_, p,
                       {{"Order Date:", "Date"},
                        {"Ship Date:", "Target Ship"},
                        {"Carrier:", "Carrier"},
                        {"Status:", "Status"},
                        {"Salesman:", "Salesman"}},
                       4, 218, 66, 288, 122, 16);
}

void TfrmViewOrder::buildShipTo()
{
    QWidget* p = addHeaderPage(frame_, QStringLiteral("tabShipTo"), QStringLiteral("&Ship To"));
    addAddressBlock(values_, p,
                    {"Ship Cust Name", "Ship Address 1", "Ship Address 2", "Ship City", "Ship State", "Ship Zip"});
    values_.add(p, QStringLiteral("Ship Attention"), QRect(6, 62, 200, 15));
    // A third captioned group on this Ship To page; the invoice's Ship To has none.
    addCaptionedFields(values_, p,
                       {{"Warehouse:", "W/H Code"}, {"Delivery Route:", "Del Route"}, {"TruckRun:", "Freight Rate"}}, 4,
                       218, 80, 302, 108, 16);
}

void TfrmViewOrder::buildTotals()
{
    // Row 0 of the totals is this caption and the OC value, so the amount rows start at 1 and
    // Total Due falls to row 7, one lower than on the invoice.
    caption(frame_.totals, QStringLiteral("Ready To Ship?"), QRect(2, 4, 96, 15));
    values_.add(frame_.totals, QStringLiteral("OC"), QRect(102, 4, 50, 15), Qt::AlignRight);
    addTotalsRow(frame_, values_, 1, QStringLiteral("Merch Total:"), "Merch Total");
    addTotalsRow(frame_, values_, 2, QStringLiteral("Taxable Sales:"), "Taxable Sales");
    // Tax as a plain number, where the invoice uses two fixed decimals.
    addTaxRow(frame_, values_, 3, CellFormat::Number);
    addTotalsRow(frame_, values_, 4, QString(), "M/C Amt", false, "M/C Desc");
    addTotalsRow(frame_, values_, 5, QStringLiteral("Ship/Handling:"), "Ship/Handling");
    addTotalsRow(frame_, values_, 6, QStringLiteral("Ppd Deposit:"), "Ppd Deposit");
    addTotalsRow(frame_, values_, 7, QStringLiteral("Total Due:"), "Total Due", true);
}

bool TfrmViewOrder::prepare(const QString& orderNum)
{
    ProgressText progress(session_, QStringLiteral("Downloading Order Detail..."));
    frame_.numberLabel->setText(u"Pending Order "_qs + orderNum);
    // Unlike the invoice queries, no version number is passed.
    q_.open(session_.connection(), orderNum, session_.appNameUpper());
    // The labels are filled whether or not the header was found; the return value decides.
    values_.fill(q_.qrecObOrCtl, session_.locale);
    return q_.found();
}

void TfrmViewOrder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restores from the window system leave page and focus as the user left them.
    if (event->spontaneous())
        return;
    frame_.pages->setCurrentIndex(0);
    frame_.grid->setFocus();
}

void ShowOrder(QWidget* parent, const ArSession& session, const QString& orderNum)
{
    TfrmViewOrder window(session, parent);
    if (!window.prepare(orderNum)) {
        // The warning is parented to the caller's widget, since the order window is never shown.
        showWarning(parent, PendingOrderNotOnFile(orderNum));
        return;
    }
    window.exec();
}

}  // namespace davu::ui
