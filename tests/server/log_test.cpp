// How the log writes what clients send: every character that would not show as
// itself escaped, everything else as it came, characters beyond U+FFFF whole.
#include "server/log.h"

#include <gtest/gtest.h>

using namespace davu::server;

namespace {

TEST(LogEscapes, InvisibleCharactersAreEscapedAndTheRestKept)
{
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"plain", QStringLiteral("Harbor Surgical"), QStringLiteral("Harbor Surgical")},
        {"line_feed", QStringLiteral("a\nb"), QStringLiteral("a\\x0ab")},
        {"backslash_doubled", QStringLiteral("a\\x0a"), QStringLiteral("a\\\\x0a")},
        {"right_to_left_override", QString(QChar(0x202e)) + QLatin1Char('x'), QStringLiteral("\\u{202e}x")},
        {"line_separator", QString(QChar(0x2028)), QStringLiteral("\\u{2028}")},
        {"lone_high_surrogate", QString(QChar(0xd83d)) + QLatin1Char('x'), QStringLiteral("\\u{d83d}x")},
        // U+1F600 (a face, printable): the pair d83d de00 kept as it is.
        {"pair_printable",
         QString::fromUtf8("a\xf0\x9f\x98\x80"
                           "b"),
         QString::fromUtf8("a\xf0\x9f\x98\x80"
                           "b")},
        // U+E0001 LANGUAGE TAG (a format character): the pair db40 dc01 is one
        // code point, escaped whole.
        {"pair_format",
         QString::fromUtf8("a\xf3\xa0\x80\x81"
                           "b"),
         QStringLiteral("a\\u{e0001}b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeControls(c.in).toStdString(), c.out.toStdString()) << c.name;
}

}  // namespace
