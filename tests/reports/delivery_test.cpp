// Invoice and statement delivery against a real zelmarcd: the send record's
// defaults, the three outcomes by "Fax Ctrl", the relay fax followed into the
// server's spool with its PDF parsed back, and the failures. The user's answers
// to the send dialog come from the test; PDFs go to a temporary working
// directory, as the program writes them to its own.
#include "../messaging/mimereader.h"
#include "pdfwords.h"
#include "staffsession.h"
#include "ui/documents/delivery.h"

#include <QDir>
#include <QTemporaryDir>

namespace davu::test {
namespace {

// Each test gets its own server built from the documents fixture, a temporary directory made
// current so the program's PDFs land where pdfsHere looks, and a DeliveryUi whose callbacks record
// the dialogs and count busy calls instead of showing anything.
class DeliveryTest : public ::testing::Test {
protected:
    TestServer server{documentsFixture()};
    QTemporaryDir work;
    // Captured at construction, before SetUp changes the current directory, so TearDown can put it
    // back for the tests that follow.
    QString oldDir = QDir::currentPath();
    std::unique_ptr<StaffSession> session;
    DeliveryUi ui;
    std::vector<std::pair<QString, TOvSendInfo>> dialogs;  // title and record the dialog was shown
    std::function<void(TOvSendInfo&)> answer;              // the user's changes; unset: cancel
    // Raised by setBusy(true) and lowered by setBusy(false); ending at zero means every busy on
    // was matched by an off, also when delivery threw.
    int busy = 0;

    void SetUp() override
    {
        server.setPassword(u"CLERK"_qs, kPassword, true);
        QDir::setCurrent(work.path());
        // The record is copied into dialogs before answer changes it, so dialogs keeps the
        // defaults as shown; with no answer set the dialog returns false, which is the cancel
        // path.
        ui.sendDialog = [this](const QString& title, TOvSendInfo& info) {
            dialogs.emplace_back(title, info);
            if (!answer)
                return false;
            answer(info);
            return true;
        };
        ui.setBusy = [this](bool on) { busy += on ? 1 : -1; };
    }
    void TearDown() override { QDir::setCurrent(oldDir); }

    // A new session replaces any earlier one; the sign-on check is EXPECT rather than ASSERT, so
    // the port's errors are printed and the caller still gets a reference to sy.
    TdmSY& signOn()
    {
        session = std::make_unique<StaffSession>(server);
        EXPECT_TRUE(session->started) << session->port.errors.join(u'\n').toStdString();
        return session->sy;
    }
    // The value is pasted into the SQL as given; the tests pass an empty string or FAXWAR.
    void setFaxCtrl(const QString& value) { server.exec(u"UPDATE SY_Mastr SET \"Fax Ctrl\" = '%1'"_qs.arg(value)); }
    // Only .eml files, sorted by name so that indexes into the list stay stable between calls.
    QStringList spooled() const { return QDir(server.spoolDir()).entryList({u"*.eml"_qs}, QDir::Files, QDir::Name); }
    MimeMessage message(const QString& name) const
    {
        QFile f(QDir(server.spoolDir()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return parseMime(f.readAll());
    }
    QStringList pdfsHere() const { return QDir(work.path()).entryList({u"*.pdf"_qs}, QDir::Files); }
};

TEST_F(DeliveryTest, InvoiceFaxedByRelayArrivesWithItsPdfAndLeavesNoFile)
{
    TdmSY& sy = signOn();
    // The answer turns on the cover page, picks option 3 and adds a comment; the expected mail
    // body below shows each of these in the fax control lines.
    answer = [](TOvSendInfo& i) {
        i.SendCoverPage = true;
        i.CoverPageOption = 3;
        i.Comments = u"Please call"_qs;
    };
    DeliverInvoice(sy, ui, u"C100"_qs, u"10234"_qs);

    // The dialog opened on the fax defaults: no invoice fax number or contact on
    // file for C100, so its FAX and Contact.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, u"Invoice");
    const TOvSendInfo& shown = dialogs[0].second;
    EXPECT_EQ(shown.SendOption, TOvSendInfo::Fax);
    EXPECT_EQ(shown.Subject, u"Invoice 10234");
    EXPECT_EQ(shown.FaxNumber, u"937-555-0300");
    EXPECT_EQ(shown.FaxToName, u"Pat Doe");
    EXPECT_EQ(shown.FaxFromName, u"Casey Clerk");
    // These three are the defaults; the answer's changes show up only in the mail, not in the
    // recorded copy.
    EXPECT_TRUE(shown.SendCoverPage);
    EXPECT_TRUE(shown.ConfirmFax);
    EXPECT_EQ(shown.CoverPageOption, 0);

    const QStringList mails = spooled();
    ASSERT_EQ(mails.size(), 1);
    const MimeMessage m = message(mails[0]);
    EXPECT_EQ(m.header("subject"), u"Invoice 10234");
    EXPECT_TRUE(m.header("to").contains(u"fax@zelmarc.example")) << m.header("to").toStdString();
    // The body starts with CRLF-separated control lines, with the number and the quoted recipient
    // name on one line, then the cover page line, and the user's comment follows directly after.
    EXPECT_TRUE(
        m.body.startsWith(u"FAXNUMBER: 937-555-0300,\"Pat Doe\"\r\nCONFIRMSEND: True\r\n"
                          u"COVERPAGE: Urgent!.cpe\r\nPlease call"_qs))
        << m.body.toStdString();
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].fileName, u"10234.pdf");

    // The attachment is the invoice: read it back.
    const QString copy = work.filePath(u"received.bin"_qs);
    // Saved as received.bin rather than .pdf so the later pdfsHere check counts only the program's
    // own file; readPdfWords reads from a path, hence the copy.
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(m.attachments[0].bytes);
    f.close();
    const auto pdf = readPdfWords(copy);
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(findText(pdf[0], u"Paper towels, 12 rolls"_qs).size(), 1u);
    for (const char* label : {"@@Number", "@@Ref"})
        EXPECT_TRUE(findText(pdf[0], QString::fromLatin1(label)).empty()) << "fax labels print empty";

    EXPECT_TRUE(pdfsHere().isEmpty()) << "10234.pdf deleted after sending";
    EXPECT_EQ(busy, 0) << "cursor restored";
}

// Two deliveries in a row for the same customer must use different attachment names, both shaped
// AR….pdf, and neither file may be left behind.
TEST_F(DeliveryTest, TwoStatementsInARowTravelUnderTwoNames)
{
    TdmSY& sy = signOn();
    answer = [](TOvSendInfo&) {};
    DeliverStatement(sy, ui, u"C200"_qs);
    DeliverStatement(sy, ui, u"C200"_qs);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].first, u"Statement");
    EXPECT_EQ(dialogs[0].second.Subject, u"Customer Statement");
    EXPECT_EQ(dialogs[0].second.FaxNumber, u"937-555-0401");      // the invoice fax number
    EXPECT_EQ(dialogs[0].second.FaxToName, u"Accounts Payable");  // and contact
    const QStringList mails = spooled();
    ASSERT_EQ(mails.size(), 2);
    const QString first = message(mails[0]).attachments.at(0).fileName;
    const QString second = message(mails[1]).attachments.at(0).fileName;
    EXPECT_TRUE(first.startsWith(u"AR") && first.endsWith(u".pdf")) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_TRUE(pdfsHere().isEmpty());
}

// With Fax Ctrl empty the PDF is written but nothing is mailed, so the file stays in the working
// directory.
TEST_F(DeliveryTest, WithoutTheRelayThePdfStaysAndNothingIsSent)
{
    setFaxCtrl(u""_qs);
    TdmSY& sy = signOn();
    answer = [](TOvSendInfo&) {};
    DeliverInvoice(sy, ui, u"C100"_qs, u"10234"_qs);
    EXPECT_TRUE(spooled().isEmpty());
    EXPECT_EQ(pdfsHere(), QStringList{u"10234.pdf"_qs});
}

// Under FAXWAR with a printer that does not exist, delivery throws an Error naming the printer,
// writes neither a PDF nor a mail, and the busy count still returns to zero.
TEST_F(DeliveryTest, FaxPrinterThatIsNotInstalledIsAClearError)
{
    setFaxCtrl(u"FAXWAR"_qs);
    server.exec(u"UPDATE SY_Mastr SET Fax_Printer_Name = 'No Such Fax 9'"_qs);
    TdmSY& sy = signOn();
    answer = [](TOvSendInfo&) {};
    try {
        DeliverInvoice(sy, ui, u"C100"_qs, u"10234"_qs);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(u"No Such Fax 9")) << e.text().toStdString();
    }
    EXPECT_TRUE(pdfsHere().isEmpty()) << "the printer form writes no PDF";
    EXPECT_TRUE(spooled().isEmpty());
    EXPECT_EQ(busy, 0);
}

TEST_F(DeliveryTest, FailedRelayLeavesThePdfAndReachesTheCaller)
{
    TdmSY& sy = signOn();
    // The spool cannot be written: the server answers the mail with an error.
    QDir(server.spoolDir()).removeRecursively();
    QFile blocker(server.spoolDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer = [](TOvSendInfo&) {};
    // The server's error reaches the caller as an Error; the PDF is kept because it was never
    // sent, and busy is back to zero.
    EXPECT_THROW(DeliverInvoice(sy, ui, u"C100"_qs, u"10234"_qs), Error);
    EXPECT_EQ(pdfsHere(), QStringList{u"10234.pdf"_qs});
    EXPECT_EQ(busy, 0);
}

// One delivery that should end silently: confirm false leaves answer unset so the dialog cancels,
// while the other cases confirm but name an invoice or a customer that is not on file.
struct QuietCase {
    const char* name;
    const char* account;
    const char* invoice;
    bool confirm;
};

class QuietDeliveryTest : public DeliveryTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietDeliveryTest, EndsWithoutOutputOrMessage)
{
    TdmSY& sy = signOn();
    if (GetParam().confirm)
        answer = [](TOvSendInfo&) {};
    DeliverInvoice(sy, ui, QString::fromLatin1(GetParam().account), QString::fromLatin1(GetParam().invoice));
    EXPECT_TRUE(spooled().isEmpty());
    EXPECT_TRUE(pdfsHere().isEmpty());
    EXPECT_TRUE(session->port.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Delivery, QuietDeliveryTest,
                         ::testing::Values(QuietCase{"dialog_cancelled", "C100", "10234", false},
                                           QuietCase{"invoice_not_on_file", "C100", "99999", true},
                                           QuietCase{"customer_not_on_file", "NOPE", "10234", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace davu::test
