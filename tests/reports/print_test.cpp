// Printing through a real print path: a private CUPS scheduler whose queues write
// each job's document to a file (printqueue.h). The invoice goes to the default
// printer after the print dialog; under "FAXWAR" a statement goes to the fax
// printer with the four fax commands in the footer of every page. What arrives
// is read back with pdftotext and compared with the template tables.
#include "pdfwords.h"
#include "printqueue.h"
#include "reports/trmar.h"
#include "staffsession.h"
#include "ui/documents/delivery.h"

#include <QPrinter>
#include <QTemporaryDir>

namespace davu::test {
namespace {

class PrintTest : public ::testing::Test {
protected:
    static inline PrintQueue* queue = nullptr;

    static void SetUpTestSuite()
    {
        queue = new PrintQueue;
        if (queue->unavailable.isEmpty() && queue->error.isEmpty())
            queue->addQueue(u"DavuPrint"_qs) && queue->addQueue(u"DavuFax"_qs);
    }
    static void TearDownTestSuite()
    {
        delete queue;
        queue = nullptr;
    }

    TestServer server{documentsFixture()};
    QTemporaryDir work;
    QString oldDir = QDir::currentPath();
    DeliveryUi ui;
    QStringList printDialogs;  // the printer each print dialog opened on

    void SetUp() override
    {
        if (!queue->unavailable.isEmpty())
            GTEST_SKIP() << "no print scheduler: " << queue->unavailable.toStdString();
        ASSERT_TRUE(queue->error.isEmpty()) << "the print scheduler failed: " << queue->error.toStdString();
        server.setPassword(u"CLERK"_qs, kPassword, true);
        QDir::setCurrent(work.path());
        ui.printDialog = [this](QPrinter& p) {
            printDialogs << p.printerName();
            return true;
        };
    }
    void TearDown() override { QDir::setCurrent(oldDir); }
};

TEST_F(PrintTest, InvoicePrintsOnTheDefaultPrinterAfterTheDialog)
{
    StaffSession s(server);
    ASSERT_TRUE(s.started);
    PrintInvoice(s.sy, ui, u"10234"_qs);
    EXPECT_EQ(printDialogs, QStringList{u"DavuPrint"_qs});
    ASSERT_TRUE(queue->waitForOutput(u"DavuPrint"_qs)) << queue->log().toStdString();

    const auto pdf = readPdfWords(queue->outputOf(u"DavuPrint"_qs));
    ASSERT_EQ(pdf.size(), 1u);
    TrmAR rm(s.sy);
    ASSERT_TRUE(rm.ARGetInvoiceInfo(u"10234"_qs));
    rm.rbInvoiceStartFirstPass();
    EXPECT_GT(expectDocument(pdf, reports::invoiceTemplate(), rm.content(rm.rbInvoice)), 80);
    EXPECT_TRUE(findText(pdf[0], u"@@Number"_qs).empty()) << "fax labels start empty";
}

TEST_F(PrintTest, FaxPrinterGetsTheCommandsOnEveryPage)
{
    server.exec(u"UPDATE SY_Mastr SET \"Fax Ctrl\" = 'FAXWAR', Fax_Printer_Name = 'DavuFax'"_qs);
    QString rows;
    for (int i = 0; i < 40; ++i)  // two pages of open invoices
        rows += u"%1('C100', 'X%2', '2024-01-02', '2024-02-01', 'IN', 10, 10, 'Open')"_qs.arg(i ? u", " : u"")
                    .arg(i, 3, 10, QLatin1Char('0'));
    server.exec(
        u"INSERT INTO AR_INCTL (\"Cust Acct\", \"Invoice #\", \"Invoice Date\", \"Pmt Due Date\", Type, "
        u"\"Invc Amt\", \"Amt Due\", Status) VALUES "_qs
        + rows);
    StaffSession s(server);
    ASSERT_TRUE(s.started);
    ui.sendDialog = [](const QString&, TOvSendInfo&) { return true; };  // fax preset: confirmed
    DeliverStatement(s.sy, ui, u"C100"_qs);
    EXPECT_TRUE(printDialogs.isEmpty()) << "no print dialog for the fax printer";
    ASSERT_TRUE(queue->waitForOutput(u"DavuFax"_qs)) << queue->log().toStdString();
    EXPECT_TRUE(QDir(work.path()).entryList({u"*.pdf"_qs}, QDir::Files).isEmpty()) << "no PDF written";

    const auto pdf = readPdfWords(queue->outputOf(u"DavuFax"_qs));
    ASSERT_EQ(pdf.size(), 2u);
    const double footer = reports::footerTop(reports::statementTemplate());
    struct Command {
        const char* text;
        double left, top;
    };
    const Command commands[] = {{"@@Number 937-555-0300@@", 1.32, 1.85},
                                {"@@SenderName Casey Clerk@@", 1.32, 6.62},
                                {"@@Addressee Pat Doe@@", 77.26, 1.85},
                                {"@@Ref Stmnt C100@@", 77.26, 6.62}};
    for (size_t page = 0; page < pdf.size(); ++page)
        for (const Command& c : commands) {
            const auto found = findText(pdf[page], QString::fromLatin1(c.text));
            ASSERT_EQ(found.size(), 1u) << c.text << " on page " << page + 1;
            EXPECT_NEAR(found[0].left, c.left, kToleranceMm) << c.text;
            EXPECT_NEAR(found[0].top, footer + c.top, kToleranceMm) << c.text;
        }
}

}  // namespace
}  // namespace davu::test
