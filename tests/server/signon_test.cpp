// Sign-on against the fixture's corporate and staff logins, the refusals, and
// the throttle on repeated failures from one address.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// One row of the sign-on table: the application sent in hello, the credentials tried, the expected
// verdict and, for accepted rows, the user name the verdict must carry. That name can differ from
// the typed one, as a lower-case login comes back as the stored login. The name field becomes the
// test's suffix.
struct SignOnCase {
    const char* name;
    QString app;
    QString user;
    QString password;
    bool ok;
    QString storedUser;  // the user name in the verdict when accepted
};

class SignOn : public ::testing::TestWithParam<SignOnCase> {};

// Every row starts its own server and connection, so the rows do not share a connection or a
// server.
TEST_P(SignOn, GivesTheExpectedVerdict)
{
    const SignOnCase& c = GetParam();
    ZelmarcServer server;
    RawClient client(server);
    ASSERT_TRUE(client.encrypted()) << client.tlsError().toStdString();
    const proto::HelloReply hello = client.hello(c.app);
    EXPECT_TRUE(hello.signOnRequired);
    const proto::Verdict v = client.signOn(c.user, c.password);
    EXPECT_EQ(v.ok, c.ok) << v.message.toStdString();
    if (c.ok) {
        EXPECT_EQ(v.user, c.storedUser);
    } else {
        // Every refusal must carry this one message whatever the cause, so a client cannot tell an
        // unknown login from a wrong password or a missing one.
        EXPECT_EQ(v.message, QStringLiteral("Invalid user name or password."));
        EXPECT_TRUE(v.user.isEmpty());
    }
}

// Acceptance depends on the application as well as the credentials: a staff login typed in lower
// case is accepted with "zsql", but the same staff login is refused with the corporate
// application, and a corporate login is refused with an unknown application. The lambda names each
// test after the row's name, which must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Logins, SignOn,
    ::testing::Values(SignOnCase{"CorporateLoginTypedInLowerCase", kCorpApp, QStringLiteral("harborhq"),
                                 kHarborPassword, true, kHarborLogin},
                      SignOnCase{"CorporateLoginAsStored", kCorpApp, kGreenLogin, kGreenPassword, true, kGreenLogin},
                      SignOnCase{"WrongPassword", kCorpApp, kHarborLogin, QStringLiteral("Tide-43"), false, {}},
                      SignOnCase{"PasswordOfAnotherAccount", kCorpApp, kHarborLogin, kGreenPassword, false, {}},
                      SignOnCase{"UnknownLogin", kCorpApp, QStringLiteral("NOBODY"), kHarborPassword, false, {}},
                      SignOnCase{"AccountWithoutPassword", kCorpApp, QStringLiteral("NOPASS"), QString(), false, {}},
                      SignOnCase{"EmptyLogin", kCorpApp, QString(), QString(), false, {}},
                      SignOnCase{"StaffUserWithAnotherApplication", QStringLiteral("zsql"), QStringLiteral("admin"),
                                 kStaffPassword, true, kStaffLogin},
                      SignOnCase{
                          "StaffUserWithTheCorporateApplication", kCorpApp, kStaffLogin, kStaffPassword, false, {}},
                      SignOnCase{"CorporateLoginWithAnUnknownApplication",
                                 QStringLiteral("Spreadsheet"),
                                 kHarborLogin,
                                 kHarborPassword,
                                 false,
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused sign-on leaves the connection usable. A second attempt on the same client is accepted,
// and a query then runs on it.
TEST(SignOnRetry, ASecondAttemptOnTheSameConnectionCanSucceed)
{
    ZelmarcServer server;
    RawClient client(server);
    client.hello();
    EXPECT_FALSE(client.signOn(kHarborLogin, QStringLiteral("typo")).ok);
    EXPECT_TRUE(client.signOn(kHarborLogin, kHarborPassword).ok);
    EXPECT_TRUE(client.query(QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS")).ok);
}

// Five wrong passwords from one address are enough that a later connection from that address is
// refused even with the right password. Its message names the throttle instead of giving the
// generic refusal.
TEST(SignOnThrottle, RepeatedFailuresFromOneAddressRefuseEvenTheRightPassword)
{
    ZelmarcServer server;
    {
        // The inner braces destroy this client before the next one connects, so the refusal below
        // is met on a fresh connection.
        RawClient flood(server);
        flood.hello();
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(flood.signOn(kHarborLogin, QStringLiteral("guess%1").arg(i)).ok);
    }
    RawClient client(server);
    client.hello();
    const proto::Verdict v = client.signOn(kHarborLogin, kHarborPassword);
    EXPECT_FALSE(v.ok);
    EXPECT_TRUE(v.message.contains(QStringLiteral("Too many failed sign-on attempts"))) << v.message.toStdString();
}

}  // namespace
