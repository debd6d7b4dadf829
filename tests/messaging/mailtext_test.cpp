// The relayed mail text, byte for byte.
#include "messaging/mailtext.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

// One row: the test's name, the attachment paths, the body and the exact text expected.
struct TextCase {
    const char* name;
    QStringList attachments;
    const char* body;
    const char* expected;
};

class MailTextRows : public ::testing::TestWithParam<TextCase> {};

TEST_P(MailTextRows, IsLaidOutLineByLine)
{
    const TextCase& c = GetParam();
    // Arguments go subject, To, From, body, attachments; the header lines come out in that same
    // order.
    const QString text = relayedMailText("Product Non-Compliance List", "hq@harbor.example", "buyer@harbor.example",
                                         QString::fromUtf8(c.body), c.attachments);
    // Compared as std::string so a failure prints the bytes.
    EXPECT_EQ(text.toStdString(), std::string(c.expected));
}

// Each header line ends in CRLF and one empty line separates the headers from the body, which is
// appended as given with no line break added. With attachments, two lines follow From, the second
// holding the base names joined by commas and cut after the last '/' or '\\', so "dir/sub\\c.txt"
// gives "c.txt".
INSTANTIATE_TEST_SUITE_P(
    Rows, MailTextRows,
    ::testing::Values(
        TextCase{"NoAttachments",
                 {},
                 "Body\r\n",
                 "Subject: Product Non-Compliance List\r\nTo: hq@harbor.example\r\nFrom: buyer@harbor.example\r\n"
                 "\r\nBody\r\n"},
        TextCase{"BodyWithoutFinalLineBreak",
                 {},
                 "last line",
                 "Subject: Product Non-Compliance List\r\nTo: hq@harbor.example\r\nFrom: buyer@harbor.example\r\n"
                 "\r\nlast line"},
        TextCase{"EmptyBody",
                 {},
                 "",
                 "Subject: Product Non-Compliance List\r\nTo: hq@harbor.example\r\nFrom: buyer@harbor.example\r\n"
                 "\r\n"},
        TextCase{"OneWindowsPath",
                 {"C:\\x\\123.pdf"},
                 "B",
                 "Subject: Product Non-Compliance List\r\nTo: hq@harbor.example\r\nFrom: buyer@harbor.example\r\n"
                 "Attachment: (Zelmarc will assign random FileNames)\r\nAttachment-name: 123.pdf\r\n\r\nB"},
        TextCase{"ThreeFilesInListOrder",
                 {"/tmp/a.pdf", "b.pdf", "dir/sub\\c.txt"},
                 "B",
                 "Subject: Product Non-Compliance List\r\nTo: hq@harbor.example\r\nFrom: buyer@harbor.example\r\n"
                 "Attachment: (Zelmarc will assign random FileNames)\r\nAttachment-name: a.pdf,b.pdf,c.txt\r\n"
                 "\r\nB"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bare LF, a line that looks like a header, a tab and trailing blanks are not touched, and the
// attachments argument can be left out.
TEST(MailText, TheBodyIsAppendedUnchanged)
{
    const QString body = QStringLiteral("a\nb\r\n\r\nSubject: not a header\r\n\tTab  and  blanks  ");
    const QString text = relayedMailText("S", "t@x.example", "f@x.example", body);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n") + body));
}

}  // namespace
}  // namespace davu

namespace davu {
namespace {

// The first value is read as a status and the third as the file; in these rows bytes come back
// just for the exact text "OK", while other case, a trailing blank, a non-text status or an empty
// reply give no value.
TEST(LogoReply, OnlyAnExactOKCarriesTheFile)
{
    // The explicit length keeps exactly these four bytes.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
    struct Row {
        const char* name;
        std::vector<Value> reply;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"OK", {Value("OK"), Value(), Value(jpeg)}, true},
        {"LowerCase", {Value("ok"), Value(), Value(jpeg)}, false},
        {"MixedCase", {Value("Ok"), Value(), Value(jpeg)}, false},
        {"TrailingBlank", {Value("OK "), Value(), Value(jpeg)}, false},
        {"NotFound", {Value("File not found"), Value(), Value(QByteArray())}, false},
        {"NoReply", {}, false},
        {"StatusNotText", {Value(std::int64_t(0)), Value(), Value(jpeg)}, false},
    };
    for (const Row& r : rows) {
        const auto bytes = invoiceLogoFromReply(r.reply);
        // The row name tags a failure, since all rows run in one test.
        EXPECT_EQ(bytes.has_value(), r.accepted) << r.name;
        if (bytes) {
            EXPECT_EQ(*bytes, jpeg) << r.name;
        }
    }
}

}  // namespace
}  // namespace davu
