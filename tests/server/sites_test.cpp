// The directory's sites file.
#include "core/errors.h"
#include "server/admin/directory.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

// The text holds a comment line, an empty line, a lower-case code and a tab between fields. A size
// of 2 shows only the two site lines count, and finding "ABC" and "qmx" shows codes match in any
// case.
TEST(SitesFile, LooksUpCodesInAnyCaseAndSkipsComments)
{
    const SiteDirectory d =
        SiteDirectory::fromText(QStringLiteral("# sites\n\nabc  srv.example\t9410\nQMX qmx.example 9401\n"));
    EXPECT_EQ(d.size(), 2);
    ASSERT_TRUE(d.find(QStringLiteral("ABC")).has_value());
    EXPECT_EQ(d.find(QStringLiteral("ABC"))->host, QStringLiteral("srv.example"));
    EXPECT_EQ(d.find(QStringLiteral("qmx"))->port, 9401);
    EXPECT_FALSE(d.find(QStringLiteral("XYZ")).has_value());
}

struct BadLineCase {
    const char* name;
    QString line;
};

class BadSiteLines : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadSiteLines, AreRefusedWithTheirLineNumber)
{
    try {
        SiteDirectory::fromText(QStringLiteral("ABC srv 9410\n") + GetParam().line);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("line 2"))) << e.text().toStdString();
    }
}

// The rows cover a missing port, a port with a letter in it, a port above 65535, and a fourth
// field on the line.
INSTANTIATE_TEST_SUITE_P(Lines, BadSiteLines,
                         ::testing::Values(BadLineCase{"MissingPort", QStringLiteral("ABC srv")},
                                           BadLineCase{"PortNotANumber", QStringLiteral("ABC srv 94x0")},
                                           BadLineCase{"PortOutOfRange", QStringLiteral("ABC srv 70000")},
                                           BadLineCase{"ExtraWord", QStringLiteral("ABC srv 9410 extra")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
