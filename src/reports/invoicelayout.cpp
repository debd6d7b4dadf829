// The invoice template, element by element: header (89.43 mm, every page), the
// line band of the detail sub-report (4.76 mm per invoice line), footer
// (10.85 mm, every page) and summary (37.04 mm, once after the last line).
// Main record: the invoice header; lines: the printable invoice lines; options:
// the billing option record with the invoice comments.
#include "reports/templatekit.h"
#include "reports/templates.h"

namespace davu::reports {

using namespace kit;

namespace {

// Makes a Field element that reads from the billing option record with the kNone format. Unlike
// the kit's helpers, the alignment comes after the box and defaults to left, so the freight-charge
// caption in the summary passes R last.
Element option(const char* f, FontSpec font, RectMm r, Align a = L)
{
    return field(Source::Options, f, kNone, font, a, r);
}

// Positions are millimetres from each band's top-left corner inside the margins, and detailOffset
// stays 0. With the default Letter page, the footer starts at 266.70 - 10.85 = 255.85 mm. Lines
// start at 89.43 mm, so (255.85 - 89.43) / 4.76 = 34.96 gives 34 lines per page.
Template makeInvoice()
{
    Template t;
    t.documentName = u"Invoice"_qs;

    // The column caption bar (84.40 + 5.03) ends exactly at this height, so the first invoice line
    // sits directly under the captions.
    t.header.height = 89.43;
    // Elements given a component name can be found with findElement and hidden through the
    // content's hidden set. drawBand ignores hiding for unnamed ones. Dates print with
    // kFormatDate, for example 5-Mar-2002.
    t.header.elements = {
        picture("rvarInvcLogo", {1.85, 11.11, 63.50, 38.10}),
        text("Invoice", arial(12, "BI"), R, {156.10, 3.97, 16.14, 5.03}, "lblInvoice"),
        main("Invoice #", arial(12, "BI"), R, {172.51, 3.97, 22.49, 5.03}),
        pageInfo(arial(9, "I"), {178.59, 11.11, 16.40, 3.97}),
        shape(ElementKind::Bar, {67.20, 17.99, 60.85, 5.03}, "pnlInvcRemitTo"),
        text("Remit To:", arial(9, "BI"), C, {88.11, 18.79, 17.46, 3.97}, "lblInvcRemitTo"),
        variable("rvarInvcCompName", arial(8, "BI"), C, {66.67, 24.34, 61.91, 3.44}),
        variable("rvarInvcCompInfo1", arial(8, "BI"), C, {66.67, 28.57, 61.91, 3.44}),
        variable("rvarInvcCompInfo2", arial(8, "BI"), C, {66.67, 32.81, 61.91, 3.44}),
        variable("rvarInvcCompInfo3", arial(8, "BI"), C, {66.67, 37.04, 61.91, 3.44}),
        variable("rvarInvcCompInfo4", arial(8, "BI"), C, {66.67, 41.27, 61.91, 3.44}),
        variable("rvarInvcCompInfo5", arial(8, "BI"), C, {66.67, 45.77, 61.91, 3.44}),
        shape(ElementKind::Bar, {128.85, 17.99, 68.00, 5.03}),
        text("Invoice", arial(9, "BI"), L, {130.18, 18.79, 11.64, 3.97}),
        main("Invoice #", arial(9, "I"), L, {148.17, 18.79, 17.20, 3.97}),
        text("Date", arial(9, "BI"), R, {166.95, 18.79, 7.94, 3.97}),
        main("Invoice Date", arial(9, "I"), R, {175.16, 18.79, 19.84, 3.97}, kFormatDate),
        text("PO Number", arial(8, "BI"), L, {130.18, 24.08, 17.20, 3.44}),
        main("P.O. Number", arial(9, "I"), L, {148.17, 23.81, 47.62, 3.97}),
        text("Order Date", arial(8, "BI"), L, {130.18, 28.31, 16.67, 3.44}),
        main("Order Date", arial(9, "I"), L, {148.17, 28.05, 20.90, 3.97}, kFormatDate),
        text("Ship Date", arial(8, "BI"), L, {130.18, 32.54, 15.08, 3.44}),
        main("Date Shipped", arial(9, "I"), L, {148.17, 32.28, 20.90, 3.97}, kFormatDate),
        text("Terms", arial(8, "BI"), L, {130.18, 36.78, 11.11, 3.44}),
        main("Terms", arial(9, "I"), L, {148.17, 36.51, 44.72, 3.97}),
        text("Due Date", arial(8, "BI"), L, {130.18, 41.01, 15.08, 3.44}),
        main("Pmt Due Date", arial(9, "I"), L, {148.17, 40.75, 20.90, 3.97}, kFormatDate),
        text("Carrier", arial(8, "BI"), L, {130.18, 45.24, 10.85, 3.44}),
        main("Carrier", arial(9, "I"), L, {148.17, 45.24, 46.30, 3.97}),
        shape(ElementKind::Bar, {0.79, 50.01, 195.79, 4.76}),
        text("Bill To:", arial(10, "BI"), C, {17.20, 50.27, 11.91, 4.23}),
        text("Ship To:", arial(10, "BI"), L, {130.18, 50.27, 14.02, 4.23}),
        main("Customer Name", arial(10), L, {17.20, 56.09, 76.20, 4.23}),
        main("Address 1", arial(10), L, {17.20, 60.85, 76.20, 4.23}),
        main("Address 2", arial(10), L, {17.20, 65.62, 76.20, 4.23}),
        main("City", arial(10), L, {17.20, 70.38, 37.04, 4.23}),
        main("State", arial(10), L, {55.03, 70.38, 6.08, 4.23}),
        main("Zip", arial(10), L, {62.44, 70.38, 20.64, 4.23}),
        main("Ship Cust Name", arial(10), L, {130.18, 56.09, 62.44, 4.23}),
        main("Ship Address 1", arial(10), L, {130.18, 60.85, 62.97, 4.23}),
        main("Ship Address 2", arial(10), L, {130.18, 65.62, 63.50, 4.23}),
        main("Ship City", arial(10), L, {130.18, 70.38, 39.95, 4.23}),
        main("Ship State", arial(10), L, {170.66, 70.38, 6.08, 4.23}),
        main("Ship Zip", arial(10), L, {178.06, 70.38, 18.52, 4.23}),
        main("Ship Attention", arial(10), L, {130.18, 75.14, 63.77, 4.23}),
        shape(ElementKind::Bar, {0.79, 84.40, 195.79, 5.03}),
        text("Description", arial(9, "BI"), L, {2.38, 84.93, 67.73, 3.97}),
        text("Product", arial(9, "BI"), L, {70.64, 84.93, 19.05, 3.97}),
        text("Size", arial(9, "BI"), L, {90.22, 84.93, 12.44, 3.97}),
        text("Ordered", arial(9, "BI"), R, {103.45, 84.93, 16.14, 3.97}),
        text("Shipped", arial(9, "BI"), R, {120.12, 84.93, 15.88, 3.97}),
        text("B/O", arial(9, "BI"), R, {137.05, 84.93, 11.91, 3.97}),
        text("Price", arial(9, "BI"), R, {149.22, 84.93, 20.90, 3.97}),
        text("Amount", arial(9, "BI"), R, {170.39, 84.93, 22.75, 3.97}),
    };

    // Line n of a page is drawn at linesTop + n * 4.76. The two rules at 0.79 and 196.32 mm line
    // up with the edges of the header bars and the summary box. They also stop neighbouring texts
    // from running past them in freeRoom. Price and Amount use different formats: a line amount of
    // -12 prints (12.00) under Price and ($12.00) under Amount. The quantity columns have no
    // format, so 1.5 prints as 1.5. A description too long for its box is cut at a character.
    // Numbers are set smaller until they fit.
    t.line.height = 4.76;
    t.line.elements = {
        shape(ElementKind::Rule, {0.79, 0.00, 0.27, 4.76}),
        line("Description", lucida(9, "B"), L, {2.12, 0.79, 67.73, 3.17}),
        line("Prod Code", lucida(9), L, {70.64, 0.79, 19.32, 3.17}),
        line("Size Code", lucida(9), L, {90.22, 0.79, 12.70, 3.17}),
        line("## Ordered", lucida(9, "B"), R, {103.98, 0.79, 15.61, 3.17}),
        line("## Shipped", lucida(9, "B"), R, {120.12, 0.79, 15.88, 3.17}),
        line("## B/O", lucida(9, "B"), R, {136.53, 0.79, 12.44, 3.17}),
        line("Price", lucida(9, "B"), R, {149.75, 0.79, 20.90, 3.17}, kFormatAmount),
        line("Amount", lucida(9, "B"), R, {170.92, 0.79, 22.75, 3.17}, kFormatMoney),
        shape(ElementKind::Rule, {196.32, 0.00, 0.27, 4.76}),
    };

    // The footer is drawn at 255.85 mm on every page. These keys must match the names returned by
    // invoiceFaxLabels. A variable with no value prints nothing.
    t.footer.height = 10.85;
    t.footer.elements = {
        variable("rvarInvcFaxWareNumber", faxCommand(), L, {2.12, 1.32, 73.55, 4.23}),
        variable("rvarInvcFaxWareSenderName", faxCommand(), L, {2.12, 5.56, 73.55, 4.23}),
        variable("rvarInvcFaxWareAddressee", faxCommand(), L, {77.52, 1.32, 73.55, 4.23}),
        variable("rvarInvcFaxWareRef", faxCommand(), L, {77.52, 5.56, 73.55, 4.23}),
    };

    // A summary of 37.04 mm fits under the lines only while 89.43 + n * 4.76 + 37.04 <= 255.85,
    // that is n <= 27. For example, 27 lines print on one page. With 28 to 34 lines, the lines
    // fill the first page and the summary moves to a second page that has only header, summary and
    // footer.
    t.hasSummary = true;
    t.summary.height = 37.04;
    // The outline box is 35.98 mm high, slightly less than the band, so the box never touches the
    // footer. The tax rate is stored as a percentage: 7.25 prints 7.25%. The miscellaneous-charge
    // caption is a data field, not fixed text. Because it is text, it is cut at its box rather
    // than shrunk.
    t.summary.elements = {
        shape(ElementKind::Box, {0.79, 0.00, 195.79, 35.98}),
        option("All_Invc_Svc_Chg_Comment1", arial(8, "I"), {2.12, 1.85, 84.14, 3.70}),
        option("All_Invc_Svc_Chg_Comment2", arial(8, "I"), {2.12, 5.82, 84.14, 3.70}),
        option("PP_Invc_Comment_1", lucida(10), {2.65, 15.08, 88.90, 3.44}),
        option("PP_Invc_Comment_2", lucida(10), {2.38, 19.05, 89.17, 3.44}),
        option("All_Invc_Comment_1", lucida(10), {2.12, 27.25, 89.69, 3.44}),
        option("All_Invc_Comment_2", lucida(10), {1.85, 31.22, 89.96, 3.44}),
        text("Salesman", arial(8, "BI"), R, {99.75, 26.19, 14.82, 3.44}),
        main("Salesman", arial(9, "I"), L, {115.89, 25.93, 21.43, 3.97}),
        text("Cust Acct", arial(8, "BI"), R, {101.07, 31.22, 13.49, 3.44}),
        main("Cust Acct", arial(9, "I"), L, {115.89, 30.96, 19.58, 3.97}),
        text("Merch Total", arial(8, "BI"), R, {146.05, 2.38, 22.75, 3.44}),
        main("Merch Total", lucida(9, "B"), R, {169.33, 2.91, 24.34, 3.17}, kFormatMoney),
        text("Taxable Sales", arial(8, "BI"), R, {146.05, 7.14, 22.75, 3.44}),
        main("Taxable Sales", lucida(9, "B"), R, {169.60, 7.67, 24.08, 3.17}, kFormatMoney),
        main("Sales Tax Rate", arial(8, "BI"), R, {143.14, 11.91, 10.85, 3.44}, kFormatPercent),
        text("Sales Tax", arial(8, "BI"), R, {154.78, 11.91, 14.02, 3.44}),
        main("Sales Tax", lucida(9, "B"), R, {169.60, 12.44, 24.08, 3.17}, kFormatMoney),
        main("M/C Desc", arial(8, "BI"), R, {146.05, 16.67, 22.75, 3.44}),
        main("M/C Amt", lucida(9, "B"), R, {169.60, 17.20, 24.08, 3.17}, kFormatMoney),
        option("All_Invc_Frt_Chg_Desc", arial(8, "BI"), {146.05, 21.43, 22.75, 3.44}, R),
        main("Ship/Handling", lucida(9, "B"), R, {169.60, 21.96, 24.08, 3.17}, kFormatMoney),
        text("Ppd Deposit", arial(8, "BI"), R, {146.05, 26.19, 22.75, 3.44}),
        main("Ppd Deposit", lucida(9, "B"), R, {169.60, 26.72, 24.08, 3.17}, kFormatMoney),
        text("Total Due", arial(10, "BI"), R, {151.34, 30.43, 17.46, 4.23}),
        main("Total Due", lucida(9, "B"), R, {169.60, 31.22, 24.08, 3.17}, kFormatMoney),
    };
    // Returned by value. The template is built only through invoiceTemplate, so the tables are
    // assembled once.
    return t;
}

}  // namespace

// The function-local static is initialised on the first call; C++ makes that initialisation
// thread-safe. The returned reference stays valid for the rest of the program.
const Template& invoiceTemplate()
{
    static const Template t = makeInvoice();
    return t;
}

// The name label and the five info labels, listed top to bottom as they stack in the header. Each
// name must equal a Variable key in the header band, or its line prints empty.
HeadingLabels invoiceHeadingLabels()
{
    return {u"rvarInvcCompName"_qs,
            {u"rvarInvcCompInfo1"_qs, u"rvarInvcCompInfo2"_qs, u"rvarInvcCompInfo3"_qs, u"rvarInvcCompInfo4"_qs,
             u"rvarInvcCompInfo5"_qs}};
}

// These strings must equal the footer's variable keys exactly. The order given here follows
// FaxLabels, not the order of the elements in the footer band.
FaxLabels invoiceFaxLabels()
{
    return {u"rvarInvcFaxWareNumber"_qs, u"rvarInvcFaxWareRef"_qs, u"rvarInvcFaxWareSenderName"_qs,
            u"rvarInvcFaxWareAddressee"_qs};
}

}  // namespace davu::reports
