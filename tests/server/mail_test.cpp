// The relayed mail text as clients write it, the addresses the server accepts,
// and the MIME message it spools.
#include "core/errors.h"
#include "server/mail/mail.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

// One row of the table below: the raw text a client relays and the fields parseRelayedMail should
// return for it. The attachments are the names the parser is expected to list, in order, and the
// body is compared exactly.
struct ParseCase {
    const char* name;
    QString text;
    QString subject, to, from;
    QStringList attachments;
    QString body;
};

class MailText : public ::testing::TestWithParam<ParseCase> {};

// Each field is checked on its own, so a failing case names the field that differs and not only
// the whole mail.
TEST_P(MailText, SplitsIntoHeadersAndAnUnchangedBody)
{
    const ParseCase& c = GetParam();
    // The header block ends at the first empty line (CRLF CRLF). Everything after it is the body,
    // kept byte for byte: a trailing CRLF is kept, and none is added where the text has none.
    const RelayedMail m = parseRelayedMail(c.text);
    EXPECT_EQ(m.subject, c.subject);
    EXPECT_EQ(m.to, c.to);
    EXPECT_EQ(m.from, c.from);
    EXPECT_EQ(m.attachmentNames, c.attachments);
    EXPECT_EQ(m.body, c.body);
}

// EmptyBody shows that a "Subject:" with nothing after it gives an empty subject and that a text
// ending right after the empty line gives an empty body. BodyThatLooksLikeHeaders shows that only
// the first empty line splits the text, so a later "To:" stays body text. In ThreeAttachments the
// names come from the comma-separated Attachment-name value, and the Attachment header adds none.
// The last argument names each instance after the row's name field.
INSTANTIATE_TEST_SUITE_P(
    Texts, MailText,
    ::testing::Values(
        ParseCase{"NoAttachments",
                  QStringLiteral("Subject: Hi\r\nTo: a@b.example\r\nFrom: c@d.example\r\n\r\nline 1\r\nline 2"),
                  QStringLiteral("Hi"),
                  QStringLiteral("a@b.example"),
                  QStringLiteral("c@d.example"),
                  {},
                  QStringLiteral("line 1\r\nline 2")},
        ParseCase{"ThreeAttachments",
                  QStringLiteral("Subject: Files\r\nTo: a@b.example\r\nFrom: c@d.example\r\n"
                                 "Attachment: (Zelmarc will assign random FileNames)\r\n"
                                 "Attachment-name: a.pdf,b.pdf,c.txt\r\n\r\nbody\r\n"),
                  QStringLiteral("Files"),
                  QStringLiteral("a@b.example"),
                  QStringLiteral("c@d.example"),
                  {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.txt")},
                  QStringLiteral("body\r\n")},
        ParseCase{"EmptyBody",
                  QStringLiteral("Subject: \r\nTo: a@b.example\r\nFrom: c@d.example\r\n\r\n"),
                  QString(),
                  QStringLiteral("a@b.example"),
                  QStringLiteral("c@d.example"),
                  {},
                  QString()},
        ParseCase{"BodyThatLooksLikeHeaders",
                  QStringLiteral("Subject: s\r\nTo: a@b.example\r\nFrom: c@d.example\r\n\r\nTo: someone@else.example"),
                  QStringLiteral("s"),
                  QStringLiteral("a@b.example"),
                  QStringLiteral("c@d.example"),
                  {},
                  QStringLiteral("To: someone@else.example")}),
    [](const auto& info) { return std::string(info.param.name); });

// A text with no empty line is refused with davu::Error. It is not read as headers followed by an
// empty body.
TEST(MailText, WithoutAnEmptyLineThereIsNoBodyAndTheTextIsRefused)
{
    EXPECT_THROW(parseRelayedMail(QStringLiteral("Subject: s\r\nTo: a@b.example\r\nFrom: c@d.example")), Error);
}

// One address field as a client writes it, with the bare addresses mailAddresses should return.
struct AddressCase {
    const char* name;
    QString value;
    QStringList addresses;  // empty: refused
};

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreCheckedBeforeAnythingIsSpooled)
{
    // An empty expected list marks a refusal, because no accepted value in the table yields an
    // empty list.
    const AddressCase& c = GetParam();
    if (c.addresses.isEmpty())
        EXPECT_THROW(mailAddresses(c.value), Error);
    else
        EXPECT_EQ(mailAddresses(c.value), c.addresses);
}

// A display name is dropped and the address inside the angle brackets kept. A semicolon separates
// several addresses. A value is refused if it has no "@", has a space inside the address, carries
// CR LF with text after it, has non-ASCII in the address itself, or is empty. Non-ASCII in the
// display name alone is accepted (NonAsciiNameAsciiAddress).
INSTANTIATE_TEST_SUITE_P(
    Values, Addresses,
    ::testing::Values(
        AddressCase{"Plain", QStringLiteral("buyer@harbor.example"), {QStringLiteral("buyer@harbor.example")}},
        AddressCase{"WithDisplayName",
                    QStringLiteral("Pat Buyer <buyer@harbor.example>"),
                    {QStringLiteral("buyer@harbor.example")}},
        AddressCase{"SemicolonList",
                    QStringLiteral("a@b.example; c@d.example"),
                    {QStringLiteral("a@b.example"), QStringLiteral("c@d.example")}},
        AddressCase{"NoAtSign", QStringLiteral("buyer"), {}},
        AddressCase{"SpaceInside", QStringLiteral("bu yer@harbor.example"), {}},
        AddressCase{"SmtpCommandSmuggled", QStringLiteral("a@b.example>\r\nRCPT TO:<c@d.example"), {}},
        AddressCase{"NonAsciiLocalPart", QStringLiteral("j\u00fcrgen@harbor.example"), {}},
        AddressCase{"NonAsciiLocalPartWithName", QStringLiteral("J\u00fcrgen <j\u00fcrgen@harbor.example>"), {}},
        AddressCase{"NonAsciiNameAsciiAddress",
                    QStringLiteral("J\u00fcrgen <juergen@harbor.example>"),
                    {QStringLiteral("juergen@harbor.example")}},
        AddressCase{"Empty", QString(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixed context, so every buildMime call here gets the same sender, date (UTC) and message id.
// The Sender header in NonAsciiSubjectsAreEncodedWords is checked against the sender set here.
MimeContext context()
{
    MimeContext c;
    c.sender = QStringLiteral("zelmarcd@kestrel.example");
    c.signedOnUser = QStringLiteral("HARBORHQ");
    c.date = QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3), QTimeZone::utc());
    c.messageId = QStringLiteral("20261213T010203000-abc@zelmarcd");
    return c;
}

// A mail from c@d.example to a@b.example.
RelayedMail plainMail()
{
    RelayedMail m;
    m.to = QStringLiteral("a@b.example");
    m.from = QStringLiteral("c@d.example");
    return m;
}

// The second name tests two things: "../" is dropped and the quote characters are removed, which
// leaves evil.txt. The Windows path is cut to its last component after the backslash.
TEST(Mime, AttachmentNamesAreReducedToASafeLastComponent)
{
    RelayedMail m = plainMail();
    m.attachmentNames = {QStringLiteral("C:\\temp\\report.pdf"), QStringLiteral("../\"evil\".txt")};
    // Three contents but only two names. The contents pair with names by position, and the third,
    // which has no name, gets attachment-3.bin, numbered from 1.
    const QByteArray mime = buildMime(m, {QByteArray("1"), QByteArray("2"), QByteArray("3")}, context());
    EXPECT_TRUE(mime.contains("filename=\"report.pdf\""));
    EXPECT_TRUE(mime.contains("filename=\"evil.txt\""));
    EXPECT_TRUE(mime.contains("filename=\"attachment-3.bin\""));
}

// The type comes from the extension without regard to case (logo.JPG gives image/jpeg), and an
// unknown extension gives application/octet-stream. The name in the header keeps its own case.
TEST(Mime, AttachmentsAreTypedByTheirExtension)
{
    RelayedMail m = plainMail();
    m.attachmentNames = {QStringLiteral("10234.pdf"), QStringLiteral("logo.JPG"), QStringLiteral("list.txt"),
                         QStringLiteral("data.bin")};
    const QByteArray mime =
        buildMime(m, {QByteArray("1"), QByteArray("2"), QByteArray("3"), QByteArray("4")}, context());
    EXPECT_TRUE(mime.contains("Content-Type: application/pdf; name=\"10234.pdf\"\r\n")) << mime.toStdString();
    EXPECT_TRUE(mime.contains("Content-Type: image/jpeg; name=\"logo.JPG\"\r\n"));
    EXPECT_TRUE(mime.contains("Content-Type: text/plain; name=\"list.txt\"\r\n"));
    EXPECT_TRUE(mime.contains("Content-Type: application/octet-stream; name=\"data.bin\"\r\n"));
}

// A long subject outside ASCII: encoded-words of at most 75 characters, folded so
// that no header line is longer than 76, and together they spell the subject.
TEST(Mime, LongNonAsciiSubjectsAreFoldedShortEncodedWords)
{
    RelayedMail m = plainMail();
    m.subject = QStringLiteral(
        "Gr\u00fc\u00dfe aus dem Lager: Bestellung \u00fcber Kugelschreiber, "
        "Papier und B\u00fcroklammern \U0001F4E6 f\u00fcr alle Filialen");
    const QByteArray mime = buildMime(m, {}, context());
    // Only the header block is examined: the text before the first empty line.
    const QByteArray head = mime.left(mime.indexOf("\r\n\r\n"));
    QByteArray subject;
    bool inSubject = false;
    // Splitting on '\n' and then dropping a final '\r' measures each header line without its CRLF,
    // which is what the 76-character limit counts.
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        EXPECT_LE(l.size(), 76) << l.toStdString();
        // "Subject: " is 9 characters, so mid(9) is the first encoded word.
        if (l.startsWith("Subject: ")) {
            inSubject = true;
            subject = l.mid(9);
        } else if (inSubject && l.startsWith(' ')) {
            subject += l;
        } else {
            // Any other line is a new header and ends the subject.
            inSubject = false;
        }
    }
    QString decoded;
    int words = 0;
    // Splitting on spaces yields the encoded words. The empty pieces come from the leading space
    // of each continuation and are skipped.
    for (const QByteArray& word : subject.split(' ')) {
        if (word.isEmpty())
            continue;
        // The prefix "=?UTF-8?B?" is 10 characters and the suffix "?=" is 2, so mid(10, size - 12)
        // is the base64 text. In a 75-character word that leaves at most 63 characters, and as
        // base64 comes in groups of 4 that means 60 characters, which is 45 bytes.
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
        EXPECT_LE(word.size(), 75);
        // Each word holds whole characters.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // A round trip through QString gives back the same bytes only if no UTF-8 sequence is cut
        // at a word boundary. The subject's 4-byte U+1F4E6 makes such a cut possible to detect.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
        EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
        decoded += QString::fromUtf8(bytes);
        ++words;
    }
    // More than one word proves the subject was really split and folded.
    EXPECT_GT(words, 1);
    // The words joined without separators spell the subject, so the spaces between them are
    // folding only and not part of the text.
    EXPECT_EQ(decoded, m.subject);
}

// A short non-ASCII subject is one encoded word: the base64 of the whole UTF-8 subject, followed
// directly by CRLF, so it is not folded.
TEST(Mime, NonAsciiSubjectsAreEncodedWords)
{
    RelayedMail m = plainMail();
    m.subject = QStringLiteral("Gr\u00fc\u00dfe");
    const QByteArray mime = buildMime(m, {}, context());
    EXPECT_TRUE(
        mime.contains("Subject: =?UTF-8?B?" + QStringLiteral("Gr\u00fc\u00dfe").toUtf8().toBase64() + "?=\r\n"));
    EXPECT_TRUE(mime.contains("Sender: zelmarcd@kestrel.example\r\n"));
}

}  // namespace
