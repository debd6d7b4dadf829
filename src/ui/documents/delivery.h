// Invoice and statement delivery: sends one open invoice, or the statement of one
// location, to the customer by fax (through the fax relay as mail with the PDF
// attached, or on the fax printer with its commands) or prints it. The location
// account window calls DeliverInvoice and DeliverStatement from its document
// buttons; "Save as PDF..." and "Statement as PDF..." use SaveInvoicePdf and
// SaveStatementPdf (reports/pdfdocuments.h) instead.
//
// The routines keep no state. Errors of queries, the report module and the mail
// exchange are not caught: they reach the caller's error display, after the
// report module has been destroyed and the cursor restored. A PDF written before
// such an error stays in the working directory. UI thread only.
#pragma once

#include "messaging/sendinfo.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace davu {

class TdmSY;

// What the routines ask of the user. The window fills it with the real send
// dialog, print dialog and hourglass (windowDeliveryUi); tests answer for the user.
struct DeliveryUi {
    // The send dialog with its title (e-mail not allowed, fax and print allowed);
    // false when cancelled.
    std::function<bool(const QString& title, TOvSendInfo& info)> sendDialog;
    // The print dialog; false when cancelled. Without one, printing goes ahead.
    std::function<bool(QPrinter& printer)> printDialog;
    // The hourglass on or off.
    std::function<void(bool busy)> setBusy;
};

DeliveryUi windowDeliveryUi(QWidget* parent, TdmSY& sy);

// The send record's defaults for faxing a document to the customer loaded in
// `sy.qrecCustomer`: its invoice fax number and contact, else its FAX and Contact.
TOvSendInfo faxSendInfo(TdmSY& sy, const QString& subject);

void DeliverInvoice(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct, const QString& invcNum);
void DeliverStatement(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct);

// Prints on the default printer after the print dialog.
void PrintInvoice(TdmSY& sy, const DeliveryUi& ui, const QString& invcNum);
void PrintStatement(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct, bool showPrintDialog);

// By "Fax Ctrl": "RELAY" renders the PDF, relays it and deletes it; "FAXWAR"
// prints on the fax printer with the fax commands on every page; any other value
// leaves the rendered PDF in the working directory.
void FaxOrMailInvoice(TdmSY& sy, const DeliveryUi& ui, const QString& invcNum, const TOvSendInfo& info);
void FaxOrMailStatement(TdmSY& sy, const DeliveryUi& ui, const QString& custAcct, const TOvSendInfo& info);

}  // namespace davu
