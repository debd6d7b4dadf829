// Rendered documents read back from the PDF: every text element where its
// template table puts it (within 0.5 mm), the page flow across pages, clipping,
// hidden elements, bars and pictures. The data are small ledgers made here; the
// report module's own queries are tested against a real server elsewhere.
#include "pdfwords.h"
#include "reports/format.h"
#include "reports/pagination.h"
#include "reports/templates.h"

#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace davu;
using namespace davu::reports;
using davu::test::expectBandPrinted;
using davu::test::findText;
using davu::test::readPdfWords;

namespace {

using Record = QHash<QString, Value>;

// A document's data as the templates read it.
struct Ledger {
    Record main, options;
    std::vector<Record> lines;
    QHash<QString, QString> variables;
    QSet<QString> hidden;
    QImage logo;

    // Each callback captures `this`, so the ledger must outlive the returned content and must not
    // move while it is used. A field missing from `main` or `options` comes back as a default
    // `Value`, the same value the tests assign to blank a field.
    ReportContent content() const
    {
        ReportContent c;
        c.locale = documentLocale();
        c.mainField = [this](QStringView f) { return main.value(f.toString()); };
        c.optionField = [this](QStringView f) { return options.value(f.toString()); };
        c.lineCount = int(lines.size());
        // No bounds check: the renderer is expected to ask only for rows 0 to lineCount − 1, which
        // both come from `lines`.
        c.lineField = [this](int i, QStringView f) { return lines[size_t(i)].value(f.toString()); };
        c.variables = variables;
        c.hidden = hidden;
        // One logo goes under both templates' picture names, so the same ledger feeds either
        // document. An unset logo stays a null image.
        c.pictures[u"rvarInvcLogo"_qs] = logo;
        c.pictures[u"rvarStmntLogo"_qs] = logo;
        return c;
    }
};

Record invoiceLine(int n, QString description = {})
{
    if (description.isEmpty())
        description = u"Paper towels case %1"_qs.arg(n);
    // The amount is in ten-thousandths, the scale the large-amount test uses: 37035000 is
    // 3,703.50, which is 3 shipped at 1234.5.
    return {{u"Description"_qs, description},
            {u"Prod Code"_qs, u"PT%1"_qs.arg(100 + n)},
            {u"Size Code"_qs, u"CS"_qs},
            {u"## Ordered"_qs, 4.0},
            {u"## Shipped"_qs, 3.0},
            {u"## B/O"_qs, 1.0},
            {u"Price"_qs, 1234.5},
            {u"Amount"_qs, Currency::fromUnits(37035000)}};
}

// The same fixed header for every invoice, followed by `lines` lines numbered from 1.
Ledger invoice(int lines)
{
    Ledger l;
    // The summary adds up: sales tax 725000 units is 72.50, which is 7.25% of 1,000 taxable. The
    // total is 1,481 + 72.50 + 5 + 12 − 20 = 1,550.50, which is 15505000 units.
    l.main = {{u"Invoice #"_qs, u"10234"_qs},
              {u"Invoice Date"_qs, QDate(2024, 3, 5)},
              {u"Order Date"_qs, QDate(2024, 3, 1)},
              {u"Date Shipped"_qs, QDate(2024, 3, 4)},
              {u"Pmt Due Date"_qs, QDate(2024, 4, 4)},
              {u"Terms"_qs, u"Net 30"_qs},
              {u"P.O. Number"_qs, u"PO-7781"_qs},
              {u"Carrier"_qs, u"Route truck"_qs},
              {u"Customer Name"_qs, u"Store 12 Main"_qs},
              {u"Address 1"_qs, u"12 Elm Street"_qs},
              {u"Address 2"_qs, u"Dock B"_qs},
              {u"City"_qs, u"Dayton"_qs},
              {u"State"_qs, u"OH"_qs},
              {u"Zip"_qs, u"45402"_qs},
              {u"Ship Cust Name"_qs, u"Store 12 Receiving"_qs},
              {u"Ship Address 1"_qs, u"14 Elm Street"_qs},
              {u"Ship City"_qs, u"Dayton"_qs},
              {u"Ship State"_qs, u"OH"_qs},
              {u"Ship Zip"_qs, u"45402"_qs},
              {u"Ship Attention"_qs, u"Lee"_qs},
              {u"Salesman"_qs, u"JS"_qs},
              {u"Cust Acct"_qs, u"C1001"_qs},
              {u"Merch Total"_qs, Currency::fromWhole(1481)},
              {u"Taxable Sales"_qs, Currency::fromWhole(1000)},
              {u"Sales Tax Rate"_qs, 7.25},
              {u"Sales Tax"_qs, Currency::fromUnits(725000)},
              {u"M/C Desc"_qs, u"Fuel"_qs},
              {u"M/C Amt"_qs, Currency::fromWhole(5)},
              {u"Ship/Handling"_qs, Currency::fromWhole(12)},
              {u"Ppd Deposit"_qs, Currency::fromWhole(-20)},
              {u"Total Due"_qs, Currency::fromUnits(15505000)}};
    l.options = {{u"All_Invc_Svc_Chg_Comment1"_qs, u"A service charge of 1.5% a month"_qs},
                 {u"All_Invc_Svc_Chg_Comment2"_qs, u"applies to past due balances."_qs},
                 {u"PP_Invc_Comment_1"_qs, u"Thank you"_qs},
                 {u"PP_Invc_Comment_2"_qs, u"for your order"_qs},
                 {u"All_Invc_Comment_1"_qs, u"Questions?"_qs},
                 {u"All_Invc_Comment_2"_qs, u"Call us"_qs},
                 {u"All_Invc_Frt_Chg_Desc"_qs, u"Freight"_qs}};
    for (int i = 0; i < lines; ++i)
        l.lines.push_back(invoiceLine(i + 1));
    l.variables = {{u"rvarInvcCompName"_qs, u"Zelmarc Supply"_qs},
                   {u"rvarInvcCompInfo1"_qs, u"1 Main St"_qs},
                   {u"rvarInvcCompInfo2"_qs, u"Dayton, OH  45402"_qs},
                   {u"rvarInvcCompInfo3"_qs, u"937-555-0100"_qs},
                   {u"rvarInvcCompInfo4"_qs, u"937-555-0199"_qs}};
    return l;
}

// A statement for one customer with `lines` open invoices. Comments 2 is left out, so that slot
// stays blank.
Ledger statement(int lines)
{
    Ledger l;
    l.main = {{u"Customer Name"_qs, u"Store 12 Main"_qs},
              {u"Address 1"_qs, u"12 Elm Street"_qs},
              {u"Address 2"_qs, u"Dock B"_qs},
              {u"Cust Acct"_qs, u"C1001"_qs},
              {u"Cur Balance"_qs, Currency::fromWhole(-40)},
              {u"Age_Bal_1"_qs, Currency::fromWhole(100)},
              {u"Age_Bal_2"_qs, Currency::fromWhole(20)},
              {u"Age_Bal_3"_qs, Currency::fromWhole(0)},
              {u"Age_Bal_4"_qs, Currency::fromWhole(-160)},
              {u"Age_Bal_5"_qs, Currency::fromWhole(1234)}};
    l.options = {{u"Statement Comments 1"_qs, u"Please remit by the due date"_qs},
                 {u"Statement Comments 3"_qs, u"Thank you"_qs}};
    // The day cycles through i % 28, so dates stay valid in February and March: i = 30 gives 1
    // February + 2 = 3 February, due 4 March. Every line owes −40, the same as the current
    // balance.
    for (int i = 0; i < lines; ++i)
        l.lines.push_back({{u"Invoice #"_qs, u"I%1"_qs.arg(500 + i)},
                           {u"Invoice Date"_qs, QDate(2024, 2, 1 + i % 28)},
                           {u"Pmt Due Date"_qs, QDate(2024, 3, 2 + i % 28)},
                           {u"Type"_qs, u"IN"_qs},
                           {u"Invc Amt"_qs, Currency::fromWhole(100 + i)},
                           {u"Amt Due"_qs, Currency::fromWhole(-40)},
                           {u"Status"_qs, u"Open"_qs}});
    l.variables = {{u"rvarStmntCompName"_qs, u"Zelmarc Supply"_qs},
                   {u"rvarStmntCompInfo1"_qs, u"1 Main St"_qs},
                   {u"rvarStmntCompInfo2"_qs, u"Dayton, OH  45402"_qs},
                   {u"rvarStmntCityStateZip"_qs, u"Dayton, OH  45402"_qs},
                   {u"rvarStmntPrintDate"_qs, u"15-Mar-2024"_qs}};
    return l;
}

class RenderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // The page setup is applied before drawing, so the template's paper and margins are in force
    // for the first page. The 1200 dpi resolution keeps positions fine enough for the 0.5 mm
    // checks. The page count is returned only when asked for.
    QString render(const Template& t, const ReportContent& c, int* pages = nullptr)
    {
        const QString file = dir.filePath(u"doc.pdf"_qs);
        QPdfWriter writer(file);
        writer.setResolution(1200);
        applyPageSetup(writer, t.page);
        const int n = renderReport(writer, t, c);
        if (pages)
            *pages = n;
        return file;
    }

    // Hides the shared helper's name inside the fixture: renders, reads the words back, and checks
    // every band against the page plan.
    int expectDocument(const Template& t, const ReportContent& c)
    {
        return davu::test::expectDocument(readPdfWords(render(t, c)), t, c);
    }
};

TEST_F(RenderTest, InvoiceElementsWhereTheTableSays)
{
    Ledger l = invoice(3);
    // Empty texts are skipped by the band check, so the fax labels are filled here to get the
    // footer's fax elements checked too.
    l.variables[u"rvarInvcFaxWareNumber"_qs] = u"@@Number 555-0100@@"_qs;
    l.variables[u"rvarInvcFaxWareRef"_qs] = u"@@Ref Invc 10234@@"_qs;
    // Header, 3 lines, summary and footer: about a hundred texts.
    EXPECT_GT(expectDocument(invoiceTemplate(), l.content()), 90);
}

TEST_F(RenderTest, ThreePagesRepeatTheHeaderAndMoveTheSummary)
{
    // 96 lines flow as 34, 34, 28 and then a page holding only the summary, so page 4 carries
    // "Total Due" beneath a repeated header ("Bill To:").
    const Ledger l = invoice(96);
    EXPECT_GT(expectDocument(invoiceTemplate(), l.content()), 500);
    const auto pdf = readPdfWords(render(invoiceTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 4u);
    EXPECT_EQ(findText(pdf[0], u"Page 1 of 4"_qs).size(), 1u);
    EXPECT_EQ(findText(pdf[3], u"Page 4 of 4"_qs).size(), 1u);
    EXPECT_TRUE(findText(pdf[2], u"Total Due"_qs).empty());
    EXPECT_EQ(findText(pdf[3], u"Total Due"_qs).size(), 1u);
    EXPECT_EQ(findText(pdf[3], u"Bill To:"_qs).size(), 1u);
}

TEST_F(RenderTest, InvoiceWithoutLinesPutsTheSummaryUnderTheColumnBar)
{
    // With no lines, the summary band starts where lines would (89.43 mm), and its Merch Total
    // caption sits 2.38 mm into the band.
    const Ledger l = invoice(0);
    const auto pdf = readPdfWords(render(invoiceTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 1u);
    const auto merch = findText(pdf[0], u"Merch Total"_qs);
    ASSERT_EQ(merch.size(), 1u);
    EXPECT_NEAR(merch[0].top, 89.43 + 2.38, davu::test::kToleranceMm);
}

// A few texts of a one-line invoice at places worked out by hand from the layout
// (src/reports/invoicelayout.cpp, millimetres inside the 6.35 mm margins), in
// points from the page's top left corner: x = (mm + 6.35) * 72 / 25.4. The checks
// above take their places from the template itself; these do not.
TEST_F(RenderTest, InvoiceTextsAtPlacesWorkedOutByHand)
{
    enum Edge { LeftEdge, Middle, RightEdge };
    const struct {
        const char* text;
        Edge edge;
        double xPt, topPt;
    } cases[] = {
        // Title, right-aligned in {156.10, 3.97, 16.14}: right 172.24 mm.
        {"Invoice", RightEdge, 506.24, 29.25},
        // Centred in {17.20, 50.27, 11.91}: middle 23.155 mm.
        {"Bill To:", Middle, 83.64, 160.50},
        {"Ship To:", LeftEdge, 387.01, 160.50},
        // Column bar caption, right-aligned in {170.39, 84.93, 22.75}: right 193.14 mm.
        {"Amount", RightEdge, 565.48, 258.75},
        // Summary after the header (89.43) and one line (4.76): caption at 2.38 in
        // the band, right-aligned in {146.05, 22.75}: top 96.57 mm, right 168.80 mm.
        {"Merch Total", RightEdge, 496.49, 291.74},
    };
    const auto pdf = readPdfWords(render(invoiceTemplate(), invoice(1).content()));
    ASSERT_EQ(pdf.size(), 1u);
    // Turns millimetres inside the margins back into page points. For example, the title's right
    // edge at 172.24 mm becomes (172.24 + 6.35) × 72 / 25.4 = 506.24 pt.
    const auto pt = [](double mmInsideMargins) { return (mmInsideMargins + 6.35) / davu::test::kPtToMm; };
    for (const auto& c : cases) {
        // "Invoice" is printed twice (title and caption): the nearest one counts.
        double off = 1e9;
        for (const auto& f : findText(pdf[0], QString::fromUtf8(c.text))) {
            const double x = c.edge == LeftEdge    ? pt(f.left)
                             : c.edge == RightEdge ? pt(f.right)
                                                   : (pt(f.left) + pt(f.right)) / 2;
            // The offset is the larger of the horizontal and vertical misses, and the closest
            // match wins.
            off = std::min(off, std::max(std::abs(x - c.xPt), std::abs(pt(f.top) - c.topPt)));
        }
        // 1.4 pt × 25.4 / 72 ≈ 0.49 mm, just inside the half-millimetre tolerance.
        EXPECT_LE(off, 1.4) << c.text;  // 0.5 mm
    }
}

TEST_F(RenderTest, LongDescriptionIsCutAtItsColumn)
{
    Ledger l = invoice(1);
    const QString longText = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_qs;
    l.lines[0] = invoiceLine(1, longText);
    // With the product code blank, no neighbouring word can merge with the cut description in
    // pdftotext's output.
    l.lines[0][u"Prod Code"_qs] = Value();  // nothing printed next to it
    const auto pdf = readPdfWords(render(invoiceTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 1u);
    const Element* desc = nullptr;
    for (const Element& e : invoiceTemplate().line.elements)
        if (e.key == u"Description")
            desc = &e;
    ASSERT_NE(desc, nullptr);
    bool seen = false;
    for (const auto& w : pdf[0]) {
        if (!w.text.startsWith(u"ABCDEFG"))
            continue;
        seen = true;
        EXPECT_LT(w.text.size(), longText.size()) << "nothing cut";
        EXPECT_TRUE(longText.startsWith(w.text)) << w.text.toStdString();
        // A printed word may reach up to 1.55 mm past the column box's right edge.
        EXPECT_LE(w.right, desc->box.right() + 1.5 + 0.05);
        // The only line starts at 89.43 mm, so a wrapped second row would show up as a larger top.
        EXPECT_NEAR(w.top, 89.43 + desc->box.top, davu::test::kToleranceMm);  // one line, no wrap
    }
    EXPECT_TRUE(seen);
}

TEST_F(RenderTest, NegativeAmountsInParenthesesAndBlankMiscCaption)
{
    Ledger l = invoice(1);
    l.main[u"Total Due"_qs] = Currency::fromWhole(-25);
    // The misc caption is blanked while its amount is kept, so the caption drops out without
    // taking the amount along.
    l.main[u"M/C Desc"_qs] = Value();
    const auto pdf = readPdfWords(render(invoiceTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(findText(pdf[0], u"($25.00)"_qs).size(), 1u);
    EXPECT_EQ(findText(pdf[0], u"($20.00)"_qs).size(), 1u);  // the deposit
    EXPECT_TRUE(findText(pdf[0], u"Fuel"_qs).empty());
    EXPECT_EQ(findText(pdf[0], u"$5.00"_qs).size(), 1u);  // the misc amount still prints
}

TEST_F(RenderTest, HiddenRemitToLeavesNoTrace)
{
    Ledger l = invoice(1);
    l.hidden = {u"pnlInvcRemitTo"_qs, u"lblInvcRemitTo"_qs};
    // With the variables cleared, no remit-to company text is printed either. The loop then checks
    // that the strip between x 66 and 128.8 mm, above 50 mm, is empty.
    l.variables.clear();
    const auto pdf = readPdfWords(render(invoiceTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_TRUE(findText(pdf[0], u"Remit To:"_qs).empty());
    for (const auto& w : pdf[0])  // nothing between the logo and the invoice box
        EXPECT_FALSE(w.left > 66.0 && w.right < 128.8 && w.top < 50.0) << w.text.toStdString();
}

TEST_F(RenderTest, StatementElementsWhereTheTableSays)
{
    const Ledger l = statement(3);
    EXPECT_GT(expectDocument(statementTemplate(), l.content()), 50);
    const auto pdf = readPdfWords(render(statementTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(findText(pdf[0], u"($40.00)"_qs).size(), 4u);  // balance and three lines
    EXPECT_EQ(findText(pdf[0], u"($160.00)"_qs).size(), 1u);
}

TEST_F(RenderTest, StatementWithoutInvoicesIsOnePageOfHeader)
{
    const Ledger l = statement(0);
    // The returned count is not checked here; each band check still runs.
    expectDocument(statementTemplate(), l.content());
    const auto pdf = readPdfWords(render(statementTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(findText(pdf[0], u"Page 1 of 1"_qs).size(), 1u);
    for (const auto& w : pdf[0])
        EXPECT_LT(w.top, 89.69) << "nothing below the header: " << w.text.toStdString();
}

TEST_F(RenderTest, StatementOverTwoPagesRepeatsHeaderAndFaxCommands)
{
    // 40 lines flow as 34 + 6, giving two pages.
    Ledger l = statement(40);
    l.variables[u"rvarStmntFaxWareNumber"_qs] = u"@@Number 555-0100@@"_qs;
    l.variables[u"rvarStmntFaxWareRef"_qs] = u"@@Ref Stmnt C1001@@"_qs;
    expectDocument(statementTemplate(), l.content());
    const auto pdf = readPdfWords(render(statementTemplate(), l.content()));
    ASSERT_EQ(pdf.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(findText(pdf[i], u"@@Ref Stmnt C1001@@"_qs).size(), 1u);
        EXPECT_EQ(findText(pdf[i], u"Account#"_qs).size(), 1u);
    }
    EXPECT_EQ(findText(pdf[0], u"Page 1 of 2"_qs).size(), 1u);
}

// Words that share a line must not touch: a text that runs into its neighbour
// reads as one word ("HAR000181,234,567.89)") or as two wrong ones.
void expectWordsApart(const davu::test::PdfPage& page, const char* where)
{
    // Every pair of words is compared, so this is quadratic in the words on the page.
    for (size_t i = 0; i < page.size(); ++i)
        for (size_t k = i + 1; k < page.size(); ++k) {
            const auto& a = page[i];
            const auto& b = page[k];
            // Two words count as sharing a line only when they overlap vertically by more than 0.3
            // mm. They touch when they overlap horizontally by more than 0.05 mm, which leaves
            // room for rounding in pdftotext's boxes.
            const bool sameLine = a.top < b.bottom - 0.3 && b.top < a.bottom - 0.3;
            const bool overlap = a.left < b.right - 0.05 && b.left < a.right - 0.05;
            EXPECT_FALSE(sameLine && overlap)
                << where << ": \"" << a.text.toStdString() << "\" runs into \"" << b.text.toStdString() << "\"";
        }
}

TEST_F(RenderTest, EveryPageOfALongStatementPrintsItsNumberAndTheCount)
{
    const Ledger l = statement(500);  // some 12 pages: a large customer's open invoices
    const auto pdf = readPdfWords(render(statementTemplate(), l.content()));
    // The page count comes from the page plan rather than a fixed number, so the check follows the
    // template's rows per page.
    const int count = int(planPages(statementTemplate(), 500).size());
    ASSERT_GE(count, 11);
    ASSERT_EQ(int(pdf.size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(findText(pdf[size_t(i)], u"Page %1 of %2"_qs.arg(i + 1).arg(count)).size(), 1u) << "page " << i + 1;
    davu::test::expectDocument(pdf, statementTemplate(), l.content());
}

TEST_F(RenderTest, LargeAmountsPrintWholeWhereTheTableSaysAndApart)
{
    Ledger inv = invoice(2);
    inv.lines[0][u"Price"_qs] = 12345678.0;
    inv.lines[0][u"Amount"_qs] = Currency::fromUnits(-1234567800);  // -123,456.78
    // A quantity a hair under 3 is expected to print as "3", and a large quantity with two
    // decimals as "1234567.25".
    inv.lines[1][u"## Shipped"_qs] = 2.9999999999999996;
    inv.lines[1][u"## Ordered"_qs] = 1234567.25;
    inv.main[u"Total Due"_qs] = Currency::fromUnits(-12345678900);  // -1,234,567.89
    inv.main[u"Merch Total"_qs] = Currency::fromWhole(98765432);
    Ledger stm = statement(2);
    // An account code that would run into a wide balance beside it, the case expectWordsApart
    // guards against.
    stm.main[u"Cust Acct"_qs] = u"HAR00018"_qs;
    stm.main[u"Cur Balance"_qs] = Currency::fromUnits(-12345678900);
    for (int i = 1; i <= 5; ++i)
        stm.main[u"Age_Bal_%1"_qs.arg(i)] = Currency::fromUnits(-99999999900);  // -9,999,999.99
    stm.lines[0][u"Amt Due"_qs] = Currency::fromUnits(-12345678900);
    // The templates are held by reference to the objects the template functions return, and the
    // ledgers to the locals above.
    const struct {
        const char* name;
        const Template& t;
        const Ledger& l;
        std::vector<const char*> whole;
    } documents[] = {
        {"invoice", invoiceTemplate(), inv, {"12,345,678.00", "($123,456.78)", "($1,234,567.89)", "3", "1234567.25"}},
        {"statement", statementTemplate(), stm, {"HAR00018", "($1,234,567.89)", "($9,999,999.99)"}},
    };
    for (const auto& d : documents) {
        const auto pdf = readPdfWords(render(d.t, d.l.content()));
        ASSERT_EQ(pdf.size(), 1u) << d.name;
        davu::test::expectDocument(pdf, d.t, d.l.content());
        for (const char* text : d.whole)
            EXPECT_FALSE(findText(pdf[0], QString::fromUtf8(text)).empty()) << d.name << ": " << text;
        expectWordsApart(pdf[0], d.name);
    }
}

// A page as pixels (grey levels) at 72 dots per inch: one dot per point.
QImage rasterize(const QString& pdf, const QTemporaryDir& dir)
{
    // Only the first page is converted, in grey, at 72 dpi. pdftoppm names it from the given
    // prefix, so the file read back is page-1.png.
    QProcess p;
    p.start(u"pdftoppm"_qs, {u"-r"_qs, u"72"_qs, u"-gray"_qs, u"-f"_qs, u"1"_qs, u"-l"_qs, u"1"_qs, u"-png"_qs, pdf,
                             dir.filePath(u"page"_qs)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(dir.filePath(u"page-1.png"_qs));
}

int greyAt(const QImage& img, double xMm, double yMm)
{
    // Millimetres inside the margins become pixel indices at 72 dpi, truncated: 8.0 mm gives
    // int(14.35 × 72 / 25.4) = 40.
    const auto px = [](double mm) { return int((mm + 6.35) * 72.0 / 25.4); };
    return qGray(img.pixel(px(xMm), px(yMm)));
}

TEST_F(RenderTest, BarsAreSilverAndTheLogoKeepsItsProportions)
{
    Ledger l = invoice(1);
    // A wide red logo: scaled to the box's width, a third of its height.
    l.logo = QImage(300, 60, QImage::Format_RGB32);
    l.logo.fill(Qt::black);
    const QImage page = rasterize(render(invoiceTemplate(), l.content()), dir);
    ASSERT_FALSE(page.isNull());
    // Silver bars read as grey level 192, give or take 12.
    EXPECT_NEAR(greyAt(page, 8.0, 52.4), 192, 12) << "address bar";
    EXPECT_NEAR(greyAt(page, 190.0, 86.9), 192, 12) << "column bar";
    EXPECT_NEAR(greyAt(page, 70.0, 20.5), 192, 12) << "remit-to bar";
    EXPECT_GT(greyAt(page, 8.0, 48.0), 240) << "below the bars: white paper";
    // Logo box 1.85..65.35 x 11.11..49.21; a 5:1 picture is 63.5 x 12.7, centred.
    EXPECT_LT(greyAt(page, 33.6, 30.16), 40) << "logo middle";
    EXPECT_GT(greyAt(page, 33.6, 14.0), 240) << "above the scaled logo";
    EXPECT_GT(greyAt(page, 33.6, 46.0), 240) << "below the scaled logo";
}

}  // namespace
