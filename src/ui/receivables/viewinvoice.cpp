/*
 * Shows one invoice read-only in a modal dialog over InvoiceQueries. The constructor builds the
 * document frame, the Bill To, Ship To and Signature pages, the totals and the lines grid. prepare
 * loads one invoice number and reports whether its header was found. The first non-spontaneous
 * show decides whether the Signature page stays and fills it. ShowInvoice runs construct, prepare,
 * then warn or exec. A signature travels from blob through davu::DisplaySignImage to a bitmap,
 * then to the QImage in signImage_, then to a pixmap stretched over imageSign.
 */
#include "ui/receivables/viewinvoice.h"

#include "corp/arrules.h"
#include "corp/signature.h"
#include "ui/kit/datagrid.h"
#include "ui/kit/messages.h"
#include "ui/receivables/signatureimage.h"

#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QShowEvent>
#include <QTabWidget>

namespace davu::ui {

namespace {
// The 144 x 126 bitmap is stretched into 193 x 113, about 1.34 times wide and 0.90 times high.
constexpr int kSignViewWidth = 193;
constexpr int kSignViewHeight = 113;
}  // namespace

TfrmViewInvoice::TfrmViewInvoice(const ArSession& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("frmViewInvoice"));
    setWindowTitle(QStringLiteral("View Invoice"));
    frame_ = buildDocumentFrame(this, QStringLiteral("lblInvoiceNumber"));
    buildBillTo();
    buildShipTo();
    buildSignature();
    buildTotals();
    // One width per line column in order, 530 pixels in all.
    static const int widths[6] = {200, 58, 57, 53, 77, 85};
    makeGridColumns(frame_.grid, q_.qryObLnHst, lineColumns(widths), session_.locale);
    // The menu item exists only when the session supplies a PDF saver. actions().value(0) is null
    // on an empty menu, and insertAction with a null "before" appends.
    if (session_.documents.saveInvoicePdf) {
        auto* pdf = new QAction(QStringLiteral("Save as PDF..."), this);
        pdf->setObjectName(QStringLiteral("mnuSaveAsPdf"));
        frame_.fileMenu->insertAction(frame_.fileMenu->actions().value(0), pdf);
        // The saver gets invoice_, the number set by the last prepare; its Error is shown instead
        // of leaving the slot.
        connect(pdf, &QAction::triggered, this, [this] {
            try {
                session_.documents.saveInvoicePdf(this, invoice_);
            } catch (const Error& e) {
                showError(this, e.text());
            }
        });
    }
}

TfrmViewInvoice::~TfrmViewInvoice()
{
    // The body runs before the members are destroyed, so the grid goes while q_ still exists; Qt's
    // deletion of children would only come in ~QDialog, after q_ is gone.
    delete frame_.grid;  // a display link of qryObLnHst, which goes first
}

void TfrmViewInvoice::buildBillTo()
{
    QWidget* p = addHeaderPage(frame_, QStringLiteral("tabBillTo"), QStringLiteral("&Bill To"));
    addAddressBlock(values_, p, {"Customer Name", "Address 1", "Address 2", "City", "State", "Zip"});
    addCaptionedFields(values_, p,
                       {{"PO Number:", "P.O. Number"}, {"Order Source:", "Order Source"}, {"Payment Terms:", "Terms"}},
                       66, 2, 80, 86, 130, 15);
    addCaptionedFields(values_, p,
                       {{"Invoice Date:", "Invoice Date"},
                        {"Order Date:", "Order Date"},
                        {"CustAcct:", "Cust Acct"},
                        {"Salesman:", "Salesman"}},
                       4, 218, 70, 292, 118, 16);
}

void TfrmViewInvoice::buildShipTo()
{
    QWidget* p = addHeaderPage(frame_, QStringLiteral("tabShipTo"), QStringLiteral("&Ship To"));
    addAddressBlock(values_, p,
                    {"Ship Cust Name", "Ship Address 1", "Ship Address 2", "Ship City", "Ship state", "Ship Zip"});
    values_.add(p, QStringLiteral("Ship Attention"), QRect(6, 62, 200, 15));
}

void TfrmViewInvoice::buildSignature()
{
    tabSignature_ = addHeaderPage(frame_, QStringLiteral("tabSignature"), QStringLiteral("Signatur&e"));
    // Starts with the no-signature text; only a Shown verdict in DisplaySignatureInfo replaces it.
    lblSignStatus = caption(tabSignature_, QString::fromUtf16(kNoSignatureText), QRect(6, 6, 206, 32), Qt::AlignLeft);
    lblSignStatus->setObjectName(QStringLiteral("lblSignStatus"));
    lblSignStatus->setWordWrap(true);
    lblSignName = caption(tabSignature_, QString(), QRect(6, 42, 206, 16), Qt::AlignLeft, true);
    lblSignName->setObjectName(QStringLiteral("lblSignName"));
    lblSignDateTime = caption(tabSignature_, QString(), QRect(6, 60, 206, 16), Qt::AlignLeft, true);
    lblSignDateTime->setObjectName(QStringLiteral("lblSignDateTime"));
    imageSign = new QLabel(tabSignature_);
    imageSign->setObjectName(QStringLiteral("imageSign"));
    imageSign->setGeometry(216, 4, kSignViewWidth, kSignViewHeight);
    imageSign->setScaledContents(true);  // stretched to fill, proportions not kept
}

void TfrmViewInvoice::buildTotals()
{
    addTotalsRow(frame_, values_, 0, QStringLiteral("Merch Total:"), "Merch Total");
    addTotalsRow(frame_, values_, 1, QStringLiteral("Taxable Sales:"), "Taxable Sales");
    // Tax with two fixed decimals; the pending order uses CellFormat::Number instead.
    addTaxRow(frame_, values_, 2, CellFormat::Fixed2);
    addTotalsRow(frame_, values_, 3, QString(), "M/C Amt", false, "M/C Desc");
    addTotalsRow(frame_, values_, 4, QStringLiteral("Ship/Handling:"), "Ship/Handling");
    addTotalsRow(frame_, values_, 5, QStringLiteral("Ppd Deposit:"), "Ppd Deposit");
    addTotalsRow(frame_, values_, 6, QStringLiteral("Total Due:"), "Total Due", true);
}

bool TfrmViewInvoice::prepare(const QString& invoice)
{
    ProgressText progress(session_, QStringLiteral("Downloading Invoice Detail..."));
    // Stored before the query opens, so the PDF action names this invoice even if the query then
    // throws.
    invoice_ = invoice;
    frame_.numberLabel->setText(u"Invoice "_qs + invoice);
    q_.open(session_.connection(), invoice, session_.appNameUpper(), session_.master(u"Version Number"));
    // The labels are filled from qrecObInhst whether or not the header was found; only the return
    // value decides.
    values_.fill(q_.qrecObInhst, session_.locale);
    // False makes ShowInvoice warn and never show the window.
    return q_.found();
}

bool TfrmViewInvoice::signaturePageShown() const
{
    return frame_.pages->isTabVisible(frame_.pages->indexOf(tabSignature_));
}

void TfrmViewInvoice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window;
    // returning keeps a restore from re-reading the signature and resetting the page and focus.
    if (event->spontaneous())
        return;
    // Hidden rather than removed, so signaturePageShown turns false while the page still exists.
    if (ShowsSignaturePage(session_.master(u"Version Number"), session_.master(u"Custom Code")))
        DisplaySignatureInfo();
    else
        frame_.pages->setTabVisible(frame_.pages->indexOf(tabSignature_), false);
    // Always opens on the first page with the lines grid focused.
    frame_.pages->setCurrentIndex(0);
    frame_.grid->setFocus();
}

void TfrmViewInvoice::DisplaySignatureInfo()
{
    const InvoiceSignature s =
        ReadInvoiceSignature(q_, session_.master(u"Version Number"), session_.master(u"Custom Code"));
    // Any other verdict returns here.
    if (s.verdict != InvoiceSignature::Verdict::Shown)
        return;  // the page keeps its first text and two empty labels
    lblSignStatus->setText(QString::fromUtf16(kSignatureReceivedBy));
    lblSignName->setText(s.name);
    // Date and time are formatted together using the session's locale.
    lblSignDateTime->setText(SignDateTimeText(s.date, s.time, session_.locale));
    DisplaySignImage(s.blob, s.points);
}

void TfrmViewInvoice::DisplaySignImage(const QByteArray& blob, int count)
{
    // Qualified so that it calls the free function rather than this member of the same name.
    const std::optional<SignatureBitmap> bitmap = davu::DisplaySignImage(blob, count);
    if (!bitmap)
        return;  // an empty blob: the picture stays empty
    // Kept in signImage_ so signImage() can return the exact picture drawn; the label only gets a
    // pixmap converted from it.
    signImage_ = signatureImage(*bitmap);
    imageSign->setPixmap(QPixmap::fromImage(signImage_));
}

void ShowInvoice(QWidget* parent, const ArSession& session, const QString& invoice)
{
    TfrmViewInvoice window(session, parent);
    if (!window.prepare(invoice)) {
        // The warning is parented to the caller's widget, since the invoice window is never shown.
        showWarning(parent, InvoiceNotOnFile(invoice));
        return;
    }
    window.exec();
}

}  // namespace davu::ui
