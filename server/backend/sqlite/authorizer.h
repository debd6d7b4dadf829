// What a session's SQL may touch, enforced by SQLite's authorizer while a
// statement is prepared. Before sign-on only reads of the real system master
// table; after it, reads of what the login may see (a corporate login: its
// confinement views and the shared tables, see server/backend/sqlite/confine.h; staff: any
// table) except password columns (they read as NULL), the functions of an
// explicit list, and UPDATE of the columns the client's dialogs edit. No
// INSERT, DELETE, DDL, PRAGMA, ATTACH, VACUUM or transaction control from a
// client ever. What the authorizer cannot see is checked on the statement's
// tokens first (server/sql/sqlrules.h).
#pragma once

#include "server/backend/access.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace davu::server {

enum class AccessMode {
    Internal,   // the server's own statements: everything allowed
    PreSignOn,  // SELECT reading nothing but the table SY_Mastr itself
    Read,       // SELECT of anything; password columns read as NULL
    Write,      // UPDATE of the editable columns; reads as in Read
    Nothing,    // every action refused: only to see whether a text holds a statement
};

// True for the SQL functions a signed-on client may call (before sign-on only
// a handful of them). Case-insensitive.
bool isAllowedFunction(const QString& name, bool preSignOn);

class AccessPolicy {
public:
    // Installs itself as the connection's authorizer; the object must outlive
    // every prepare on that connection.
    explicit AccessPolicy(sqlite3* db);
    ~AccessPolicy();

    void setMode(AccessMode m) { mode_ = m; }
    AccessMode mode() const { return mode_; }
    // A corporate session reads the shared tables as they are and a confined
    // table only where SQLite reports one of `own` as the innermost view or
    // trigger: the session's own confinement objects, whose names hold a secret
    // of the session (server/backend/sqlite/confine.h). Lower-case names.
    void setCorporate(bool c, QSet<QString> own = {})
    {
        corporate_ = c;
        own_ = std::move(own);
    }
    bool corporate() const { return corporate_; }
    // Write mode: an UPDATE of a password column is silently dropped for this
    // prepare (the row is still counted), because an empty new password means
    // "no change".
    void setKeepPasswords(bool keep) { keepPasswords_ = keep; }
    // Staff sessions may also write the staff-only columns.
    void setStaffWrites(bool staff) { staffWrites_ = staff; }

    // Filled while preparing: why the last refused prepare was refused, and the
    // password columns the statement assigns.
    void resetStatementFacts()
    {
        denial_.clear();
        passwordWrites_.clear();
    }
    const QString& denial() const { return denial_; }
    const QSet<QString>& passwordWrites() const { return passwordWrites_; }

private:
    static int callback(void* self, int action, const char* a, const char* b, const char* db, const char* context);
    int decide(int action, const char* a, const char* b, const char* db, const char* context);
    int decideRead(const QString& table, const QString& column, const char* db, const char* context);
    bool corporateMayRead(const QString& table, const char* db) const;
    bool ownContext(const char* context) const;
    int deny(const QString& why);

    sqlite3* db_;
    AccessMode mode_ = AccessMode::Internal;
    bool keepPasswords_ = false;
    bool staffWrites_ = false;
    bool corporate_ = false;
    QSet<QString> own_;
    QString denial_;
    QSet<QString> passwordWrites_;
};

// Sets a policy's mode for a scope and puts the old one back.
class AccessModeScope {
public:
    AccessModeScope(AccessPolicy& p, AccessMode m) : p_(p), old_(p.mode()) { p_.setMode(m); }
    ~AccessModeScope() { p_.setMode(old_); }
    AccessModeScope(const AccessModeScope&) = delete;
    AccessModeScope& operator=(const AccessModeScope&) = delete;

private:
    AccessPolicy& p_;
    AccessMode old_;
};

}  // namespace davu::server
