// Checking a user's credentials against the distributor's database. The
// application "ZCorpAcct" signs on with a corporate-account login (AR_CORPS, the
// login upper-cased); every other application signs on as a staff user
// (SY_USERS). Passwords are compared with their Argon2id hashes only. Throttling
// and the verdict frame are the session's business.
#pragma once

#include "server/db/password.h"

#include <QString>
#include <functional>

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

// What the database holds for a login: its stored spelling, its password hash
// and, for a corporate login, its account and department codes.
struct StoredLogin {
    bool found = false;
    QString login, hash, acct, dept;
};
// Reads the record of a corporate login (AR_CORPS, by the login upper-cased) or
// of a staff user (SY_USERS, case-insensitive). Throws davu::Error.
using LoginLookup = std::function<StoredLogin(bool corporate, const QString& login)>;

SignOnOutcome checkCredentials(const LoginLookup& lookup, const QString& appName, const QString& user,
                               const QString& password, PasswordVerifier verify = verifyPassword);
// The same on an SQLite connection.
SignOnOutcome checkCredentials(sqlite3* db, const QString& appName, const QString& user, const QString& password,
                               PasswordVerifier verify = verifyPassword);

}  // namespace davu::server
