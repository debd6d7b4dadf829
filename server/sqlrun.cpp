/*
 * Prepares client SQL under an AccessPolicy and runs batches of writing statements inside one
 * transaction. runUpdateBatch finds password assignments with passwordAssignments, hashes their
 * parameter values, switches the policy to Write mode and prepares through prepareSingle. It then
 * checks the password writes the policy recorded against the columns it hashed, and binds and
 * steps each statement. Any exception rolls the whole batch back. The server's own statements go
 * through execInternal, which uses ModeScope to run in Internal mode and restore the previous
 * mode. confineToAccount fills a temporary session table that per-connection triggers read on each
 * UPDATE.
 */
#include "server/sqlrun.h"

#include "core/errors.h"
#include "server/db/password.h"
#include "server/sqlvalues.h"

#include <QRegularExpression>

namespace davu::server {

namespace {
QString lastError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Sets the policy's mode for the lifetime of the scope and restores the earlier mode on
// destruction, also when an exception unwinds, so nested scopes restore in reverse order.
class ModeScope {
public:
    ModeScope(AccessPolicy& p, AccessMode m) : p_(p), old_(p.mode()) { p_.setMode(m); }
    ~ModeScope() { p_.setMode(old_); }
private:
    AccessPolicy& p_;
    AccessMode old_;
};

// `"SomePassword" = :param` assignments: the only form in which a client may
// set a password, so that the server sees the new value before it is stored.
struct PasswordAssignment {
    QString column;
    QString param;
};

// Matches either a double-quoted identifier or a bare word containing "password" (any case),
// followed by "= :param". Only one of the two name groups is filled, so the empty one is skipped.
// The column is lowercased: `"User Password" = :pw` gives {"user password", "pw"}, and
// `UserPassword=:p` gives {"userpassword", "p"}.
std::vector<PasswordAssignment> passwordAssignments(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("(?:\"([^\"]*password[^\"]*)\"|\\b(\\w*password\\w*))\\s*=\\s*:(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<PasswordAssignment> out;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLower(), m.captured(3)});
    }
    return out;
}
}  // namespace

// The message from sqlite3_exec must be released with sqlite3_free; when it is null, the
// connection's current message is used instead.
void execInternal(sqlite3* db, AccessPolicy& policy, const char* sql)
{
    ModeScope scope(policy, AccessMode::Internal);
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString text = msg ? QString::fromUtf8(msg) : lastError(db);
        sqlite3_free(msg);
        throw Error(text);
    }
}

StmtPtr prepareSingle(sqlite3* db, AccessPolicy& policy, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    // Clears what the policy recorded for the previous statement, so the denial and password
    // writes read after this prepare belong to this statement alone.
    policy.resetStatementFacts();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), 0, &raw, &tail);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) {
        // A policy refusal makes the prepare fail; its own reason is reported in preference to
        // SQLite's text.
        if (!policy.denial().isEmpty())
            throw ServerError(policy.denial());
        throw ServerError(lastError(db));
    }
    // A null statement with SQLITE_OK means the text held only blanks or comments.
    if (!st)
        throw ServerError(QStringLiteral("the SQL text holds no statement"));
    // Anything after the statement must be blanks or comments.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const AccessMode m = policy.mode();
        // The tail is prepared only to see whether it holds a statement, and is finalized at once.
        // Internal mode keeps the policy from judging it, and the mode is restored by hand right
        // after.
        policy.setMode(AccessMode::Internal);  // only look, never run
        const int rc2 = sqlite3_prepare_v3(db, tail, -1, 0, &next, nullptr);
        policy.setMode(m);
        sqlite3_finalize(next);
        // Both a tail that fails to prepare and one that yields a statement are refused; a tail of
        // only ";" or comments yields neither.
        if (rc2 != SQLITE_OK || next)
            throw ServerError(QStringLiteral("only one SQL statement per request"));
    }
    return st;
}

std::vector<std::int64_t> runUpdateBatch(sqlite3* db, AccessPolicy& policy, const proto::Execute& batch)
{
    std::vector<std::int64_t> changed;
    // An empty batch opens no transaction and returns an empty vector.
    if (batch.statements.empty())
        return changed;
    // IMMEDIATE takes the write lock at the start, so the batch cannot fail partway for lack of
    // it.
    execInternal(db, policy, "BEGIN IMMEDIATE");
    try {
        for (const proto::Statement& s : batch.statements) {
            // A copy, so the hashed values never change the request.
            proto::Params params = s.params;
            bool keep = false;
            QSet<QString> hashed;
            for (const auto& a : passwordAssignments(s.sql)) {
                for (auto& p : params) {
                    if (p.name.compare(a.param, Qt::CaseInsensitive) != 0)
                        continue;
                    // A null or empty value asks the policy to leave the stored password as it is.
                    // Any other value is replaced by its hash, and the column is noted: with
                    // `"Password" = :pw` and pw "secret", :pw is bound as the hash and "password"
                    // enters `hashed`.
                    if (p.value.isNull() || p.value.toText().isEmpty()) {
                        keep = true;
                    } else {
                        p.value = Value(hashPassword(p.value.toText()));
                        hashed.insert(a.column);
                    }
                }
            }
            ModeScope scope(policy, AccessMode::Write);
            // Both paths below reset this flag, so it never carries over to the next statement.
            policy.setKeepPasswords(keep);
            StmtPtr st;
            QSet<QString> writes;
            try {
                st = prepareSingle(db, policy, s.sql);
                writes = policy.passwordWrites();
            } catch (...) {
                policy.setKeepPasswords(false);
                throw;
            }
            policy.setKeepPasswords(false);
            if (sqlite3_stmt_readonly(st.get()))
                throw ServerError(QStringLiteral("only UPDATE statements may be run in a batch"));
            if (sqlite3_column_count(st.get()) != 0)
                throw ServerError(QStringLiteral("an UPDATE may not return rows"));
            // Each password column the policy saw written during prepare must be one whose
            // parameter was hashed above; the names are compared as exact strings.
            for (const QString& w : writes)
                if (!hashed.contains(w))
                    throw ServerError(QStringLiteral("a password may only be set from a parameter (\"%1\" = :name)").arg(w));
            bindParams(st.get(), params);
            int rc;
            // Steps to completion and discards any rows.
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE)
                throw ServerError(lastError(db));
            // Counts only the rows of the statement just run.
            const std::int64_t n = sqlite3_changes64(db);
            if (batch.requireRows && n == 0)
                throw ServerError(QStringLiteral("no row changed: %1").arg(s.sql.simplified()));
            changed.push_back(n);
        }
        execInternal(db, policy, "COMMIT");
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the original exception is the one rethrown.
        try { execInternal(db, policy, "ROLLBACK"); } catch (...) {}
        throw;
    }
    return changed;
}

// Staff identities return at once. For corporate ones, the temp table is created if absent and
// emptied, and then gets the one row for this identity. The triggers are created only once per
// connection and read that row on each UPDATE, so a later call changes whom they confine.
void confineToAccount(sqlite3* db, AccessPolicy& policy, const Identity& who)
{
    if (!who.corporate)
        return;
    execInternal(db, policy,
        "CREATE TEMP TABLE IF NOT EXISTS davu_session (login TEXT, acct TEXT, dept TEXT);"
        "DELETE FROM temp.davu_session;");
    {
        // Internal mode lets the server write its own temporary table past the policy.
        ModeScope scope(policy, AccessMode::Internal);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO temp.davu_session VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        StmtPtr guard(st);
        bindValue(st, 1, Value(who.user));
        bindValue(st, 2, Value(who.corpAcct));
        bindValue(st, 3, Value(who.corpDept));
        if (sqlite3_step(st) != SQLITE_DONE)
            throw Error(lastError(db));
    }
    // The trigger names are known to the authorizer, which lets exactly these
    // run with the server's rights. A location belongs to the account when its
    // account code matches and, for a
    // login with a department, its department code too (empty: all departments).
    static const char* kOwnLocation =
        "EXISTS (SELECT 1 FROM main.AR_CUSTS C, temp.davu_session S "
        "WHERE C.\"Cust Acct\" = OLD.\"Cust Acct\" AND coalesce(S.acct, '') <> '' AND C.CorpAcctCode = S.acct "
        "AND (coalesce(S.dept, '') = '' OR C.CorpDeptCode = S.dept))";
    // AR_CORPS rows compare CorpAcctLogin with the session login using IS NOT, so two NULLs count
    // as equal. AR_CUSTS rows use their own account and department codes. AR_CPROD and OB_ORCTL
    // rows are matched through the AR_CUSTS row with the same "Cust Acct". A session with an empty
    // account code matches no location, so every UPDATE of those three tables aborts. The abort
    // fails the statement, and in runUpdateBatch the whole batch.
    const QByteArray sql = QByteArray(
        "CREATE TEMP TRIGGER IF NOT EXISTS davu_own_corps BEFORE UPDATE ON main.AR_CORPS "
        "WHEN OLD.CorpAcctLogin IS NOT (SELECT login FROM temp.davu_session) "
        "BEGIN SELECT RAISE(ABORT, 'this record belongs to another corporate account'); END;"
        "CREATE TEMP TRIGGER IF NOT EXISTS davu_own_custs BEFORE UPDATE ON main.AR_CUSTS "
        "WHEN NOT EXISTS (SELECT 1 FROM temp.davu_session S WHERE coalesce(S.acct, '') <> '' "
        "AND OLD.CorpAcctCode = S.acct AND (coalesce(S.dept, '') = '' OR OLD.CorpDeptCode = S.dept)) "
        "BEGIN SELECT RAISE(ABORT, 'this location belongs to another corporate account'); END;"
        "CREATE TEMP TRIGGER IF NOT EXISTS davu_own_cprod BEFORE UPDATE ON main.AR_CPROD WHEN NOT ")
        + kOwnLocation
        + " BEGIN SELECT RAISE(ABORT, 'this product record belongs to another corporate account'); END;"
          "CREATE TEMP TRIGGER IF NOT EXISTS davu_own_orctl BEFORE UPDATE ON main.OB_ORCTL WHEN NOT "
        + kOwnLocation
        + " BEGIN SELECT RAISE(ABORT, 'this order belongs to another corporate account'); END;";
    execInternal(db, policy, sql.constData());
}

}  // namespace davu::server
