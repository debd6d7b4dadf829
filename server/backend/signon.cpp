#include "server/backend/signon.h"

#include "core/errors.h"
#include "server/db/password.h"

#include <sqlite3.h>

namespace davu::server {

namespace {
using Row = StoredLogin;

QString col(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, i)) : QString();
}

Row lookup(sqlite3* db, const char* sql, const QString& login)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("sign-on lookup failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    const QByteArray l = login.toUtf8();
    sqlite3_bind_text(st, 1, l.constData(), int(l.size()), SQLITE_TRANSIENT);
    Row r;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        r.found = true;
        r.login = col(st, 0);
        r.hash = col(st, 1);
        if (sqlite3_column_count(st) > 2) {
            r.acct = col(st, 2);
            r.dept = col(st, 3);
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw Error(QStringLiteral("sign-on lookup failed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    return r;
}

// Verifying against a real hash for unknown logins keeps the answer time the same.
const QString& dummyHash()
{
    static const QString h = hashPassword(QStringLiteral("no such login"));
    return h;
}
}  // namespace

SignOnOutcome checkCredentials(sqlite3* db, const QString& appName, const QString& user, const QString& password,
                               PasswordVerifier verify)
{
    const LoginLookup fromFile = [db](bool corporate, const QString& login) {
        return corporate ? lookup(db,
                                  "SELECT CorpAcctLogin, CorpAcctPassword, CorpAcctCode, CorpDeptCode "
                                  "FROM AR_CORPS WHERE CorpAcctLogin = ?1",
                                  login.toUpper())
                         : lookup(db,
                                  "SELECT \"User Name\", UserPassword FROM SY_USERS "
                                  "WHERE \"User Name\" = ?1 COLLATE NOCASE",
                                  login);
    };
    return checkCredentials(fromFile, appName, user, password, verify);
}

SignOnOutcome checkCredentials(const LoginLookup& lookupLogin, const QString& appName, const QString& user,
                               const QString& password, PasswordVerifier verify)
{
    SignOnOutcome out;
    const bool corporate = appName.compare(QLatin1String(kCorporateApp), Qt::CaseInsensitive) == 0;
    const QString login = user.trimmed();
    Row row;
    if (!login.isEmpty())
        row = lookupLogin(corporate, login);
    // The same work whatever the login: an unknown login, or one without a usable
    // hash, is checked against a dummy hash of the same parameters, and the
    // corporate second try (below) runs for every login or for none.
    const bool usable = row.found && isPasswordHash(row.hash);
    const QString& hash = usable ? row.hash : dummyHash();
    bool ok = verify(password, hash) && usable;
    // The account dialog stores corporate passwords in capitals, so a corporate
    // password typed in lower case is accepted as well.
    if (!ok && corporate && password.toUpper() != password)
        ok = verify(password.toUpper(), hash) && usable;
    if (!ok) {
        out.message = QStringLiteral("Invalid user name or password.");
        return out;
    }
    out.ok = true;
    out.message = QStringLiteral("Signed on.");
    out.identity.corporate = corporate;
    out.identity.user = row.login;
    out.identity.corpAcct = row.acct;
    out.identity.corpDept = row.dept;
    return out;
}

}  // namespace davu::server
