// Directory mode: no sign-on, message 9399 answers a site's host and port, and
// everything else is refused.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// One directory lookup case: name becomes the generated test's name, site is the only parameter
// sent with the directory message, and host and port are the two values the reply must carry. The
// unknown cases expect a null Value and port 0 rather than an error.
struct SiteCase {
    const char* name;
    QString site;
    Value host;
    std::int64_t port;
};

class DirectoryLookup : public ::testing::TestWithParam<SiteCase> {};

// Each case starts its own server in directory mode and sends the lookup straight after Hello,
// with no sign-on in between.
TEST_P(DirectoryLookup, AnswersHostAndPort)
{
    ServerSetup setup;
    setup.directory = true;
    ZelmarcServer server(setup);
    RawClient client(server);
    EXPECT_FALSE(client.hello().signOnRequired);
    const Outcome o = client.coded(proto::kServerDirectory, {Value(GetParam().site)});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // Even a site that is not found must get a two-value reply, not an Error frame, so the count
    // is asserted before either value is read.
    ASSERT_EQ(o.params.size(), 2u);
    EXPECT_EQ(o.params[0], GetParam().host);
    EXPECT_EQ(o.params[1], Value(GetParam().port));
}

// The last argument turns each case's name field into the test name, so a failure reads as
// Sites/DirectoryLookup/UnknownSite rather than a numeric index.
INSTANTIATE_TEST_SUITE_P(Sites, DirectoryLookup,
                         ::testing::Values(SiteCase{"KnownSite", QStringLiteral("ABC"),
                                                    Value(QStringLiteral("srv.example")), 9410},
                                           SiteCase{"SiteCodeInLowerCase", QStringLiteral("qmx"),
                                                    Value(QStringLiteral("qmx.example")), 9401},
                                           SiteCase{"UnknownSite", QStringLiteral("NOWHERE"), Value(), 0},
                                           SiteCase{"CommentIsNoSite", QStringLiteral("#"), Value(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sign-on, query, execute, file and keep-alive requests must each fail on one connection; the
// final lookup shows that the same connection still answers afterwards, so none of the refusals
// closed it.
TEST(DirectoryMode, RefusesEverythingButTheDirectoryMessage)
{
    ServerSetup setup;
    setup.directory = true;
    ZelmarcServer server(setup);
    RawClient client(server);
    client.hello();
    EXPECT_FALSE(client.signOn(kHarborLogin, kHarborPassword).ok);
    const QueryResult q = client.query(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(q.ok);
    // A failed query alone is not enough: its error text must begin with "refused".
    EXPECT_TRUE(q.error.startsWith(QStringLiteral("refused"))) << q.error.toStdString();
    EXPECT_FALSE(client.execute({{QStringLiteral("UPDATE AR_CUSTS SET CorpLastBudget = 1"), {}}}).ok);
    EXPECT_FALSE(client.coded(proto::kGetFile, {Value(QStringLiteral("InvcLogo.jpg"))}).ok);
    EXPECT_FALSE(client.coded(proto::kKeepAlive, {Value(QStringLiteral("KeepAlive"))}).ok);
    EXPECT_TRUE(client.coded(proto::kServerDirectory, {Value(QStringLiteral("ABC"))}).ok);
}

}  // namespace
