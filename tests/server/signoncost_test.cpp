// The work a sign-on check does must not tell whether the login exists: the
// number of real password checks (against an Argon2id hash) is the same for an
// existing login, an unknown one and one without a password.
#include "server/db/password.h"
#include "server/backend/signon.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace davu::server;

namespace {

// Number of verifier calls made against a stored value that is a real password hash. checks()
// resets it before each sign-on and reads it afterwards.
int g_checks = 0;

// Handed to checkCredentials in place of the plain verifier. It counts only calls whose stored
// value is a hash and returns verifyPassword's result unchanged, so the verdict is not affected.
bool countingVerify(const QString& password, const QString& stored)
{
    if (isPasswordHash(stored))
        ++g_checks;
    return verifyPassword(password, stored);
}

class SignOnCost : public ::testing::Test {
protected:
    // Builds an in-memory database holding a corporate login with a hashed password, a corporate
    // login whose password is NULL, and a staff user with a hashed password. The hashed passwords
    // differ from each password the rows try, so each check must be refused.
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        const QByteArray sql = "CREATE TABLE AR_CORPS (CorpAcctLogin TEXT, CorpAcctPassword TEXT, CorpAcctCode TEXT, CorpDeptCode TEXT);"
                               "CREATE TABLE SY_USERS (\"User Name\" TEXT, UserPassword TEXT);"
                               "INSERT INTO AR_CORPS VALUES ('HARBORHQ', '" + hashPassword(QStringLiteral("TIDE-42")).toUtf8() + "', 'HARB', 'SURG'),"
                               " ('NOPASS', NULL, 'NOPA', '');"
                               "INSERT INTO SY_USERS VALUES ('ADMIN', '" + hashPassword(QStringLiteral("Ledger-9")).toUtf8() + "');";
        ASSERT_EQ(sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    // Runs one sign-on, requires it to be refused, and returns how many hash checks it made.
    int checks(const QString& app, const QString& user, const QString& password)
    {
        g_checks = 0;
        EXPECT_FALSE(checkCredentials(db_, app, user, password, countingVerify).ok);
        return g_checks;
    }

    sqlite3* db_ = nullptr;
};

struct CostCase {
    const char* name;
    QString app;
    QString password;
};

class SignOnCostByPassword : public SignOnCost, public ::testing::WithParamInterface<CostCase> {};

// The existing login must cost at least one hash check. The unknown login, and for the corporate
// application the login without a password, must cost exactly as many. The staff table has no
// passwordless row, so that last comparison is made only for the corporate application.
TEST_P(SignOnCostByPassword, AnExistingAnUnknownAndAPasswordlessLoginCostTheSame)
{
    const CostCase& c = GetParam();
    const bool corporate = c.app == QLatin1String("ZCorpAcct");
    const int existing = checks(c.app, corporate ? QStringLiteral("HARBORHQ") : QStringLiteral("ADMIN"), c.password);
    EXPECT_GE(existing, 1);
    EXPECT_EQ(checks(c.app, QStringLiteral("NOBODY"), c.password), existing);
    if (corporate) {
        EXPECT_EQ(checks(c.app, QStringLiteral("NOPASS"), c.password), existing);
    }
}

// Mixed-case and all-capital wrong passwords are separate rows because the baseline count is
// measured again in each row rather than carried over from another.
INSTANTIATE_TEST_SUITE_P(
    Passwords, SignOnCostByPassword,
    ::testing::Values(CostCase{"CorporateMixedCase", QStringLiteral("ZCorpAcct"), QStringLiteral("Wrong-1")},
                      CostCase{"CorporateCapitals", QStringLiteral("ZCorpAcct"), QStringLiteral("WRONG-1")},
                      CostCase{"Staff", QStringLiteral("zsql"), QStringLiteral("Wrong-1")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
