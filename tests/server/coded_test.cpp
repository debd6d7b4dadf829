// Coded messages: keep-alive, relayed mail into the spool folder, files from the
// files folder (and nothing outside it), and codes the server does not know.
#include "tests/server/harness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// Sends coded messages over a signed-on corporate session of a fresh ZelmarcServer for each test.
// The cases cover a one-way keep-alive, file downloads limited to the server's files folder, and
// relayed mail written as a single .eml file into the spool folder. Malformed mail, an unwritable
// spool and unknown codes must each give an error. writeFile, spooled and readAll prepare and
// inspect the server's folders directly on disk, so each test checks what actually landed there.
const QByteArray kLogo("\xff\xd8\xff\xe0 a tiny logo", 16);

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // ASSERT_TRUE inside a helper returns only from the helper, so the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Lists only regular files, so a test can count the spooled messages.
QStringList spooled(const ZelmarcServer& s) { return QDir(s.spoolDir()).entryList({QStringLiteral("*")}, QDir::Files); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(KeepAlive, IsOneWayAndTheSessionGoesOn)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // The frame is written with no reply awaited. The next query getting its own result back shows
    // the session went on.
    c->sendRaw(proto::encode(proto::Coded{77, 0, proto::kKeepAlive, {Value(QStringLiteral("KeepAlive"))}}));
    const QueryResult r = c->query(QStringLiteral("SELECT 42"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows[0][0], Value(std::int64_t(42)));
}

struct FileCase {
    const char* name;
    QString path;
    bool served;
};

class FileDownload : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileDownload, ServesOnlyFilesInsideTheFilesFolder)
{
    ZelmarcServer server;
    writeFile(server.filesDir() + QStringLiteral("/InvcLogo.jpg"), kLogo);
    // This file sits in the server's own folder, outside the files folder, as the target of the
    // parent-folder case.
    writeFile(server.dir() + QStringLiteral("/x"), "outside the files folder");
    QFile::link(QStringLiteral("/etc/passwd"), server.filesDir() + QStringLiteral("/passwd-link"));
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // kGetFile takes the path as its one parameter. The outcome is ok even for a refused path, and
    // the refusal shows in the first reply parameter instead.
    const Outcome o = c->coded(proto::kGetFile, {Value(GetParam().path)});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // Served or not, the reply has three parameters: the first is the status and the third is the
    // file content, which is empty on refusal.
    ASSERT_EQ(o.params.size(), 3u);
    if (GetParam().served) {
        EXPECT_EQ(o.params[0], Value(QStringLiteral("OK")));
        EXPECT_EQ(o.params[2].toBytes(), kLogo);
    } else {
        EXPECT_NE(o.params[0], Value(QStringLiteral("OK")));
        EXPECT_TRUE(o.params[2].toBytes().isEmpty());
    }
}

// The client's backslash path with a leading folder and the bare name both reach the same file,
// and letter case does not matter. Refused paths are: climbing out with .. under either separator,
// an absolute path, a trailing separator, an empty path, a link leading out of the folder and a
// missing file.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileDownload,
    ::testing::Values(FileCase{"LogoByTheClientsPathInLowerCase", QStringLiteral("\\orvex\\invclogo.jpg"), true},
                      FileCase{"LogoByItsOwnName", QStringLiteral("InvcLogo.jpg"), true},
                      FileCase{"ParentFoldersWithSlashes", QStringLiteral("../../etc/passwd"), false},
                      FileCase{"AbsolutePath", QStringLiteral("/etc/passwd"), false},
                      FileCase{"ParentWithABackslash", QStringLiteral("..\\x"), false},
                      FileCase{"JustDotDot", QStringLiteral(".."), false},
                      FileCase{"EndsInASeparator", QStringLiteral("\\orvex\\"), false},
                      FileCase{"Empty", QString(), false},
                      FileCase{"LinkPointingOutside", QStringLiteral("passwd-link"), false},
                      FileCase{"MissingFile", QStringLiteral("\\orvex\\nothing.jpg"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The distributor lets corporate logins mail the customer's own domain.
ServerSetup mailSetup()
{
    ServerSetup s;
    s.extraArgs = {QStringLiteral("--mail-domains"), QStringLiteral("harbor.example")};
    return s;
}

// The headers end at the blank CRLF line. Attachment-name gives the attached files their names in
// order, list.pdf and then notes.txt.
const QString kMailText = QStringLiteral(
    "Subject: Compliance list\r\n"
    "To: buyer@harbor.example\r\n"
    "From: harborhq@kestrel.example\r\n"
    "Attachment: (Zelmarc will assign random FileNames)\r\n"
    "Attachment-name: list.pdf,notes.txt\r\n"
    "\r\n"
    "Locations that have not bought GLV100:\r\nStore 12");

TEST(RelayedMail, IsSpooledAsOneMimeMessageWithItsAttachments)
{
    ZelmarcServer server(mailSetup());
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const QByteArray pdf("%PDF-1.4 fake", 13);
    // After the text come the announced attachment count and then one byte array per file. Here
    // the count 2 matches the two arrays sent.
    const Outcome o =
        c->coded(proto::kRelayMail, {Value(kMailText), Value(std::int64_t(2)), Value(pdf), Value(QByteArray("n"))});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.params.at(0), Value(QStringLiteral("OK")));
    const QStringList files = spooled(server);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral(".eml")));
    const QByteArray mime = readAll(server.spoolDir() + QLatin1Char('/') + files[0]);
    // The spooled message keeps the To and Subject headers and adds X-Davu-User with the signed-on
    // login. It carries the body and each attachment base64-encoded under its announced file name.
    EXPECT_TRUE(mime.contains("\r\nTo: buyer@harbor.example\r\n"));
    EXPECT_TRUE(mime.contains("Subject: Compliance list\r\n"));
    EXPECT_TRUE(mime.contains("X-Davu-User: HARBORHQ\r\n"));
    EXPECT_TRUE(mime.contains("filename=\"list.pdf\""));
    EXPECT_TRUE(mime.contains("filename=\"notes.txt\""));
    EXPECT_TRUE(mime.contains(pdf.toBase64()));
    EXPECT_TRUE(mime.contains(QByteArray("Locations that have not bought GLV100:\r\nStore 12").toBase64()));
}

TEST(RelayedMail, ALineBreakInsideAHeaderValueCannotAddAHeader)
{
    ZelmarcServer server(mailSetup());
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // A lone CR inside the Subject value is followed by text shaped like a Bcc header. The spooled
    // message must not contain Bcc after either a CR or an LF.
    const QString text = QStringLiteral(
        "Subject: hello\rBcc: victim@else.example\r\nTo: buyer@harbor.example\r\nFrom: "
        "harborhq@kestrel.example\r\n\r\nbody");
    ASSERT_TRUE(c->coded(proto::kRelayMail, {Value(text), Value(std::int64_t(0))}).ok);
    const QStringList files = spooled(server);
    ASSERT_EQ(files.size(), 1);
    const QByteArray mime = readAll(server.spoolDir() + QLatin1Char('/') + files[0]);
    EXPECT_FALSE(mime.contains("\nBcc:"));
    EXPECT_FALSE(mime.contains("\rBcc:"));
}

struct BadMailCase {
    const char* name;
    std::vector<Value> params;
    QString error;
};

class BadMail : public ::testing::TestWithParam<BadMailCase> {};

TEST_P(BadMail, IsRefusedAndNothingIsSpooled)
{
    ZelmarcServer server(mailSetup());
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    // Each case's parameters are sent as they are, so a short list also tests a missing count.
    const Outcome o = c->coded(proto::kRelayMail, GetParam().params);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(GetParam().error)) << o.error.toStdString();
    // A refused mail leaves the spool folder with no files at all.
    EXPECT_TRUE(spooled(server).isEmpty());
}

// The expected errors, in order: two files announced but one array sent, no count at all, no To
// header, and a To value that is not an address.
INSTANTIATE_TEST_SUITE_P(
    Mails, BadMail,
    ::testing::Values(BadMailCase{"MoreFilesAnnouncedThanSent",
                                  {Value(kMailText), Value(std::int64_t(2)), Value(QByteArray("x"))},
                                  QStringLiteral("announces 2 attached files but carries 1")},
                      BadMailCase{"NoCount", {Value(kMailText)}, QStringLiteral("number of attached files")},
                      BadMailCase{"NoRecipient",
                                  {Value(QStringLiteral("Subject: s\r\nFrom: a@b.example\r\n\r\nbody")),
                                   Value(std::int64_t(0))},
                                  QStringLiteral("no recipient")},
                      BadMailCase{"RecipientNotAnAddress",
                                  {Value(QStringLiteral("Subject: s\r\nTo: nobody\r\nFrom: a@b.example\r\n\r\nbody")),
                                   Value(std::int64_t(0))},
                                  QStringLiteral("not a mail address")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelayedMail, ASpoolFolderThatCannotBeWrittenGivesAnError)
{
    ServerSetup setup = mailSetup();
    // spoolIsAFile puts a plain file where the spool folder should be, so writing a message there
    // has to fail.
    setup.spoolIsAFile = true;
    ZelmarcServer server(setup);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->coded(proto::kRelayMail, {Value(kMailText), Value(std::int64_t(0))});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("spool"))) << o.error.toStdString();
    // The blocking file keeps its content, and no file whose name contains .eml appears in the
    // server's folder.
    EXPECT_EQ(readAll(server.spoolDir()), QByteArray("not a folder"));
    EXPECT_EQ(QDir(server.dir()).entryList({QStringLiteral("*.eml*")}, QDir::Files).size(), 0);
}

struct UnknownCodeCase {
    const char* name;
    std::int32_t code;
};

class UnknownCodes : public ::testing::TestWithParam<UnknownCodeCase> {};

TEST_P(UnknownCodes, AnswerWithAnError)
{
    ZelmarcServer server;
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->coded(GetParam().code, {Value(QStringLiteral("ABC"))});
    EXPECT_FALSE(o.ok);
    // The error is exactly this text followed by the code in decimal, so code -1 gives "unknown
    // coded message -1".
    EXPECT_EQ(o.error, QStringLiteral("unknown coded message %1").arg(GetParam().code));
}

// kServerDirectory is answered as unknown here, where the server is not in directory mode.
INSTANTIATE_TEST_SUITE_P(Codes, UnknownCodes,
                         ::testing::Values(UnknownCodeCase{"NeverUsed", 8123},
                                           UnknownCodeCase{"DirectoryOutsideDirectoryMode", proto::kServerDirectory},
                                           UnknownCodeCase{"Negative", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
