// The mail and logo services against a real zelmarcd: what the client sends
// arrives in the server's spool as a MIME message whose headers, text and
// attachments are read back and compared; the logo lands in the working
// directory; a missing file or a dropped connection sends nothing and says so.
#include "core/errors.h"
#include "data/tdmsy.h"
#include "messaging/mailservices.h"
#include "mimereader.h"
#include "net/connection.h"
#include "recordingport.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace davu {
namespace {

using test::RecordingWindowPort;
using test::TestServer;

// Rows the test server starts with: one SY_Mastr row whose "Fax Ctrl" is 'RELAY' and whose lock
// and remote-access flags are 'N' and 'Y', and one AR_CORPS row for the login BUYER that
// MailSession signs on with.
const QString kFixture = QStringLiteral(R"sql(
INSERT INTO SY_Mastr (Comp_Name, Domain_Name, "Fax Ctrl", "System Locked?", SysAllowRemoteAccessFlag)
  VALUES ('Kestrel Supply', 'kestrel.example', 'RELAY', 'N', 'Y');
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode, CAAlertToAddress)
  VALUES ('BUYER', 'Acme Buying', 'ACME', '', 'alerts@acme.example');
)sql");

// The same address as CAAlertToAddress in the fixture; the tests pass it as both To and From.
const QString kAlerts = QStringLiteral("alerts@acme.example");

// A server with the fixture, and the system data module signed on to it.
struct MailSession {
    // Declared first, so it is built before the connection signs on to it and destroyed after the
    // connection and sy.
    TestServer server;
    std::unique_ptr<Connection> connection;
    TdmSY sy;
    RecordingWindowPort port;

    // Order matters: the password must exist before connectSignedOn signs on with it, and sy is
    // given the connection before the port that records its status panels.
    MailSession() : server(test::ServerOptions{kFixture, false, {}})
    {
        server.setPassword(QStringLiteral("BUYER"), QStringLiteral("pw"));
        connection = test::connectSignedOn(server, QStringLiteral("BUYER"), QStringLiteral("pw"));
        // get() leaves ownership with the unique_ptr member, so the connection lives as long as
        // the session.
        sy.OvInitSYData(connection.get());
        sy.setWindowPort(&port);
    }

    // Only *.eml files, sorted by name; an empty list means nothing was sent.
    QStringList spooled() const
    {
        return QDir(server.spoolDir()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    }
    // Uses EXPECT rather than ASSERT because ASSERT macros can only return from void functions.
    // With no file, files.value(0) is an empty name, so the open fails and empty bytes are parsed,
    // and the caller's checks fail too.
    test::MimeMessage onlyMessage() const
    {
        const QStringList files = spooled();
        EXPECT_EQ(files.size(), 1);
        QFile f(QDir(server.spoolDir()).filePath(files.value(0)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return test::parseMime(f.readAll());
    }
};

// Runs a test inside a fresh working directory (the logo is written there).
class InTempDir {
public:
    // dir_ is declared first, so it is created before old_ and before the body switches into it;
    // the destructor body restores the old directory before dir_ is destroyed, so the temporary
    // directory is not current when it is removed.
    InTempDir() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~InTempDir() { QDir::setCurrent(old_); }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString old_;
};

// Returns the path so calls can sit inside list initialisers; the QFile closes when it goes out of
// scope, so the bytes are on disk before the code under test reads them.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(RelayedMail, ArrivesInTheSpoolWithItsHeadersAndTheBodyUnchanged)
{
    MailSession s;
    // Tabs, doubled blanks, CRLFs and three trailing line breaks all have to survive the trip
    // through the server.
    const QString body = QStringLiteral(
        "The following is a list of locations to be contacted regarding Product Non-Compliance.\r\n\r\n"
        "Product:  \tSurgical Gloves\r\nCode:     \tGLV-100 M\r\n\r\nStore 12  in  Dayton, OH\r\n"
        "YTD Qty: 12.5     Last Order Date: 5-Mar-2024\r\n\r\n\r\n");
    EXPECT_TRUE(OvZSendMailMsg(s.sy, QStringLiteral("Product Non-Compliance List"), kAlerts, kAlerts, body));
    const test::MimeMessage m = s.onlyMessage();
    EXPECT_EQ(m.header("Subject"), "Product Non-Compliance List");
    EXPECT_EQ(m.header("To"), kAlerts);
    EXPECT_EQ(m.header("From"), kAlerts);
    // This header carries the signed-on login, not the From address.
    EXPECT_EQ(m.header("X-Davu-User"), "BUYER");
    EXPECT_EQ(m.body, body);
    EXPECT_TRUE(m.attachments.empty());
}

TEST(RelayedMail, CarriesEveryAttachedFileWholeUnderItsName)
{
    MailSession s;
    InTempDir work;
    QByteArray binary;
    // 70000 bytes is more than 65536; because 7 and 256 share no factor, each run of 256 values of
    // i hits every byte, e.g. i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7 % 256));  // every byte value, zeros included
    // A short file with high bytes, the large binary one and an empty one, expected back in this
    // order.
    const QStringList files = {writeFile(work.path("a.pdf"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"),
                               writeFile(work.path("b.pdf"), binary), writeFile(work.path("c.txt"), QByteArray())};
    EXPECT_TRUE(OvZSendMailMsgWithAtts(s.sy, "Invoice 100234", kAlerts, kAlerts, "See attached.", files));
    const test::MimeMessage m = s.onlyMessage();
    EXPECT_EQ(m.body, "See attached.");
    ASSERT_EQ(m.attachments.size(), 3u);
    EXPECT_EQ(m.attachments[0].fileName, "a.pdf");
    EXPECT_EQ(m.attachments[0].bytes, QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_EQ(m.attachments[1].fileName, "b.pdf");
    EXPECT_EQ(m.attachments[1].bytes, binary);
    EXPECT_EQ(m.attachments[2].fileName, "c.txt");
    EXPECT_TRUE(m.attachments[2].bytes.isEmpty());
    for (const QString& f : files)
        EXPECT_TRUE(QFile::exists(f)) << "the caller's files stay";
}

TEST(RelayedMail, AMissingAttachmentIsAnErrorAndNothingIsSent)
{
    MailSession s;
    InTempDir work;
    // The second path is never written, so that file does not exist.
    const QStringList files = {writeFile(work.path("a.pdf"), "x"), work.path("missing.pdf")};
    try {
        OvZSendMailMsgWithAtts(s.sy, "Invoice 1", kAlerts, kAlerts, "B", files);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("missing.pdf")) << e.text().toStdString();
    }
    // The error comes before anything reaches the spool.
    EXPECT_TRUE(s.spooled().isEmpty());
    EXPECT_TRUE(OvZSendMailMsg(s.sy, "After", kAlerts, kAlerts, "B")) << "the connection is still usable";
}

TEST(InvoiceLogo, IsStoredInTheWorkingDirectoryAndTheStatusPanelCleared)
{
    MailSession s;
    InTempDir work;
    // Explicit lengths keep exactly 4 and 2 bytes; 4 + 5000 + 2 = 5006 bytes in all.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(5000, '\x11') + QByteArray("\xFF\xD9", 2);
    // The server keeps the logo under a lower-case name; the client writes InvcLogo.jpg.
    writeFile(QDir(s.server.filesDir()).filePath("invclogo.jpg"), jpeg);
    // A stale file that the download must overwrite.
    writeFile(work.path("InvcLogo.jpg"), "an older logo");
    EXPECT_TRUE(OvZGetInvoiceLogo(s.sy));
    QFile f(work.path("InvcLogo.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jpeg) << "replaced whole";
    EXPECT_EQ(QDir(work.path(".")).entryList(QDir::Files), QStringList{"InvcLogo.jpg"}) << "no temporary file left";
    // The panel shows the download text and is then emptied.
    EXPECT_EQ(s.port.panelHistory[1], (QStringList{"Downloading Company Logo...", ""}));
}

TEST(InvoiceLogo, ALogoTheServerDoesNotHaveGivesFalseAndNoFile)
{
    MailSession s;
    InTempDir work;
    // The server's files directory holds no invclogo.jpg in this test.
    EXPECT_FALSE(OvZGetInvoiceLogo(s.sy));
    EXPECT_FALSE(QFile::exists(work.path("InvcLogo.jpg")));
    // The panel is left empty.
    EXPECT_EQ(s.port.panels[1], "");
}

TEST(DroppedConnection, MailAndLogoRaiseAConnectionErrorAndClearTheStatusPanel)
{
    MailSession s;
    InTempDir work;
    writeFile(QDir(s.server.filesDir()).filePath("invclogo.jpg"), "logo");
    // Killed before any call, so every call below finds the connection gone.
    s.server.kill();
    EXPECT_THROW(OvZSendMailMsg(s.sy, "S", kAlerts, kAlerts, "B"), ConnectionError);
    EXPECT_THROW(OvZSendMailMsgWithAtts(s.sy, "S", kAlerts, kAlerts, "B", {writeFile(work.path("a.pdf"), "x")}),
                 ConnectionError);
    EXPECT_THROW(OvZGetInvoiceLogo(s.sy), ConnectionError);
    // The panel is cleared even though the logo call threw.
    EXPECT_EQ(s.port.panelHistory[1], (QStringList{"Downloading Company Logo...", ""}));
    EXPECT_FALSE(QFile::exists(work.path("InvcLogo.jpg")));
}

}  // namespace
}  // namespace davu
