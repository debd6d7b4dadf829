// The documents with real data: `davu --pdf` against a real zelmarcd with the
// fixture documents.sql, signed on as the staff clerk CLERK under "ZonveyAR".
// Each PDF is read back with pdftotext and compared with the template tables,
// filled from the report module's own queries in this process, and with the
// values of the fixture written out by hand.
#include "pdfwords.h"
#include "staffsession.h"
#include "reports/pdfdocuments.h"
#include "reports/trmar.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace davu::test {
namespace {


// exitCode stays -1 unless the process ended normally, so a crash or a kill after the timeout both
// read as -1; err holds everything the process wrote to standard error.
struct RunResult {
    int exitCode = -1;
    QString err;
};

// Each test gets its own server from the documents fixture and a temporary working directory,
// which is where runPdf starts the program and where the logo tests put their files.
class DocumentsTest : public ::testing::Test {
protected:
    TestServer server{documentsFixture()};
    QTemporaryDir work;

    void SetUp() override { server.setPassword(u"CLERK"_qs, kPassword, true); }

    // Runs the program in work with the server address, its CA file, the document to make, the
    // output path, user clerk and app kStaffApp, then any extra arguments; the password goes in on
    // stdin, so a test can pass a wrong one.
    RunResult runPdf(const QString& what, const QString& out, const QStringList& more = {},
                     const QString& password = kPassword)
    {
        QProcess p;
        p.setWorkingDirectory(work.path());
        p.start(QStringLiteral(DAVU_BINARY),
                QStringList{u"127.0.0.1:%1"_qs.arg(server.port()), u"--ca"_qs, server.caFile(), u"--pdf"_qs, what,
                            u"--out"_qs, out, u"--user"_qs, u"clerk"_qs, u"--password-stdin"_qs, u"--app"_qs, kStaffApp}
                    + more);
        p.write((password + u'\n').toUtf8());
        p.closeWriteChannel();
        // Waits up to two minutes; on timeout the process is killed and reaped, so exitStatus is
        // not NormalExit and the result reads -1.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QString out(const char* name) { return work.filePath(QString::fromLatin1(name)); }
};

// Top of the first place where `text` printed on the page; -1 when it did not.
double topOf(const PdfPage& page, const QString& text)
{
    const auto found = findText(page, text);
    return found.empty() ? -1 : found.front().top;
}

// Checks the invoice twice: against the template filled in-process from TrmAR's own content for
// the same invoice, and against fixed positions for values taken from the fixture.
TEST_F(DocumentsTest, InvoicePrintsEveryElementWhereTheTableSays)
{
    const RunResult r = runPdf(u"invoice:10234"_qs, out("10234.pdf"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto pdf = readPdfWords(out("10234.pdf"));
    ASSERT_EQ(pdf.size(), 1u);

    StaffSession s(server);
    ASSERT_TRUE(s.started) << s.port.errors.join(u'\n').toStdString();
    TrmAR rm(s.sy);
    ASSERT_TRUE(rm.ARGetInvoiceInfo(u"10234"_qs));
    // The content is taken after the first pass has run; expectDocument's result must exceed 80
    // for the page to pass.
    rm.rbInvoiceStartFirstPass();
    EXPECT_GT(expectDocument(pdf, reports::invoiceTemplate(), rm.content(rm.rbInvoice)), 80);

    // The values themselves, as the fixture has them.
    const PdfPage& p = pdf[0];
    // Detail rows are measured from the bottom of the template's header: the first item's text top
    // is top + 0.79, the second is one 4.76 row lower, and the summary values sit below two rows
    // of items.
    const double top = reports::invoiceTemplate().header.height;
    struct Row {
        const char* text;
        double top;
    };
    const Row rows[] = {
        {"Zelmarc Supply", 24.34},
        {"100 Commerce Way", 28.57},  // no second address line:
        {"Dayton, OH 45402", 32.81},
        {"937-555-0100", 37.04},  // city line moves up,
        {"937-555-0199", 41.27},  // fax on line 4
        {"5-Mar-2024", 18.79},
        {"PO-7781", 23.81},
        {"Net 30", 36.51},
        {"Paper towels, 12 rolls", top + 0.79},
        {"Gloves nitrile large", top + 4.76 + 0.79},
        {"$3,703.50", top + 0.79},
        {"1,234.50", top + 0.79},
        {"($82.50)", top + 4.76 + 0.79},
        {"7.25%", top + 2 * 4.76 + 11.91},
        {"$1,550.50", top + 2 * 4.76 + 31.22},
    };
    // A value that did not print at all gives -1 from topOf and fails here, labelled with its
    // text.
    for (const Row& row : rows)
        EXPECT_NEAR(topOf(p, QString::fromUtf8(row.text)), row.top, kToleranceMm) << row.text;
    EXPECT_TRUE(findText(p, u"Internal note"_qs).empty()) << "a line not marked printable";
    EXPECT_EQ(findText(p, u"Remit To:"_qs).size(), 1u);
}

// Invoice 10235 has no printable lines, so its summary begins right at the header's height; the
// total sits 31.22 below it, just as $1,550.50 sits 31.22 below the two items in the test above.
TEST_F(DocumentsTest, NegativeTotalAndEmptyMiscCaption)
{
    ASSERT_EQ(runPdf(u"invoice:10235"_qs, out("10235.pdf")).exitCode, 0);
    const auto pdf = readPdfWords(out("10235.pdf"));
    ASSERT_EQ(pdf.size(), 1u);
    const double summaryTop = reports::invoiceTemplate().header.height;  // no printable lines
    EXPECT_NEAR(topOf(pdf[0], u"($25.00)"_qs), summaryTop + 31.22, kToleranceMm);
    EXPECT_NEAR(topOf(pdf[0], u"Merch Total"_qs), summaryTop + 2.38, kToleranceMm);
}

struct MissingCase {
    const char* name;
    const char* what;
};

class NotOnFileTest : public DocumentsTest, public ::testing::WithParamInterface<MissingCase> {};

// Run for both an invoice and a statement; the .part name is checked as well, so no partial output
// may be left either.
TEST_P(NotOnFileTest, ExitsThreeAndWritesNothing)
{
    const RunResult r = runPdf(QString::fromLatin1(GetParam().what), out("none.pdf"));
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"is not on file")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out("none.pdf")));
    EXPECT_FALSE(QFile::exists(out("none.pdf.part")));
}

INSTANTIATE_TEST_SUITE_P(Documents, NotOnFileTest,
                         ::testing::Values(MissingCase{"invoice", "invoice:99999"},
                                           MissingCase{"statement", "statement:NOPE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wrong password exits 4, not 3, so a refused sign-on can be told apart from a document that is
// not on file.
TEST_F(DocumentsTest, RefusedSignOnIsNotANotOnFile)
{
    const RunResult r = runPdf(u"invoice:10234"_qs, out("x.pdf"), {}, u"wrong"_qs);
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out("x.pdf")));
}

TEST_F(DocumentsTest, StatementOrdersByDueDateKeepingTheServersOrderOnTies)
{
    // The run and the in-process report both use 15 March 2024 as the print date, so their
    // contents agree.
    const RunResult r = runPdf(u"statement:C100"_qs, out("s.pdf"), {u"--as-of"_qs, u"2024-03-15"_qs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto pdf = readPdfWords(out("s.pdf"));
    ASSERT_EQ(pdf.size(), 1u);

    StaffSession s(server);
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(s.sy.OvGetCustInfo(u"C100"_qs));
    s.sy.qrecArOpts.open();
    TrmAR rm(s.sy);
    rm.setPrintDate(QDate(2024, 3, 15));
    rm.ARGetCustOpenInvoices(u"C100"_qs);
    rm.rbStatementStartFirstPass();
    EXPECT_GT(expectDocument(pdf, reports::statementTemplate(), rm.content(rm.rbStatement)), 50);

    const PdfPage& p = pdf[0];
    // The first detail row's text top; IM, IZ and IA follow one 4.76 row apart, which is the
    // due-date order with ties kept in the server's order.
    const double first = 89.69 + 0.26 + 0.27;
    EXPECT_NEAR(topOf(p, u"IM"_qs), first, kToleranceMm);
    EXPECT_NEAR(topOf(p, u"IZ"_qs), first + 4.76, kToleranceMm);
    EXPECT_NEAR(topOf(p, u"IA"_qs), first + 2 * 4.76, kToleranceMm);
    EXPECT_NEAR(topOf(p, u"15-Mar-2024"_qs), 24.08, kToleranceMm);
    const auto city = findText(p, u"Dayton, OH 45402"_qs);  // the company's and the customer's
    ASSERT_EQ(city.size(), 2u);
    EXPECT_NEAR(city[1].top, 69.85, kToleranceMm);
    EXPECT_NEAR(topOf(p, u"Zelmarc Supply"_qs), 11.64, kToleranceMm);
    EXPECT_EQ(findText(p, u"($40.00)"_qs).size(), 3u);  // balance, invoice amount and amount due of IM
}

TEST_F(DocumentsTest, StatementWithoutOpenInvoicesIsTheHeaderAlone)
{
    // C200 has no open invoices, so the statement is one page and every word lies above 89.69,
    // where the first detail row starts in C100's statement.
    ASSERT_EQ(runPdf(u"statement:C200"_qs, out("c200.pdf")).exitCode, 0);
    const auto pdf = readPdfWords(out("c200.pdf"));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(findText(pdf[0], u"Page 1 of 1"_qs).size(), 1u);
    for (const PdfWord& w : pdf[0])
        EXPECT_LT(w.top, 89.69) << w.text.toStdString();
}

// The logo in the working directory, by any letter case; a file that is not a
// picture leaves the box empty.
struct LogoCase {
    const char* name;
    const char* file;
    QByteArray bytes;
    int images;
    bool onServer = false;  // the server holds the logo for the client to fetch
};

class LogoTest : public DocumentsTest, public ::testing::WithParamInterface<LogoCase> {};

// A 120 by 40 solid-colour picture encoded as JPEG in memory, a readable logo for the cases that
// need one.
QByteArray jpegBytes()
{
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(QColor(20, 60, 140));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return b;
}

TEST_P(LogoTest, LogoBoxFilledOnlyByAReadablePicture)
{
    const LogoCase& c = GetParam();
    if (*c.file) {
        QFile f(work.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    if (c.onServer) {
        // The server keeps the logo as invclogo.jpg, and the run is expected to leave it in the
        // working directory as InvcLogo.jpg.
        QFile f(QDir(server.filesDir()).filePath(u"invclogo.jpg"_qs));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegBytes());
    }
    // Both documents are written to the same logo.pdf one after the other, and each must carry the
    // case's image count.
    for (const char* what : {"statement:C100", "invoice:10234"}) {
        const RunResult r = runPdf(QString::fromLatin1(what), out("logo.pdf"));
        ASSERT_EQ(r.exitCode, 0) << what << ": " << r.err.toStdString();
        EXPECT_EQ(pdfImageCount(out("logo.pdf")), c.images) << what;
    }
    if (c.onServer)
        EXPECT_TRUE(QFile::exists(work.filePath(u"InvcLogo.jpg"_qs)));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, LogoTest,
    ::testing::Values(LogoCase{"missing", "", {}, 0}, LogoCase{"stored_name", "InvcLogo.jpg", jpegBytes(), 1},
                      LogoCase{"lower_case_name", "invclogo.jpg", jpegBytes(), 1},
                      LogoCase{"not_a_jpeg", "InvcLogo.jpg", QByteArray("<html>not found</html>"), 0},
                      LogoCase{"fetched_from_the_server", "", {}, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected reason is the text the system gives for a missing directory, matched alongside the
// native form of the path.
TEST_F(DocumentsTest, AFolderThatDoesNotExistIsNamedWithTheSystemsReason)
{
    const QString target = work.filePath(u"no such folder/10234.pdf"_qs);
    const RunResult r = runPdf(u"invoice:10234"_qs, target);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(target))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"No such file or directory"_qs)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(DocumentsTest, HeadingOffHidesTheRemitToBlock)
{
    // With the heading flag set to N, the invoice drops the Remit To block along with the
    // company's name and address.
    server.exec(u"UPDATE OB_CBOPT SET \"PP_Invc_PrintNameHeading?\" = 'N'"_qs);
    ASSERT_EQ(runPdf(u"invoice:10234"_qs, out("n.pdf")).exitCode, 0);
    const auto pdf = readPdfWords(out("n.pdf"));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_TRUE(findText(pdf[0], u"Remit To:"_qs).empty());
    EXPECT_TRUE(findText(pdf[0], u"Zelmarc Supply"_qs).empty());
    EXPECT_TRUE(findText(pdf[0], u"100 Commerce Way"_qs).empty());
}

TEST_F(DocumentsTest, WarehouseHeadingHasNoFaxLine)
{
    // With the warehouse address flag on, the heading comes from the user's warehouse; this is
    // checked on the report's variables directly, with no PDF run.
    server.exec(u"UPDATE SY_USERS SET ODUseWHAddressFlag = 'Y'"_qs);
    StaffSession s(server);
    ASSERT_TRUE(s.started);
    TrmAR rm(s.sy);
    rm.rbSetCompanyNameHeading(rm.rbInvoice, reports::invoiceHeadingLabels());
    const auto& v = rm.rbInvoice.variables;
    EXPECT_EQ(v.value(u"rvarInvcCompName"_qs), u"Zelmarc North Warehouse");
    EXPECT_EQ(v.value(u"rvarInvcCompInfo1"_qs), u"9 Dock Road");
    EXPECT_EQ(v.value(u"rvarInvcCompInfo2"_qs), u"Akron, OH  44301");
    EXPECT_EQ(v.value(u"rvarInvcCompInfo3"_qs), u"330-555-0100");
    // The warehouse heading has no fax, so lines four and five are empty, whereas the company's
    // heading below carries its fax on line four.
    EXPECT_EQ(v.value(u"rvarInvcCompInfo4"_qs), u"");
    EXPECT_EQ(v.value(u"rvarInvcCompInfo5"_qs), u"");

    // A warehouse code that names no warehouse gives the company's heading.
    server.exec(u"UPDATE SY_USERS SET UserWHCode = 'GONE'"_qs);
    // Called after the update and before the heading is rebuilt, so the changed warehouse code is
    // the one the heading sees.
    s.sy.OvOpenSessionRecords();
    rm.rbSetCompanyNameHeading(rm.rbInvoice, reports::invoiceHeadingLabels());
    EXPECT_EQ(rm.rbInvoice.variables.value(u"rvarInvcCompName"_qs), u"Zelmarc Supply");
    EXPECT_EQ(rm.rbInvoice.variables.value(u"rvarInvcCompInfo4"_qs), u"937-555-0199");
}

TEST_F(DocumentsTest, OpenInvoicesProgressTextIsShownAndCleared)
{
    StaffSession s(server);
    ASSERT_TRUE(s.started);
    TrmAR rm(s.sy);
    rm.ARGetCustOpenInvoices(u"C100"_qs);
    // The last two entries of panelHistory[1] are the progress message and then an empty string,
    // meaning the message was cleared.
    EXPECT_EQ(s.port.panelHistory[1].mid(s.port.panelHistory[1].size() - 2),
              (QStringList{u"Downloading Open Customer Invoices..."_qs, QString()}));
    EXPECT_EQ(rm.qryArInCtl.visibleCount(), 3);
}

}  // namespace
}  // namespace davu::test
