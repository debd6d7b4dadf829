/*
 * Implements the report module: the constructor gives the three queries their SQL and their
 * declared field lists, and points each document at its static template. A caller first loads data
 * with ARGetInvoiceInfo or ARGetCustOpenInvoices and then calls print. print runs the document's
 * first-pass handler to fill labels, pictures and hidden elements. It then wraps the loaded
 * records in a ReportContent and hands that to the renderer, for either a PDF writer or a printer.
 * The content's functions hold references to the module's queries and to the system data module's
 * records, so it is only usable while both stay alive and loaded.
 */
#include "reports/trmar.h"

#include "core/errors.h"
#include "data/tdmsy.h"
#include "data/windowport.h"
#include "reports/format.h"

#include <QDir>
#include <QImageReader>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace davu {

namespace {

// Splits at the last colon, so "Invoice #:s8" gives the name "Invoice #", a String of length 8,
// and "Tax?:s1" gives a String of length 1. Any type letter other than s, d, c or i falls to
// Float, which is how ":f" is read.
FieldDef fieldOf(const QString& spec)
{
    // "Name:s8" string of 8, ":d" date, ":c" currency, ":i" small integer, ":f" float.
    const int colon = spec.lastIndexOf(u':');
    const QString name = spec.left(colon);
    const QString t = spec.mid(colon + 1);
    switch (t.at(0).unicode()) {
    case u's': return {name, FieldType::String, t.mid(1).toInt()};
    case u'd': return {name, FieldType::Date, 0};
    case u'c': return {name, FieldType::Currency, 0};
    case u'i': return {name, FieldType::SmallInt, 0};
    default: return {name, FieldType::Float, 0};
    }
}

// Empty parts are skipped, so a stray "|" adds no field. The order of the specs is kept, which
// matters because the header query selects every column by position.
std::vector<FieldDef> fieldsOf(const char16_t* specs)
{
    std::vector<FieldDef> out;
    for (const QString& s : QString::fromUtf16(specs).split(u'|', Qt::SkipEmptyParts))
        out.push_back(fieldOf(s));
    return out;
}

// The invoice history header as the system declares it (SELECT * by position).
const char16_t kObInHstFields[] =
    u"Invoice #:s8|Order Date:d|Date Shipped:d|Invoice Date:d|Pmt Due Date:d|Terms:s20|Tax?:s1|"
    u"P.O. Number:s20|M/C Desc:s14|M/C Amt:c|W/H Code:s8|Order Source:s10|# Order Lines:i|"
    u"# Invc Lines:i|Merch Total:c|Taxable Sales:c|Non-Taxable Sales:c|Sales Tax:c|Ship/Handling:c|"
    u"Ppd Deposit:c|Total Due:c|Salesman:s8|Salesman 2:s8|Comm?:s1|Com Sales:c|Com Costs:c|"
    u"Tot Sales:c|Ave Costs:c|Pub Costs:c|Com Profit:c|Ave Profit:c|Pub Profit:c|Com Margin:f|"
    u"Ave Margin:f|Pub Margin:f|Total Ship Wgt:f|Tax Area:s6|Sales Tax Rate:f|Freight Rate:f|"
    u"Control:s1|Post_Pass:s1|Posted?:s1|Post_Period:i|Trx_Type:s2|Trx_Source:s2|BO_To_Order:s8|"
    u"Is_BackOrder?:s1|BO_From_Order:s8|BO_From_Invc:s8|CM_Apply_Invc:s8|Order #:s8|Cust Acct:s8|"
    u"Customer Name:s30|Address 1:s30|Address 2:s30|City:s19|State:s2|Zip:s10|Contact:s30|"
    u"Telephone:s30|Group:s6|Carrier:s20|FOB:s20|Ppd_Col:s1|Resale Tax Number:s20|Cust Disc Rate:f|"
    u"Del Route:s4|Pric_On_Pick_Flag:s1|Ship-To Code:s6|Ship Cust Name:s30|Ship Address 1:s30|"
    u"Ship Address 2:s30|Ship City:s19|Ship State:s2|Ship Zip:s10|Ship Attention:s30|FAX:s30|"
    u"PO Required?:s1|Pmt Group:s8|Key Cust?:s1|Cust Class:s1|Comm Gross:c|Adj_Desc 1:s14|"
    u"Adj_Amt 1:c|Adj_Desc 2:s14|Adj_Amt 2:c|Comm Base:c|Sman_1 Com_Rate:f|Sman_1 Com_Amt:c|"
    u"Sman_1 Pct_Share:f|Sman_2 Com_Rate:f|Sman_2 Com_Amt:c|Sman_2 Pct_Share:f|SMgr_Ctl_Flag:s1|"
    u"SMgr Code:s8|SMgr Com_Rate:f|SMgr Com_Amt:c";

// The same twelve columns, in the same order, as the explicit SELECT list of the line query in the
// constructor.
const char16_t kObLnHstFields[] =
    u"Invoice #:s8|Line #:i|Line Type:s1|Prod Code:s8|Size Code:s5|Description:s30|## Ordered:f|"
    u"## Shipped:f|## B/O:f|Price:f|Amount:c|Tax?:s1";

// The names here are the ones the statement's line band asks for, such as "Invoice #", "Pmt Due
// Date", "Invc Amt" and "Amt Due".
const char16_t kArInCtlFields[] =
    u"Cust Acct:s8|Invoice #:s8|Invoice Date:d|Pmt Due Date:d|Terms:s20|P.O. Number:s20|Type:s2|"
    u"Order #:s8|Invc Amt:c|Amt Due:c|Age:s1|Status:s10";

// A null value reads as empty text, so a missing field and an empty field compare the same.
QString text(const Table& record, QStringView field) { return recordField(record, field).toText(); }

}  // namespace

// Closed and exhausted records are checked before the index lookup, and an unknown field name
// (index below zero) also yields a null Value rather than an error.
Value recordField(const Table& record, QStringView field)
{
    if (!record.isOpen() || record.eof())
        return {};
    const int i = record.fieldIndex(field);
    return i < 0 ? Value() : record.value(i);
}

// The folder is taken from the working directory once, at construction; a later change of the
// working directory does not move it.
TrmAR::TrmAR(TdmSY& sy)
    : qrecObInHst(u"qrecObInHst"_qs),
      qryObLnHst(u"qryObLnHst"_qs),
      qryArInCtl(u"qryArInCtl"_qs),
      sy_(sy),
      folder_(QDir::currentPath())
{
    // Only :InvcNum filters the header. The line query also requires "Invc_Prnt_Line?" to be 'Y',
    // so lines not marked for printing never reach the renderer.
    qrecObInHst.setSql({u"SELECT *"_qs, u"FROM OB_INHST T"_qs, u"WHERE T.\"Invoice #\" = :InvcNum"_qs});
    qrecObInHst.setDeclaredFields(fieldsOf(kObInHstFields));
    qryObLnHst.setSql({u"SELECT T.\"Invoice #\", T.\"Line #\", T.\"Line Type\","_qs,
                       u"T.\"Prod Code\", T.\"Size Code\", T.\"Description\","_qs,
                       u"T.\"## Ordered\", T.\"## Shipped\", T.\"## B/O\","_qs,
                       u"T.\"Price\", T.\"Amount\", T.\"Tax?\""_qs, u"FROM OB_LNHST T"_qs,
                       u"WHERE T.\"Invoice #\" = :InvcNum and T.\"Invc_Prnt_Line?\" = 'Y'"_qs});
    qryObLnHst.setDeclaredFields(fieldsOf(kObLnHstFields));
    qryArInCtl.setSql({u"SELECT *"_qs, u"FROM AR_INCTL T"_qs, u"WHERE T.\"Cust Acct\" = :CustAcct"_qs});
    qryArInCtl.setDeclaredFields(fieldsOf(kArInCtlFields));

    // Both templates are function-local statics, so these pointers stay valid for the whole run.
    rbInvoice.layout = &reports::invoiceTemplate();
    rbStatement.layout = &reports::statementTemplate();
}

TrmAR::~TrmAR() = default;

void TrmAR::setFolder(const QString& folder) { folder_ = folder; }
void TrmAR::setPrintDate(QDate date) { printDate_ = date; }
void TrmAR::setPrintDialog(std::function<bool(QPrinter&)> dialog) { printDialog_ = std::move(dialog); }

// Each query is closed before its connection and parameter are set, so a module can be reloaded
// for another invoice. The lines are loaded even when the header is missing, and an invoice with
// no printable lines still returns true.
bool TrmAR::ARGetInvoiceInfo(const QString& invcNum)
{
    qrecObInHst.close();
    qrecObInHst.setConnection(sy_.connection());
    qrecObInHst.setParam(u"InvcNum", invcNum);
    qrecObInHst.open();
    const bool found = !qrecObInHst.isEmpty();

    qryObLnHst.close();
    qryObLnHst.setConnection(sy_.connection());
    qryObLnHst.setParam(u"InvcNum", invcNum);
    qryObLnHst.open();
    return found;
}

// The status text is shown and repainted before the blocking open, so it is visible while the rows
// download. The scope guard clears it on every exit, including when open or sort throws. A null
// window port skips both steps.
void TrmAR::ARGetCustOpenInvoices(const QString& custAcct)
{
    qryArInCtl.close();
    qryArInCtl.setConnection(sy_.connection());
    WindowPort* port = sy_.windowPort();
    if (port) {
        port->setStatusPanel(1, u"Downloading Open Customer Invoices..."_qs);
        port->repaintNow();
    }
    struct ClearPanel {
        WindowPort* port;
        ~ClearPanel()
        {
            if (port) {
                port->setStatusPanel(1, QString());
                port->repaintNow();
            }
        }
    } clear{port};
    qryArInCtl.setParam(u"CustAcct", custAcct);
    qryArInCtl.open();
    qryArInCtl.sort(u"Pmt Due Date"_qs);  // stable: equal dates keep the server's order
}

// The warehouse address is used only when the user's flag is "Y", the user has a warehouse code,
// the warehouse query is open and locate finds that code. Otherwise the company master is used.
// The warehouse branch has no fax number, so the eighth entry stays empty.
void TrmAR::rbSetCompanyNameHeading(TppReport& report, const reports::HeadingLabels& labels)
{
    reports::HeadingAddress a;
    const QString whCode = text(sy_.qrecSyUsers, u"UserWHCode");
    bool warehouse = false;
    if (text(sy_.qrecSyUsers, u"ODUseWHAddressFlag") == u"Y" && !whCode.isEmpty() && sy_.qryICWHous.isOpen())
        warehouse = sy_.qryICWHous.locate(u"W/H Code"_qs, {Value(whCode)});
    if (warehouse) {
        const Table& w = sy_.qryICWHous;
        a = {text(w, u"W/H Ship Name"),      text(w, u"W/H Ship Address 1"),
             text(w, u"W/H Ship Address 2"), text(w, u"W/H Ship City"),
             text(w, u"W/H Ship State"),     text(w, u"W/H Ship Zip"),
             text(w, u"W/H Ship Telephone"), QString()};
    } else {
        const Table& m = sy_.qrecSyMaster;
        a = {text(m, u"Comp_Name"),  text(m, u"Comp_Addrs_1"), text(m, u"Comp_Addrs_2"),   text(m, u"Comp_City"),
             text(m, u"Comp_State"), text(m, u"Comp_Zip"),     text(m, u"Comp_Telephone"), text(m, u"Comp_FAX")};
    }
    // All six labels are written every time, so none of them keeps text from an earlier print on
    // the same document.
    const reports::CompanyHeading h = reports::makeHeading(a);
    report.variables[labels.name] = h.name;
    for (int i = 0; i < 5; ++i)
        report.variables[labels.lines[size_t(i)]] = h.lines[size_t(i)];
}

// Compares each file name ignoring case, so "INVCLOGO.JPG" is found even on a case-sensitive file
// system. The first match in the entry list wins.
QString TrmAR::logoFile() const
{
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(u"invclogo.jpg", Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

QImage TrmAR::loadLogo() const
{
    const QString file = logoFile();
    if (file.isEmpty())
        return {};
    QImageReader reader(file);
    // Auto-transform applies the picture's own orientation metadata, so a rotated photo prints
    // upright.
    reader.setAutoTransform(true);
    return reader.read();  // a file that is not a readable picture leaves the box empty
}

void TrmAR::rbInvoiceStartFirstPass()
{
    rbInvoice.pictures[u"rvarInvcLogo"_qs] = loadLogo();
    const reports::HeadingLabels labels = reports::invoiceHeadingLabels();
    // Any value other than "N", including an empty one from an unloaded option record, prints the
    // heading. Because the document keeps its state between prints, each branch both sets and
    // undoes the remit-to state: it removes the elements from hidden or adds them back.
    if (text(sy_.qrecObCBOpt, u"PP_Invc_PrintNameHeading?") != u"N") {
        rbSetCompanyNameHeading(rbInvoice, labels);
        rbInvoice.hidden.remove(u"pnlInvcRemitTo"_qs);
        rbInvoice.hidden.remove(u"lblInvcRemitTo"_qs);
    } else {
        rbInvoice.variables[labels.name].clear();
        for (const QString& l : labels.lines)
            rbInvoice.variables[l].clear();
        rbInvoice.hidden << u"pnlInvcRemitTo"_qs << u"lblInvcRemitTo"_qs;
    }
}

void TrmAR::rbStatementStartFirstPass()
{
    rbStatement.pictures[u"rvarStmntLogo"_qs] = loadLogo();
    const Table& c = sy_.qrecCustomer;
    rbStatement.variables[u"rvarStmntCityStateZip"_qs] =
        reports::cityLine(text(c, u"City"), text(c, u"State"), text(c, u"Zip"));
    rbSetCompanyNameHeading(rbStatement, reports::statementHeadingLabels());
    // The date is chosen on every print, so a module kept open across midnight prints the current
    // day unless a date was set.
    const QDate day = printDate_.isValid() ? printDate_ : QDate::currentDate();
    rbStatement.variables[u"rvarStmntPrintDate"_qs] =
        reports::formatValue(day, reports::kFormatDate, reports::documentLocale());
}

reports::ReportContent TrmAR::content(const TppReport& report)
{
    reports::ReportContent c;
    c.locale = reports::documentLocale();
    c.variables = report.variables;
    c.pictures = report.pictures;
    c.hidden = report.hidden;
    // Documents are told apart by address: rbInvoice reads the invoice header, the order-entry
    // options and the invoice lines. Any other document reads the customer, the receivables
    // options and the open invoices.
    const bool invoice = &report == &rbInvoice;
    const Table& main = invoice ? static_cast<const Table&>(qrecObInHst) : sy_.qrecCustomer;
    const Table& options = invoice ? sy_.qrecObCBOpt : sy_.qrecArOpts;
    RemoteQuery& lines = invoice ? qryObLnHst : qryArInCtl;
    c.mainField = [&main](QStringView f) { return recordField(main, f); };
    c.optionField = [&options](QStringView f) { return recordField(options, f); };
    // A query that is not open gives no rows instead of a row count from stale data.
    c.lineCount = lines.isOpen() ? lines.visibleCount() : 0;
    // Rows are read by index, so drawing does not move the query's current record. An unknown
    // field reads as null.
    c.lineField = [&lines](int row, QStringView f) {
        const int i = lines.fieldIndex(f);
        return i < 0 ? Value() : lines.valueAt(row, i);
    };
    return c;
}

bool TrmAR::print(TppReport& report)
{
    if (&report == &rbInvoice)
        rbInvoiceStartFirstPass();
    else
        rbStatementStartFirstPass();
    const reports::ReportContent printed = content(report);

    // The PDF path needs no printer lookup or dialog and returns true unless rendering throws.
    if (report.device == TppReport::Device::PDFFile) {
        QPdfWriter writer(report.textFileName);
        writer.setResolution(1200);
        writer.setTitle(report.layout->documentName);
        writer.setCreator(u"Davu"_qs);
        reports::applyPageSetup(writer, report.layout->page);
        reports::renderReport(writer, *report.layout, printed);
        return true;
    }

    QPrinter printer(QPrinter::HighResolution);
    if (report.printerName == u"Default") {
        const QPrinterInfo def = QPrinterInfo::defaultPrinter();
        // A missing default printer is only tolerated when a dialog will be shown, so the user can
        // pick a printer there. Without one, there would be nothing to print to.
        if (def.isNull() && (!report.showPrintDialog || !printDialog_))
            throw Error(u"No default printer is set up on this computer."_qs);
        if (!def.isNull())
            printer.setPrinterName(def.printerName());
    } else {
        if (QPrinterInfo::printerInfo(report.printerName).isNull())
            throw Error(u"The printer \"%1\" is not installed on this computer."_qs.arg(report.printerName));
        printer.setPrinterName(report.printerName);
    }
    printer.setDocName(report.layout->documentName);
    // With full page off, the painter's origin is the printable area, not the paper edge.
    printer.setFullPage(false);
    reports::applyPageSetup(printer, report.layout->page);
    // The dialog runs after the page setup, so it opens with the template's size and margins.
    // Cancelling returns false before anything is drawn.
    if (report.showPrintDialog && printDialog_ && !printDialog_(printer))
        return false;
    reports::renderReport(printer, *report.layout, printed);
    return true;
}

}  // namespace davu
