// The downloads' progress texts with the rows received so far, on the session of
// session.sql (4 locations and 8 invoices of ACME for BUYER): the count is shown
// when the first rows arrive, and the text is cleared when the step ends.
#include "corpsession.h"

#include <gtest/gtest.h>

namespace davu::test {
namespace {

TEST(DownloadProgress, TheStepTextCountsTheRowsReceived)
{
    TestServer server{sessionFixture()};
    CorpSession s(server, u"buyer"_qs);
    ASSERT_TRUE(s.started) << s.port.errors.join(u'\n').toStdString();
    const QStringList& texts = s.port.panelHistory[1];
    const auto after = [&](const QString& step) {
        const qsizetype at = texts.indexOf(step);
        return at >= 0 && at + 1 < texts.size() ? texts[at + 1] : QString();
    };
    EXPECT_EQ(after(u"Downloading Location Information..."_qs), u"Downloading Location Information... 4 rows"_qs)
        << texts.join(u" | ").toStdString();
    EXPECT_EQ(after(u"Downloading Invoice History Information..."_qs),
              u"Downloading Invoice History Information... 8 rows"_qs);
    EXPECT_EQ(s.port.panels.value(1), QString());

    s.ca.CADownloadProductInfo();
    EXPECT_EQ(after(u"Downloading Product Information..."_qs), u"Downloading Product Information... 3 rows"_qs);
    // Lines are counted as they arrive, before the join drops any: of I100 four
    // (the comment line is not selected), one each of I101, I102 and I103, two of I105.
    EXPECT_EQ(after(u"Downloading Product Purchase History..."_qs),
              u"Downloading Product Purchase History... 9 rows"_qs);
    EXPECT_EQ(s.port.panels.value(1), QString());
}

}  // namespace
}  // namespace davu::test
