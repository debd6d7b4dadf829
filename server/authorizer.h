// What a session's SQL may touch, enforced by SQLite's authorizer while a
// statement is prepared. Before sign-on only reads of the system master table;
// after it, reads of anything except password columns (they read as NULL), and
// UPDATE of the columns the client's dialogs edit. No INSERT, DELETE, DDL,
// PRAGMA, ATTACH or transaction control from a client ever.
#pragma once

#include <QSet>
#include <QString>
#include <sqlite3.h>

namespace davu::server {

enum class AccessMode {
    Internal,   // the server's own statements: everything allowed
    PreSignOn,  // SELECT reading nothing but SY_Mastr
    Read,       // SELECT of anything; password columns read as NULL
    Write,      // UPDATE of the editable columns; reads as in Read
};

// True for the (table, column) pairs a client may UPDATE. Case-insensitive.
bool isWritableColumn(const QString& table, const QString& column);
// True for the pairs that only staff sessions may UPDATE (the statement comments).
bool isStaffWritableColumn(const QString& table, const QString& column);

class AccessPolicy {
public:
    // Installs itself as the connection's authorizer; the object must outlive
    // every prepare on that connection.
    explicit AccessPolicy(sqlite3* db);
    ~AccessPolicy();

    void setMode(AccessMode m) { mode_ = m; }
    AccessMode mode() const { return mode_; }
    // Write mode: an UPDATE of a password column is silently dropped for this
    // prepare (the row is still counted), because an empty new password means
    // "no change".
    void setKeepPasswords(bool keep) { keepPasswords_ = keep; }
    // Staff sessions may also write the staff-only columns.
    void setStaffWrites(bool staff) { staffWrites_ = staff; }

    // Filled while preparing: why the last refused prepare was refused, and the
    // password columns the statement assigns.
    void resetStatementFacts() { denial_.clear(); passwordWrites_.clear(); }
    const QString& denial() const { return denial_; }
    const QSet<QString>& passwordWrites() const { return passwordWrites_; }

private:
    static int callback(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
    int decide(int action, const char* a, const char* b, const char* trigger);
    int deny(const QString& why);

    sqlite3* db_;
    AccessMode mode_ = AccessMode::Internal;
    bool keepPasswords_ = false;
    bool staffWrites_ = false;
    QString denial_;
    QSet<QString> passwordWrites_;
};

}  // namespace davu::server
