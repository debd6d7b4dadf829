// Relayed mail of corporate logins: from the login's own (or its account's alert)
// address only, to the account's own addresses, the fax relay or the domains the
// distributor allowed, within a size and an hourly quota. Staff sessions are not
// bound by these rules.
#include "tests/server/harness.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// Each spooled mail is one .eml file in the spool directory. A count of 0 after a refusal shows
// that the check came before anything was written.
int spooledMails(const ZelmarcServer& s)
{
    return int(QDir(s.spoolDir()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

// The parameters come in the order (from, to), but arg(to, from) fills %1 with to and %2 with
// from, matching the order of the headers in the text.
QString mail(const QString& from, const QString& to)
{
    return QStringLiteral("Subject: s\r\nTo: %1\r\nFrom: %2\r\n\r\nbody").arg(to, from);
}

// One relay attempt: the login it signs on with, the From and To it writes, and a piece of the
// expected error text.
struct RightsCase {
    const char* name;
    QString user, password, app;
    QString from, to;
    QString refusal;  // empty: spooled
};

class CorporateMail : public ::testing::TestWithParam<RightsCase> {};

TEST_P(CorporateMail, GoesOnlyWhereTheLoginMaySend)
{
    const RightsCase& c = GetParam();
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--mail-domains"), QStringLiteral("harbor.example, Partner.Example")};
    ZelmarcServer server(setup);
    // Sets the data the cases rely on. HARBORHQ gets an alert address written with a display name,
    // GREENVAL gets a stored mail address, and a fax address is set that is not in any allowed
    // domain.
    server.exec(
        QStringLiteral("UPDATE \"AR_CORPS\" SET \"CAAlertToAddress\" = 'Alerts <alerts@harbor-health.example>' WHERE "
                       "\"CorpAcctLogin\" = 'HARBORHQ';"
                       "INSERT INTO \"EM_USERS\" VALUES ('GREENVAL', 'purchasing@greenvalley.example');"
                       "UPDATE \"SY_Mastr\" SET \"FaxAddress\" = 'faxgate@relay.example';"));
    auto client = signedOn(server, c.user, c.password, c.app);
    // The second argument is 0 here, and no data block follows it. The size test below passes 1
    // together with one QByteArray.
    const Outcome o = client->coded(proto::kRelayMail, {Value(mail(c.from, c.to)), Value(std::int64_t(0))});
    // A mail that is accepted must give exactly one spool file. A refused mail must name its
    // reason and leave the spool empty.
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(o.ok) << o.error.toStdString();
        EXPECT_EQ(spooledMails(server), 1);
    } else {
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(c.refusal)) << o.error.toStdString();
        EXPECT_EQ(spooledMails(server), 0);
    }
}

// Parts of the two refusal texts, matched with contains() so the rest of the message may vary.
const QString kOwnedRefusal = QStringLiteral("only from its own address");
const QString kRecipientRefusal = QStringLiteral("is not an address this login may mail");

// The sender may carry a display name, and its domain compares without regard to case. The stored
// alert address is accepted even though it was saved with a display name. The fax address and
// kestrel.example addresses are accepted although neither is in --mail-domains. Refusals: another
// address on kestrel.example, GREENVAL using HARBORHQ's alert address, two senders even when one
// is the login's own, and one outside recipient, which refuses the whole mail. LookAlikeDomain
// shows that harbor.example must be the whole domain, not a prefix. The staff login is not
// checked.
INSTANTIATE_TEST_SUITE_P(
    Mails, CorporateMail,
    ::testing::Values(RightsCase{"OwnAddressToAnAllowedDomain",
                                 kHarborLogin,
                                 kHarborPassword,
                                 kCorpApp,
                                 QStringLiteral("Harbor <harborhq@kestrel.example>"),
                                 QStringLiteral("buyer@harbor.example"),
                                 {}},
                      RightsCase{"DomainsCompareWithoutCase",
                                 kHarborLogin,
                                 kHarborPassword,
                                 kCorpApp,
                                 QStringLiteral("HarborHQ@Kestrel.Example"),
                                 QStringLiteral("x@PARTNER.example"),
                                 {}},
                      RightsCase{"AlertAddressOfTheAccountToItself",
                                 kHarborLogin,
                                 kHarborPassword,
                                 kCorpApp,
                                 QStringLiteral("alerts@harbor-health.example"),
                                 QStringLiteral("alerts@harbor-health.example"),
                                 {}},
                      RightsCase{"FaxRelayMailbox",
                                 kHarborLogin,
                                 kHarborPassword,
                                 kCorpApp,
                                 QStringLiteral("harborhq@kestrel.example"),
                                 QStringLiteral("faxgate@relay.example"),
                                 {}},
                      RightsCase{"TheDistributorsOwnDomain",
                                 kHarborLogin,
                                 kHarborPassword,
                                 kCorpApp,
                                 QStringLiteral("harborhq@kestrel.example"),
                                 QStringLiteral("fax@kestrel.example"),
                                 {}},
                      RightsCase{"StoredMailAddressOfTheLogin",
                                 kGreenLogin,
                                 kGreenPassword,
                                 kCorpApp,
                                 QStringLiteral("purchasing@greenvalley.example"),
                                 QStringLiteral("purchasing@greenvalley.example"),
                                 {}},
                      RightsCase{"ForgedSender", kHarborLogin, kHarborPassword, kCorpApp,
                                 QStringLiteral("ceo@kestrel.example"), QStringLiteral("buyer@harbor.example"),
                                 kOwnedRefusal},
                      RightsCase{"AnotherAccountsAlertAddress", kGreenLogin, kGreenPassword, kCorpApp,
                                 QStringLiteral("alerts@harbor-health.example"), QStringLiteral("buyer@harbor.example"),
                                 kOwnedRefusal},
                      RightsCase{"TwoSenders", kHarborLogin, kHarborPassword, kCorpApp,
                                 QStringLiteral("harborhq@kestrel.example, ceo@kestrel.example"),
                                 QStringLiteral("buyer@harbor.example"), kOwnedRefusal},
                      RightsCase{"ExternalRecipient", kHarborLogin, kHarborPassword, kCorpApp,
                                 QStringLiteral("harborhq@kestrel.example"),
                                 QStringLiteral("someone@elsewhere.example"), kRecipientRefusal},
                      RightsCase{"OneExternalAmongAllowedRecipients", kHarborLogin, kHarborPassword, kCorpApp,
                                 QStringLiteral("harborhq@kestrel.example"),
                                 QStringLiteral("buyer@harbor.example; x@evil.example"), kRecipientRefusal},
                      RightsCase{"LookAlikeDomain", kHarborLogin, kHarborPassword, kCorpApp,
                                 QStringLiteral("harborhq@kestrel.example"),
                                 QStringLiteral("x@harbor.example.evil.example"), kRecipientRefusal},
                      RightsCase{"StaffSendsAsBefore",
                                 kStaffLogin,
                                 kStaffPassword,
                                 kStaffApp,
                                 QStringLiteral("reps@anything.example"),
                                 QStringLiteral("someone@elsewhere.example"),
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a limit of 2000 bytes, a 1500-byte data block goes through and a 2500-byte one is refused
// with a message that states the limit. The final count of 1 shows the first mail was spooled and
// the second was not.
TEST(MailQuotas, AMailOverTheSizeLimitIsRefused)
{
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--mail-domains"), QStringLiteral("harbor.example"),
                       QStringLiteral("--mail-max-bytes"), QStringLiteral("2000")};
    ZelmarcServer server(setup);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const QString text = mail(QStringLiteral("harborhq@kestrel.example"), QStringLiteral("buyer@harbor.example"));
    EXPECT_TRUE(c->coded(proto::kRelayMail, {Value(text), Value(std::int64_t(1)), Value(QByteArray(1500, 'x'))}).ok);
    const Outcome o = c->coded(proto::kRelayMail, {Value(text), Value(std::int64_t(1)), Value(QByteArray(2500, 'x'))});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("the limit is 2000 bytes"))) << o.error.toStdString();
    EXPECT_EQ(spooledMails(server), 1);
}

// With a limit of 2 per hour, the third mail is refused. The count belongs to the login, not to
// the session, so a new sign-on of HARBORHQ is still refused while GREENVAL goes on. The final
// count of 3 is the 2 from HARBORHQ plus the 1 from GREENVAL.
TEST(MailQuotas, ALoginThatUsedItsHourlyQuotaIsRefusedWhileOthersGoOn)
{
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--mail-domains"), QStringLiteral("harbor.example"),
                       QStringLiteral("--mail-per-hour"), QStringLiteral("2")};
    ZelmarcServer server(setup);
    auto harbor = signedOn(server, kHarborLogin, kHarborPassword);
    const QString text = mail(QStringLiteral("harborhq@kestrel.example"), QStringLiteral("buyer@harbor.example"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(harbor->coded(proto::kRelayMail, {Value(text), Value(std::int64_t(0))}).ok);
    const Outcome o = harbor->coded(proto::kRelayMail, {Value(text), Value(std::int64_t(0))});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("2 mails of the past hour"))) << o.error.toStdString();
    // A new session of the same login does not start a new count.
    auto again = signedOn(server, kHarborLogin, kHarborPassword);
    EXPECT_FALSE(again->coded(proto::kRelayMail, {Value(text), Value(std::int64_t(0))}).ok);
    auto green = signedOn(server, kGreenLogin, kGreenPassword);
    EXPECT_TRUE(green
                    ->coded(proto::kRelayMail, {Value(mail(QStringLiteral("greenval@kestrel.example"),
                                                           QStringLiteral("buyer@harbor.example"))),
                                                Value(std::int64_t(0))})
                    .ok);
    EXPECT_EQ(spooledMails(server), 3);
}

}  // namespace
