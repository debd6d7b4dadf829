// Sign-on throttling per peer address and per login, attempts sent side by side,
// the memory that password checks may take at once, and log lines that a user
// name cannot forge.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// Verdict texts are compared exactly, so these strings must match the server's wording.
const QString kInvalid = QStringLiteral("Invalid user name or password.");
const QString kThrottled = QStringLiteral("Too many failed sign-on attempts; try again later.");

proto::Verdict signOnFrom(const ZelmarcServer& s, const QString& from, const QString& user, const QString& password,
                          const QString& app = kCorpApp)
{
    // A fresh connection for each call, so only the server-side throttle links one attempt to the
    // next.
    RawClient c(s, true, from);
    c.hello(app);
    return c.signOn(user, password);
}

// Opens `n` sessions, sends every sign-on before reading any verdict, and
// returns the verdicts' texts.
QStringList signOnSideBySide(const ZelmarcServer& s, int n, const QString& user, const QString& password)
{
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < n; ++i) {
        clients.push_back(std::make_unique<RawClient>(s));
        // Every session completes its hello before any sign-on is sent.
        clients.back()->hello();
    }
    // All sign-ons go out before any verdict is read, so the server holds them at the same time.
    for (auto& c : clients)
        c->sendRaw(proto::encode(proto::SignOn{user, password}));
    QStringList verdicts;
    for (auto& c : clients) {
        const auto f = c->next(120000);
        verdicts << (f && f->type == proto::MsgType::Verdict ? proto::decodeVerdict(f->body).message
                                                             : QStringLiteral("<none>"));
    }
    return verdicts;
}

// Once the login is blocked, even its correct password from a new address gets the throttle
// message, while another login from that address signs on normally.
TEST(LoginThrottle, FailuresOfOneLoginFromManyAddressesBlockThatLoginOnly)
{
    ZelmarcServer server;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signOnFrom(server, QStringLiteral("127.0.0.%1").arg(2 + i), kStaffLogin,
                             QStringLiteral("guess%1").arg(i), kStaffApp)
                      .message,
                  kInvalid);
    EXPECT_EQ(signOnFrom(server, QStringLiteral("127.0.0.9"), kStaffLogin, kStaffPassword, kStaffApp).message,
              kThrottled);
    EXPECT_TRUE(signOnFrom(server, QStringLiteral("127.0.0.9"), kGreenLogin, kGreenPassword).ok);
}

// A successful sign-on of another login between the fourth and fifth failures does not reset the
// count, so after the fifth failure the right password is refused.
TEST(LoginThrottle, ASuccessOfAnotherLoginDoesNotResetTheCount)
{
    ZelmarcServer server;
    RawClient guesser(server);
    guesser.hello(kStaffApp);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guesser.signOn(kStaffLogin, QStringLiteral("guess%1").arg(i)).message, kInvalid);
    EXPECT_TRUE(signOnFrom(server, QStringLiteral("127.0.0.1"), kGreenLogin, kGreenPassword).ok);
    EXPECT_EQ(guesser.signOn(kStaffLogin, QStringLiteral("guess4")).message, kInvalid);
    EXPECT_EQ(guesser.signOn(kStaffLogin, kStaffPassword).message, kThrottled);
}

// Because attempts are counted when they begin, exactly five of sixteen simultaneous sign-ons
// reach the password check and the other eleven are refused.
TEST(LoginThrottle, SignOnsSentSideBySideAreCountedBeforeTheirCheck)
{
    ZelmarcServer server;
    const QStringList verdicts = signOnSideBySide(server, 16, kHarborLogin, QStringLiteral("wrong"));
    EXPECT_EQ(verdicts.count(kInvalid), 5) << verdicts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(verdicts.count(kThrottled), 11) << verdicts.join(QLatin1Char('|')).toStdString();
}

TEST(PasswordChecks, RunOneAtATimeInASmallPoolWhateverTheCrowd)
{
    ServerSetup setup;
    // One password check at a time, and a failure limit high enough that all twelve sign-ons reach
    // the check.
    setup.extraArgs = {QStringLiteral("--password-checks"), QStringLiteral("1"), QStringLiteral("--signon-failures"),
                       QStringLiteral("1000")};
    ZelmarcServer server(setup);
    const qint64 before = server.peakMemoryKiB();
    const QStringList verdicts = signOnSideBySide(server, 12, kHarborLogin, QStringLiteral("wrong"));
    EXPECT_EQ(verdicts.count(kInvalid), 12) << verdicts.join(QLatin1Char('|')).toStdString();
    // One Argon2id check (64 MiB) at a time, not twelve.
    RecordProperty("peak_growth_kib", int(server.peakMemoryKiB() - before));
    // 200 * 1024 KiB is 200 MiB: room for one 64 MiB check, far below the 768 MiB that twelve at
    // once would need.
    EXPECT_LT(server.peakMemoryKiB() - before, 200 * 1024);
}

TEST(PasswordChecks, PasswordChangesOfManySessionsQueueForTheSameSlots)
{
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--password-checks"), QStringLiteral("1")};
    ZelmarcServer server(setup);
    std::vector<std::unique_ptr<RawClient>> sessions;
    for (int i = 0; i < 6; ++i)
        sessions.push_back(signedOn(server, kHarborLogin, kHarborPassword));
    const qint64 before = server.peakMemoryKiB();
    // Each batch sets two new passwords: two Argon2id hashes of 64 MiB each.
    const QString set = QStringLiteral("UPDATE AR_CORPS SET \"CorpAcctPassword\" = :pw WHERE \"CorpAcctLogin\" = :k1");
    for (int i = 0; i < int(sessions.size()); ++i) {
        // Each batch holds two updates of the password column, and each of them needs a hash.
        proto::Execute batch{1, false, {}};
        for (int k = 0; k < 2; ++k)
            batch.statements.push_back({set,
                                        {{QStringLiteral("pw"), Value(QStringLiteral("New-%1-%2").arg(i).arg(k))},
                                         {QStringLiteral("k1"), Value(kHarborLogin)}}});
        sessions[i]->sendRaw(proto::encode(batch));
    }
    for (auto& c : sessions) {
        const auto f = c->next(120000);
        ASSERT_TRUE(f.has_value());
        // Every session must get its ExecResult, however long it queues for the single slot.
        EXPECT_EQ(f->type, proto::MsgType::ExecResult);
    }
    // One hash at a time, as for sign-ons: not six side by side.
    RecordProperty("peak_growth_kib", int(server.peakMemoryKiB() - before));
    EXPECT_LT(server.peakMemoryKiB() - before, 200 * 1024);
}

TEST(Logs, AUserNameWithALineBreakCannotForgeALogLine)
{
    ServerSetup setup;
    setup.logToFile = true;
    ZelmarcServer server(setup);
    RawClient c(server);
    c.hello(kStaffApp);
    // The user name carries a newline followed by a fake log line, then a carriage return and an
    // escape sequence.
    EXPECT_FALSE(c.signOn(QStringLiteral("nobody\n2026-01-01T00:00:00.000Z INFO FORGED signed on as ADMIN\r\x1b[2J"),
                          QStringLiteral("x"))
                     .ok);
    EXPECT_TRUE(c.signOn(kStaffLogin, kStaffPassword).ok);
    const QString log = server.logText();
    // The newline must appear escaped as \x0a inside the real line.
    EXPECT_TRUE(log.contains(QStringLiteral("nobody\\x0a2026-01-01"))) << log.toStdString();
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        // No line may begin with the forged timestamp, and none may contain a raw ESC character.
        EXPECT_FALSE(line.startsWith(QStringLiteral("2026-01-01T00:00:00.000Z"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QChar(0x1b))) << line.toStdString();
    }
}

TEST(Logs, AtDebugLevelNoPasswordHashOrBoundValueIsWritten)
{
    ServerSetup setup;
    setup.logToFile = true;
    // At debug level each query's SQL is logged, which is exactly where bound values could leak.
    setup.extraArgs = {QStringLiteral("--log-level"), QStringLiteral("debug")};
    ZelmarcServer server(setup);
    RawClient wrong(server);
    wrong.hello();
    EXPECT_FALSE(wrong.signOn(kHarborLogin, QStringLiteral("Wrong-Guess-5150")).ok);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const QString lookup = QStringLiteral("SELECT CorpAcctName FROM AR_CORPS WHERE CorpAcctName = :n");
    EXPECT_TRUE(c->query(lookup, {{QStringLiteral("n"), Value(QStringLiteral("Bound-Value-31337"))}}).ok);
    const Outcome set =
        c->execute({{QStringLiteral("UPDATE AR_CORPS SET \"CorpAcctPassword\" = :pw WHERE \"CorpAcctLogin\" = :k1"),
                     {{QStringLiteral("pw"), Value(QStringLiteral("New-Secret-8086"))},
                      {QStringLiteral("k1"), Value(kHarborLogin)}}}});
    ASSERT_TRUE(set.ok) << set.error.toStdString();
    // The stored hash is read back from the database, both to confirm the update hashed the new
    // password and to search the log for it below.
    const QString hash =
        server.scalar(QStringLiteral("SELECT CorpAcctPassword FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'"));
    ASSERT_TRUE(hash.startsWith(QLatin1String("$argon2id$"))) << hash.toStdString();

    const QString log = server.logText();
    EXPECT_TRUE(log.contains(lookup)) << "debug logs each query's SQL:\n" << log.toStdString();
    for (const QString& secret : {kHarborPassword, QStringLiteral("Wrong-Guess-5150"),
                                  QStringLiteral("Bound-Value-31337"), QStringLiteral("New-Secret-8086"), hash})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString() << " in the log:\n" << log.toStdString();
}

}  // namespace
