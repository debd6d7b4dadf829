/*
 * Sends invoices and statements to a customer. A send dialog picks fax or print, and each path
 * builds its own TrmAR, loads the data, sets the document's output and labels, and prints. How a
 * fax leaves depends on the system master's "Fax Ctrl" value. With the fax printer setting, fax
 * commands go into the footer labels and the page prints on the fax printer. With any other value
 * a PDF is written, and in relay mode that PDF is mailed to a relay mailbox and then deleted. The
 * hooks in DeliveryUi are optional function objects, and windowDeliveryUi supplies Qt dialogs and
 * a wait cursor for them.
 */
#include "ui/documents/delivery.h"

#include "core/text.h"
#include "data/tdmsy.h"
#include "messaging/faxrelay.h"
#include "messaging/mailservices.h"
#include "reports/trmar.h"
#include "ui/documents/senddialog.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>

namespace davu {

namespace {

QString text(const Table& record, QStringView field) { return recordField(record, field).toText(); }

// The hourglass for the life of a scope, restored on every path.
class Busy {
public:
    // Holds the hooks by reference, so the DeliveryUi must outlive the guard. A missing setBusy
    // makes the guard do nothing.
    explicit Busy(const DeliveryUi& ui) : ui_(ui)
    {
        if (ui_.setBusy)
            ui_.setBusy(true);
    }
    ~Busy()
    {
        if (ui_.setBusy)
            ui_.setBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    const DeliveryUi& ui_;
};

// The cover-page option is passed as a plain int in the request.
faxrelay::FaxRequest requestOf(const TOvSendInfo& i)
{
    return {i.FaxNumber, i.FaxToName, i.FaxFromName, i.Comments, i.ConfirmFax, i.SendCoverPage, int(i.CoverPageOption)};
}

struct Document {
    // A reference to a member of the TrmAR being printed, so a Document must not outlive that
    // module.
    TppReport& report;
    reports::FaxLabels labels;
    faxrelay::Document kind;
    QString key;  // invoice number or customer account
};

// The fax part shared by invoices and statements, after the data are loaded.
void faxDocument(TdmSY& sy, TrmAR& rm, const Document& d, const TOvSendInfo& info, const QString& pdf)
{
    // Any value other than the fax printer writes a PDF without dialogs. The four fax labels are
    // cleared first, so printer commands left from an earlier print do not appear on the page.
    const QString faxCtrl = text(sy.qrecSyMaster, u"Fax Ctrl");
    TppReport& r = d.report;
    if (faxCtrl != QStringView(faxrelay::kFaxPrinter)) {
        for (const QString& label : {d.labels.number, d.labels.ref, d.labels.senderName, d.labels.addressee})
            r.variables[label].clear();
        r.device = TppReport::Device::PDFFile;
        r.textFileName = pdf;
        r.showPrintDialog = false;
        r.showCancelDialog = false;
    } else {
        const faxrelay::FaxCommands c = faxrelay::printerCommands(requestOf(info), d.kind, d.key);
        r.variables[d.labels.number] = c.number;
        r.variables[d.labels.ref] = c.ref;
        r.variables[d.labels.senderName] = c.senderName;
        r.variables[d.labels.addressee] = c.addressee;
        r.device = TppReport::Device::Printer;
        r.printerName = text(sy.qrecSyMaster, u"Fax_Printer_Name");
        r.showPrintDialog = false;
    }
    // The result of print is not checked here; with the dialog off it can only end in true or an
    // exception.
    rm.print(r);
    // Only relay mode mails the file; the mail goes from the current user's address, and the PDF
    // is removed after sending.
    if (faxCtrl == QStringView(faxrelay::kRelay)) {
        const QString mailbox =
            faxrelay::relayMailbox(text(sy.qrecSyMaster, u"FaxAddress"), text(sy.qrecSyMaster, u"Domain_Name"));
        const QString from = sy.OvGetEmailAddress(sy.OvGetUserName());
        OvZSendMailMsgWithAtts(sy, info.Subject, from, mailbox, faxrelay::relayBody(requestOf(info)), {pdf});
        QFile::remove(pdf);
    }
}

// Always the default printer; the dialog flag decides whether the user may pick another one.
void printDocument(TrmAR& rm, TppReport& r, bool showPrintDialog)
{
    r.device = TppReport::Device::Printer;
    r.printerName = u"Default"_qs;
    r.showPrintDialog = showPrintDialog;
    r.showCancelDialog = true;
    rm.print(r);
}

// Runs the send dialog and the chosen way of sending; the logo is fetched once.
void deliver(TdmSY& sy, const DeliveryUi& ui, const QString& title, TOvSendInfo info,
             const std::function<void(const TOvSendInfo&)>& fax, const std::function<void()>& print)
{
    // No send dialog, or a cancelled one, ends here. info is a copy, so the dialog's edits stay
    // local to this delivery.
    if (!ui.sendDialog || !ui.sendDialog(title, info))
        return;
    // The logo is fetched before either path runs, so the TrmAR created later finds it in the
    // folder.
    EnsureInvoiceLogo(sy);
    if (info.SendOption == TOvSendInfo::Fax)
        fax(info);
    else if (info.SendOption == TOvSendInfo::Print)
        print();
}

}  // namespace

// The hooks keep the parent pointer and a reference to sy, so both must outlive the returned
// DeliveryUi. The busy hook pushes and pops the override cursor, and Busy pairs those calls.
DeliveryUi windowDeliveryUi(QWidget* parent, TdmSY& sy)
{
    DeliveryUi ui;
    ui.sendDialog = [parent, &sy](const QString& title, TOvSendInfo& info) {
        return ui::ExecuteSendDialog(parent, sy, title, false, true, true, info);
    };
    ui.printDialog = [parent](QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    ui.setBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return ui;
}

TOvSendInfo faxSendInfo(TdmSY& sy, const QString& subject)
{
    const Table& c = sy.qrecCustomer;
    TOvSendInfo info;
    // The invoice-specific fax number and contact win. Each falls back to the customer's general
    // "FAX" or "Contact" only when it is empty.
    const QString invoiceFax = text(c, u"Invoice_Fax_Number");
    const QString invoiceContact = text(c, u"Invoice_Fax_Contact");
    info.SendOption = TOvSendInfo::Fax;
    info.Subject = subject;
    info.MailFromAddress = sy.OvGetEmailAddress(sy.OvGetUserName());
    info.FaxNumber = invoiceFax.isEmpty() ? text(c, u"FAX") : invoiceFax;
    info.FaxToName = invoiceContact.isEmpty() ? text(c, u"Contact") : invoiceContact;
    info.FaxFromName = text(sy.qrecSyUsers, u"Full Name");
    info.SendCoverPage = true;
    info.CoverPageOption = 0;
    info.ConfirmFax = true;
    return info;
}

void DeliverInvoice(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct, const QString& invcNum)
{
    // Nothing happens for an unknown customer; faxSendInfo needs the customer record loaded first.
    if (!sy.OvGetCustInfo(custAcct))
        return;
    // The lambdas capture by reference, which holds because deliver calls them before returning.
    deliver(
        sy, ui, u"Invoice"_qs, faxSendInfo(sy, u"Invoice "_qs + invcNum),
        [&](const TOvSendInfo& info) { FaxOrMailInvoice(sy, ui, invcNum, info); },
        [&] { PrintInvoice(sy, ui, invcNum); });
}

void DeliverStatement(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct)
{
    if (!sy.OvGetCustInfo(custAcct))
        return;
    // The statement prints the current statement comments.
    sy.qrecArOpts.close();
    sy.qrecArOpts.open();
    deliver(
        sy, ui, u"Statement"_qs, faxSendInfo(sy, u"Customer Statement"_qs),
        [&](const TOvSendInfo& info) { FaxOrMailStatement(sy, ui, custAcct, info); },
        [&] { PrintStatement(sy, ui, custAcct, true); });
}

void PrintInvoice(TdmSY& sy, const DeliveryUi& ui, const QString& invcNum)
{
    TrmAR rm(sy);
    rm.setPrintDialog(ui.printDialog);
    // A missing invoice header prints nothing and reports nothing.
    if (rm.ARGetInvoiceInfo(invcNum))
        printDocument(rm, rm.rbInvoice, true);
}

void PrintStatement(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct, bool showPrintDialog)
{
    TrmAR rm(sy);
    rm.setPrintDialog(ui.printDialog);
    // The statement prints even when the customer has no open invoices; it then has a header and
    // footer but no lines.
    rm.ARGetCustOpenInvoices(custAcct);
    printDocument(rm, rm.rbStatement, showPrintDialog);
}

void FaxOrMailInvoice(TdmSY& sy, const DeliveryUi& ui, const QString& invcNum, const TOvSendInfo& info)
{
    // The wait cursor is set before the queries run, so it covers both the download and the
    // printing.
    Busy busy(ui);
    // The PDF takes a relative name built from the invoice number, so it is written relative to
    // the working directory.
    const QString pdf = invcNum + u".pdf"_qs;
    TrmAR rm(sy);
    if (!rm.ARGetInvoiceInfo(invcNum))
        return;
    faxDocument(sy, rm, {rm.rbInvoice, reports::invoiceFaxLabels(), faxrelay::Document::Invoice, invcNum}, info, pdf);
}

void FaxOrMailStatement(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct, const TOvSendInfo& info)
{
    Busy busy(ui);
    const QString pdf = MakeTempFileName(QString(), u"AR"_qs, u"pdf"_qs);
    TrmAR rm(sy);
    rm.ARGetCustOpenInvoices(custAcct);
    faxDocument(sy, rm, {rm.rbStatement, reports::statementFaxLabels(), faxrelay::Document::Statement, custAcct}, info,
                pdf);
}

}  // namespace davu
