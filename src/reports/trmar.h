// TrmAR: the report module ("A/R Reports Module"). One instance per printed
// document: it owns the queries for one invoice and for a customer's open
// invoices, the two document templates with their labels, pictures and print
// settings, and prints a document onto a printer or into a PDF file. The option
// records and the customer record that the documents read belong to the system
// data module (data/tdmsy.h) and must be loaded by the caller.
//
// Not for choosing what to send or to whom: the delivery routines
// (ui/documents/delivery.h) create an instance, load it, set the device and
// print. UI thread only; the queries block until their rows have arrived.
#pragma once

#include "dataset/remotequery.h"
#include "reports/heading.h"
#include "reports/renderer.h"
#include "reports/templates.h"

#include <QDate>
#include <QImage>
#include <functional>

class QPrinter;

namespace davu {

class TdmSY;

// One document of the module: its template, the labels and pictures filled
// before printing, the elements hidden by the first pass, and the output.
struct TppReport {
    enum class Device { Printer, PDFFile };

    const reports::Template* layout = nullptr;
    QHash<QString, QString> variables;
    QHash<QString, QImage> pictures;
    QSet<QString> hidden;

    Device device = Device::Printer;
    QString printerName = u"Default"_qs;  // "Default": the system's default printer
    QString textFileName;                 // the output file of the PDF device
    bool showPrintDialog = true;
    bool showCancelDialog = true;
};

class TrmAR {
public:
    explicit TrmAR(TdmSY& sy);
    ~TrmAR();
    TrmAR(const TrmAR&) = delete;
    TrmAR& operator=(const TrmAR&) = delete;

    RemoteQuery qrecObInHst;  // the invoice header; parameter InvcNum
    RemoteQuery qryObLnHst;   // its printable lines, in the server's order
    RemoteQuery qryArInCtl;   // a customer's open invoices; parameter CustAcct

    TppReport rbInvoice;
    TppReport rbStatement;

    // Loads the invoice header and its printable lines; true when the header exists.
    bool ARGetInvoiceInfo(const QString& invcNum);
    // Loads the customer's open invoices, earliest due date first; equal dates
    // keep the server's order.
    void ARGetCustOpenInvoices(const QString& custAcct);
    // Fills a document's company heading labels (warehouse or company address).
    void rbSetCompanyNameHeading(TppReport& report, const reports::HeadingLabels& labels);

    // First-pass handlers: logo, heading, city line, print date.
    void rbInvoiceStartFirstPass();
    void rbStatementStartFirstPass();

    // Prints a document with its settings: runs its first-pass handler, then
    // both passes onto the printer or into the PDF file. False when the user
    // cancelled the print dialog. Throws davu::Error when the output cannot be
    // written or the named printer is not installed.
    bool print(TppReport& report);

    // Where the logo file is looked for; the working directory by default.
    void setFolder(const QString& folder);
    // The statement's print date; invalid (the default) means today.
    void setPrintDate(QDate date);
    // Shows the print dialog; returns false when the user cancels. Without one
    // (headless), printing goes to the chosen printer as if confirmed.
    void setPrintDialog(std::function<bool(QPrinter&)> dialog);

    // The logo file in the folder, whatever the letter case of its name; empty when there is none.
    QString logoFile() const;

    // What a document prints, read from the module's queries and the system data
    // module's records (valid while they stay loaded).
    reports::ReportContent content(const TppReport& report);

private:
    QImage loadLogo() const;

    TdmSY& sy_;
    QString folder_;
    QDate printDate_;
    std::function<bool(QPrinter&)> printDialog_;
};

// A field of an open record by name; a record that is not open, has no row or
// lacks the field reads as null (empty text).
Value recordField(const Table& record, QStringView field);

}  // namespace davu
