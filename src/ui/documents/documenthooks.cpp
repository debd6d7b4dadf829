/*
 * Builds the receivables windows' document hooks, all bound to one TdmSY. The two deliver hooks
 * pass the call to the delivery routines, with a window-backed DeliveryUi made for the calling
 * window on each call. The two save hooks first ask for a PDF file name and stop if the user
 * cancels. They then write the document under a busy cursor, and beep and warn when SaveInvoicePdf
 * or SaveStatementPdf reports failure.
 */
#include "ui/documents/documenthooks.h"

#include "reports/pdfdocuments.h"
#include "ui/documents/delivery.h"
#include "ui/kit/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QApplication>
#include <QMessageBox>

namespace davu::ui {

namespace {

// Asks for the file; empty when the user cancelled.
QString askFile(QWidget* parent, const QString& caption, const QString& suggested)
{
    // The dialog opens on the suggested name in the current working directory. A chosen name
    // without a ".pdf" ending gets one, so "Inv 7" becomes "Inv 7.pdf", while "A.PDF" stays as it
    // is.
    QString file =
        QFileDialog::getSaveFileName(parent, caption, QDir::current().filePath(suggested), u"PDF files (*.pdf)"_qs);
    if (!file.isEmpty() && !file.endsWith(u".pdf", Qt::CaseInsensitive))
        file += u".pdf"_qs;
    return file;
}

void notOnFile(QWidget* parent, const QString& text)
{
    QApplication::beep();
    QMessageBox::warning(parent, QApplication::applicationName(), text);
}

}  // namespace

QString suggestedInvoicePdf(const QString& invoice) { return u"Invoice "_qs + invoice + u".pdf"_qs; }
QString suggestedStatementPdf(const QString& custAcct) { return u"Statement "_qs + custAcct + u".pdf"_qs; }

ArDocumentHooks documentHooks(TdmSY& sy)
{
    ArDocumentHooks h;
    // Every lambda captures sy by reference, so calling a hook after sy is destroyed reads a
    // dangling reference.
    h.deliverInvoice = [&sy](QWidget* parent, const QString& custAcct, const QString& invoice) {
        DeliverInvoice(sy, windowDeliveryUi(parent, sy), custAcct, invoice);
    };
    h.deliverStatement = [&sy](QWidget* parent, const QString& custAcct) {
        DeliverStatement(sy, windowDeliveryUi(parent, sy), custAcct);
    };
    h.saveInvoicePdf = [&sy](QWidget* parent, const QString& invoice) {
        const QString file = askFile(parent, u"Save as PDF"_qs, suggestedInvoicePdf(invoice));
        if (file.isEmpty())
            return;
        // The busy cursor is kept only while the PDF is written; it is restored when the lambda
        // returns, before or after the warning.
        BusyCursor busy;
        if (!SaveInvoicePdf(sy, invoice, file))
            notOnFile(parent, u"Invoice "_qs + invoice + u" is not on file!"_qs);
    };
    h.saveStatementPdf = [&sy](QWidget* parent, const QString& custAcct) {
        const QString file = askFile(parent, u"Statement as PDF"_qs, suggestedStatementPdf(custAcct));
        if (file.isEmpty())
            return;
        BusyCursor busy;
        if (!SaveStatementPdf(sy, custAcct, file))
            notOnFile(parent, u"Customer "_qs + custAcct + u" is not on file!"_qs);
    };
    return h;
}

}  // namespace davu::ui
