// The statement template, element by element: header (89.69 mm, every page),
// the line band of the detail sub-report (4.76 mm per open invoice, starting
// 0.26 mm below the header) and footer (13.23 mm, every page); no summary.
// Main record: the customer; lines: the open invoices; options: the receivables
// option record with the statement comments.
#include "reports/templatekit.h"
#include "reports/templates.h"

namespace davu::reports {

using namespace kit;

namespace {

Element comment(const char* f, RectMm r) { return field(Source::Options, f, kNone, arial(9), R, r); }

Template makeStatement()
{
    Template t;
    t.documentName = u"Statement"_qs;

    t.header.height = 89.69;
    t.header.elements = {
        picture("rvarStmntLogo", {1.85, 11.38, 63.50, 38.10}),
        variable("rvarStmntCompName", arial(10, "BI"), C, {75.14, 11.64, 76.20, 4.23}),
        variable("rvarStmntCompInfo1", arial(8, "BI"), C, {75.14, 16.14, 76.20, 3.44}),
        variable("rvarStmntCompInfo2", arial(8, "BI"), C, {75.14, 19.84, 76.20, 3.44}),
        variable("rvarStmntCompInfo3", arial(8, "BI"), C, {75.14, 23.55, 76.20, 3.44}),
        variable("rvarStmntCompInfo4", arial(8, "BI"), C, {75.14, 27.25, 76.20, 3.44}),
        variable("rvarStmntCompInfo5", arial(8, "BI"), C, {75.14, 30.96, 76.20, 3.44}),
        text("Statement", arial(12, "BI"), L, {175.42, 11.64, 20.64, 5.03}),
        pageInfo(arial(10, "I"), {178.33, 18.26, 17.73, 4.23}),
        variable("rvarStmntPrintDate", arial(10, "BI"), R, {176.21, 24.08, 19.84, 3.97}),
        comment("Statement Comments 1", {92.34, 42.86, 103.72, 4.23}),
        comment("Statement Comments 2", {92.34, 47.36, 103.72, 4.23}),
        comment("Statement Comments 3", {92.34, 51.86, 103.72, 4.23}),
        comment("Statement Comments 4", {92.34, 56.36, 103.72, 4.23}),
        shape(ElementKind::Bar, {1.85, 50.54, 88.64, 4.76}),
        text("Customer", arial(9, "BI"), L, {19.05, 51.06, 34.13, 3.97}),
        main("Customer Name", arial(9), L, {19.05, 56.36, 71.44, 4.23}),
        main("Address 1", arial(9), L, {19.05, 60.85, 71.44, 4.23}),
        main("Address 2", arial(9), L, {19.05, 65.35, 71.44, 4.23}),
        variable("rvarStmntCityStateZip", arial(9), L, {19.05, 69.85, 71.44, 4.23}),
        shape(ElementKind::Bar, {132.29, 65.09, 64.56, 4.76}),
        text("Account#", arial(8, "BI"), R, {138.11, 65.88, 18.79, 3.17}),
        text("Total Due", arial(8, "BI"), R, {157.69, 65.88, 18.79, 3.17}),
        text("Current", arial(8, "BI"), R, {183.09, 65.88, 12.96, 3.17}),
        main("Cust Acct", arial(9), R, {136.53, 70.38, 20.37, 3.97}),
        main("Cur Balance", arial(9), R, {157.16, 70.38, 19.32, 3.97}, kFormatMoney),
        main("Age_Bal_1", arial(9), R, {176.74, 70.38, 19.32, 3.97}, kFormatMoney),
        shape(ElementKind::Bar, {119.59, 74.61, 77.26, 4.76}),
        text("31-45 Days", arial(8, "BI"), R, {120.39, 75.41, 16.93, 3.17}),
        text("46 - 60 Days", arial(8, "BI"), R, {138.11, 75.41, 18.79, 3.17}),
        text("61 - 90 Days", arial(8, "BI"), R, {157.69, 75.41, 18.79, 3.17}),
        text("90+ Days", arial(8, "BI"), R, {177.27, 75.41, 18.79, 3.17}),
        main("Age_Bal_2", arial(9), R, {118.00, 79.90, 19.32, 3.97}, kFormatMoney),
        main("Age_Bal_3", arial(9), R, {137.58, 79.90, 19.32, 3.97}, kFormatMoney),
        main("Age_Bal_4", arial(9), R, {157.16, 79.90, 19.32, 3.97}, kFormatMoney),
        main("Age_Bal_5", arial(9), R, {176.74, 79.90, 19.32, 3.97}, kFormatMoney),
        shape(ElementKind::Bar, {1.85, 84.14, 195.00, 5.29}),
        text("Invoice", arial(9, "BI"), L, {19.05, 84.93, 19.05, 3.97}),
        text("Invoice Date", arial(9, "BI"), R, {40.75, 84.93, 22.75, 3.97}),
        text("Due Date", arial(9, "BI"), R, {66.94, 84.93, 21.70, 3.97}),
        text("Type", arial(9, "BI"), C, {92.08, 84.93, 9.53, 3.97}),
        text("Invoice Amount", arial(9, "BI"), R, {104.78, 84.93, 25.40, 3.97}),
        text("Amount Due", arial(9, "BI"), R, {131.50, 84.93, 25.40, 3.97}),
        text("Status", arial(9, "BI"), R, {160.34, 84.93, 22.23, 3.97}),
    };

    t.detailOffset = 0.26;
    t.line.height = 4.76;
    t.line.elements = {
        line("Invoice #", arial(10), L, {19.05, 0.27, 19.05, 3.97}),
        line("Invoice Date", arial(10), R, {41.27, 0.27, 22.23, 3.97}, kFormatDate),
        line("Pmt Due Date", arial(10, "B"), R, {66.67, 0.27, 22.23, 3.97}, kFormatDate),
        line("Type", arial(10), C, {92.08, 0.27, 9.53, 3.97}),
        line("Invc Amt", arial(10), R, {104.78, 0.27, 25.40, 3.97}, kFormatMoney),
        line("Amt Due", arial(10, "B"), R, {131.50, 0.27, 25.40, 3.97}, kFormatMoney),
        line("Status", arial(10), R, {160.34, 0.27, 22.23, 3.97}),
    };

    t.footer.height = 13.23;
    t.footer.elements = {
        variable("rvarStmntFaxWareNumber", faxCommand(), L, {1.32, 1.85, 73.55, 4.23}),
        variable("rvarStmntFaxWareSenderName", faxCommand(), L, {1.32, 6.62, 73.55, 4.23}),
        variable("rvarStmntFaxWareAddressee", faxCommand(), L, {77.26, 1.85, 73.55, 4.23}),
        variable("rvarStmntFaxWareRef", faxCommand(), L, {77.26, 6.62, 73.55, 4.23}),
    };
    return t;
}

}  // namespace

const Template& statementTemplate()
{
    static const Template t = makeStatement();
    return t;
}

HeadingLabels statementHeadingLabels()
{
    return {u"rvarStmntCompName"_qs,
            {u"rvarStmntCompInfo1"_qs, u"rvarStmntCompInfo2"_qs, u"rvarStmntCompInfo3"_qs, u"rvarStmntCompInfo4"_qs,
             u"rvarStmntCompInfo5"_qs}};
}

FaxLabels statementFaxLabels()
{
    return {u"rvarStmntFaxWareNumber"_qs, u"rvarStmntFaxWareRef"_qs, u"rvarStmntFaxWareSenderName"_qs,
            u"rvarStmntFaxWareAddressee"_qs};
}

}  // namespace davu::reports
