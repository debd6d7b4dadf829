// The relayed mail text as clients write it, the addresses the server accepts,
// and the MIME message it spools.
#include "core/errors.h"
#include "server/mail/mail.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

struct ParseCase {
    const char* name;
    QString text;
    QString subject, to, from;
    QStringList attachments;
    QString body;
};

class MailText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MailText, SplitsIntoHeadersAndAnUnchangedBody)
{
    const ParseCase& c = GetParam();
    const RelayedMail m = parseRelayedMail(c.text);
    EXPECT_EQ(m.subject, c.subject);
    EXPECT_EQ(m.to, c.to);
    EXPECT_EQ(m.from, c.from);
    EXPECT_EQ(m.attachmentNames, c.attachments);
    EXPECT_EQ(m.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Texts, MailText, ::testing::Values(
    ParseCase{"NoAttachments", QStringLiteral("Subject: Hi\r\nTo: a@b.example\r\nFrom: c@d.example\r\n\r\nline 1\r\nline 2"),
              QStringLiteral("Hi"), QStringLiteral("a@b.example"), QStringLiteral("c@d.example"), {}, QStringLiteral("line 1\r\nline 2")},
    ParseCase{"ThreeAttachments", QStringLiteral("Subject: Files\r\nTo: a@b.example\r\nFrom: c@d.example\r\n"
                                                 "Attachment: (Zelmarc will assign random FileNames)\r\n"
                                                 "Attachment-name: a.pdf,b.pdf,c.txt\r\n\r\nbody\r\n"),
              QStringLiteral("Files"), QStringLiteral("a@b.example"), QStringLiteral("c@d.example"),
              {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.txt")}, QStringLiteral("body\r\n")},
    ParseCase{"EmptyBody", QStringLiteral("Subject: \r\nTo: a@b.example\r\nFrom: c@d.example\r\n\r\n"),
              QString(), QStringLiteral("a@b.example"), QStringLiteral("c@d.example"), {}, QString()},
    ParseCase{"BodyThatLooksLikeHeaders", QStringLiteral("Subject: s\r\nTo: a@b.example\r\nFrom: c@d.example\r\n\r\nTo: someone@else.example"),
              QStringLiteral("s"), QStringLiteral("a@b.example"), QStringLiteral("c@d.example"), {}, QStringLiteral("To: someone@else.example")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailText, WithoutAnEmptyLineThereIsNoBodyAndTheTextIsRefused)
{
    EXPECT_THROW(parseRelayedMail(QStringLiteral("Subject: s\r\nTo: a@b.example\r\nFrom: c@d.example")), Error);
}

struct AddressCase {
    const char* name;
    QString value;
    QStringList addresses;  // empty: refused
};

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreCheckedBeforeAnythingIsSpooled)
{
    const AddressCase& c = GetParam();
    if (c.addresses.isEmpty())
        EXPECT_THROW(mailAddresses(c.value), Error);
    else
        EXPECT_EQ(mailAddresses(c.value), c.addresses);
}

INSTANTIATE_TEST_SUITE_P(Values, Addresses, ::testing::Values(
    AddressCase{"Plain", QStringLiteral("buyer@harbor.example"), {QStringLiteral("buyer@harbor.example")}},
    AddressCase{"WithDisplayName", QStringLiteral("Pat Buyer <buyer@harbor.example>"), {QStringLiteral("buyer@harbor.example")}},
    AddressCase{"SemicolonList", QStringLiteral("a@b.example; c@d.example"), {QStringLiteral("a@b.example"), QStringLiteral("c@d.example")}},
    AddressCase{"NoAtSign", QStringLiteral("buyer"), {}},
    AddressCase{"SpaceInside", QStringLiteral("bu yer@harbor.example"), {}},
    AddressCase{"SmtpCommandSmuggled", QStringLiteral("a@b.example>\r\nRCPT TO:<c@d.example"), {}},
    AddressCase{"Empty", QString(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

MimeContext context()
{
    MimeContext c;
    c.sender = QStringLiteral("zelmarcd@kestrel.example");
    c.signedOnUser = QStringLiteral("HARBORHQ");
    c.date = QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3), QTimeZone::utc());
    c.messageId = QStringLiteral("20261213T010203000-abc@zelmarcd");
    return c;
}

TEST(Mime, AttachmentNamesAreReducedToASafeLastComponent)
{
    RelayedMail m;
    m.to = QStringLiteral("a@b.example");
    m.from = QStringLiteral("c@d.example");
    m.attachmentNames = {QStringLiteral("C:\\temp\\report.pdf"), QStringLiteral("../\"evil\".txt")};
    const QByteArray mime = buildMime(m, {QByteArray("1"), QByteArray("2"), QByteArray("3")}, context());
    EXPECT_TRUE(mime.contains("filename=\"report.pdf\""));
    EXPECT_TRUE(mime.contains("filename=\"evil.txt\""));
    EXPECT_TRUE(mime.contains("filename=\"attachment-3.bin\""));
}

TEST(Mime, NonAsciiSubjectsAreEncodedWords)
{
    RelayedMail m;
    m.to = QStringLiteral("a@b.example");
    m.from = QStringLiteral("c@d.example");
    m.subject = QStringLiteral("Gr\u00fc\u00dfe");
    const QByteArray mime = buildMime(m, {}, context());
    EXPECT_TRUE(mime.contains("Subject: =?UTF-8?B?" + QStringLiteral("Gr\u00fc\u00dfe").toUtf8().toBase64() + "?=\r\n"));
    EXPECT_TRUE(mime.contains("Sender: zelmarcd@kestrel.example\r\n"));
}

}  // namespace
