// Checking a user's credentials against the distributor's database. The
// application "ZCorpAcct" signs on with a corporate-account login (AR_CORPS, the
// login upper-cased); every other application signs on as a staff user
// (SY_USERS). Passwords are compared with their Argon2id hashes only. Throttling
// and the verdict frame are the session's business.
#pragma once

#include "server/db/password.h"

#include <QString>

struct sqlite3;

namespace davu::server {

constexpr const char* kCorporateApp = "ZCorpAcct";

struct Identity {
    bool corporate = false;
    QString user;      // the login as stored
    QString corpAcct;  // corporate logins: the account and department codes
    QString corpDept;
    bool administrator = false;  // staff with "Supervisor?" = "Y": not held back by the system lock
};

struct SignOnOutcome {
    bool ok = false;
    QString message;
    Identity identity;
};

// The same refusal text whether the login is unknown or the password wrong, so
// that the answer does not tell which logins exist. Throws davu::Error when the
// database cannot be read. The connection's authorizer must allow the reads.
// The number of password checks does not depend on whether the login exists or
// has a password, so the answer time does not tell either; `verify` is the check
// (tests count its calls).
using PasswordVerifier = bool (*)(const QString& password, const QString& storedHash);
SignOnOutcome checkCredentials(sqlite3* db, const QString& appName, const QString& user, const QString& password,
                               PasswordVerifier verify = verifyPassword);

}  // namespace davu::server
