// TfrmViewInvoice: one invoice of the history in full, read-only: bill-to and
// ship-to pages, the delivery signature page, the totals panel and the lines
// that print on the invoice. Modal, made for one ShowInvoice call and
// destroyed when it closes.
#pragma once

#include "corp/arqueries.h"
#include "ui/receivables/arsession.h"
#include "ui/receivables/docframe.h"

#include <QDialog>
#include <QImage>

class QLabel;

namespace davu::ui {

class TfrmViewInvoice : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewInvoice(const ArSession& session, QWidget* parent = nullptr);
    ~TfrmViewInvoice() override;

    // Steps 2 to 8 of ShowInvoice; true when the invoice's header was found.
    // Query errors rise to the caller.
    bool prepare(const QString& invoice);

    InvoiceQueries& queries() { return q_; }
    const DocumentFrame& frame() const { return frame_; }
    QWidget* signaturePage() const { return tabSignature_; }
    // True while the Signature page is one of the pages.
    bool signaturePageShown() const;
    QLabel* lblSignStatus = nullptr;
    QLabel* lblSignName = nullptr;
    QLabel* lblSignDateTime = nullptr;
    QLabel* imageSign = nullptr;
    // The 144 x 126 picture last drawn (null when none was).
    const QImage& signImage() const { return signImage_; }

    // Fills the Signature page from the signature record.
    void DisplaySignatureInfo();
    // Draws the picture into imageSign, stretched to 193 x 113.
    void DisplaySignImage(const QByteArray& blob, int count);

protected:
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    void buildBillTo();
    void buildShipTo();
    void buildSignature();
    void buildTotals();

    ArSession session_;
    InvoiceQueries q_;
    DocumentFrame frame_;
    RecordLabels values_;
    QWidget* tabSignature_ = nullptr;
    QString invoice_;
    QImage signImage_;
};

// Shows the invoice modally, or warns "Invoice <number> is not on file!".
void ShowInvoice(QWidget* parent, const ArSession& session, const QString& invoice);

}  // namespace davu::ui
