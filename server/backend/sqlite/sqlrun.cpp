/*
 * Turns a client's SQL into exactly one prepared statement under the session's AccessPolicy, and
 * runs batches of UPDATEs as a single transaction. Each statement is checked for shape from its
 * tokens before SQLite prepares it. A batch hashes its passwords, takes the write lock, checks the
 * system lock, and then prepares, binds and steps each UPDATE in Write mode. stoppedText turns a
 * failure code into a message using the StatementClock's flags. The two system lookups switch the
 * policy to Internal mode for their own reads.
 */
#include "server/backend/sqlite/sqlrun.h"

#include "core/errors.h"
#include "server/backend/sqlite/confine.h"
#include "server/backend/sqlite/deadline.h"
#include "server/sql/sqlrules.h"
#include "server/sql/sqlvalues.h"

#include <QHash>
#include <chrono>
#include <optional>

namespace davu::server {

namespace {
QString lastError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

void checkShape(const AccessPolicy& policy, const SqlTokens& tokens)
{
    ShapeContext ctx;
    ctx.preSignOn = policy.mode() == AccessMode::PreSignOn;
    ctx.corporate = policy.corporate();
    const std::string why = shapeRefusal(tokens, ctx);
    if (!why.empty())
        throw ServerError(QString::fromStdString(why));
}

}  // namespace

// Checks run in order, and a code is blamed on a budget only when the clock confirms that budget
// was passed. For example, an interrupt on an unexpired clock is reported as shutdown. A 16 MiB
// memory limit prints as 16 because of the shift by 20.
QString stoppedText(sqlite3* db, int rc, const StatementClock* clock)
{
    if (rc == SQLITE_INTERRUPT) {
        if (clock && clock->expired())
            return QStringLiteral("the statement ran longer than %1 seconds and was stopped")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(clock->limit()).count());
        return QStringLiteral("the server is shutting down");
    }
    if ((rc == SQLITE_NOMEM || rc == SQLITE_TOOBIG) && clock && clock->memoryExceeded())
        return QStringLiteral("the statement needed more than %1 MiB of memory and was stopped")
            .arg(clock->memoryLimit() >> 20);
    if (rc == SQLITE_FULL && clock && clock->tempExceeded())
        return QStringLiteral("the statement needed more than %1 MiB of temporary storage and was stopped")
            .arg(clock->tempLimit() >> 20);
    return lastError(db);
}

bool systemLocked(sqlite3* db, AccessPolicy& policy)
{
    AccessModeScope scope(policy, AccessMode::Internal);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM main.SY_Mastr WHERE \"System Locked?\" = 'Y'", -1, &raw, nullptr)
        != SQLITE_OK)
        throw Error(lastError(db));
    StmtPtr st(raw);
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw Error(lastError(db));
    // The statement is stepped once: one row means locked, and SQLITE_DONE means no such row.
    return rc == SQLITE_ROW;
}

bool isStaffAdministrator(sqlite3* db, AccessPolicy& policy, const QString& user)
{
    AccessModeScope scope(policy, AccessMode::Internal);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT 1 FROM main.SY_USERS WHERE \"User Name\" = ?1 COLLATE NOCASE AND \"Supervisor?\" = 'Y'", -1,
            &raw, nullptr)
        != SQLITE_OK)
        throw Error(lastError(db));
    StmtPtr st(raw);
    bindValue(raw, 1, Value(user));
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw Error(lastError(db));
    return rc == SQLITE_ROW;
}

StmtPtr prepareSingle(sqlite3* db, AccessPolicy& policy, const QString& sql, const StatementClock* clock)
{
    const QByteArray text = sql.toUtf8();
    // Shape rules are checked on the tokens before SQLite sees the text, so a refused shape is
    // never prepared.
    checkShape(policy, tokenizeSql(std::string_view(text.constData(), std::size_t(text.size()))));
    // Cleared so that denial() and passwordWrites() reflect only this statement.
    policy.resetStatementFacts();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), 0, &raw, &tail);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) {
        // A non-empty denial means the authorizer refused, so its reason is reported instead of
        // SQLite's generic error.
        if (!policy.denial().isEmpty())
            throw ServerError(policy.denial());
        throw ServerError(stoppedText(db, rc, clock));
    }
    // SQLite returns no statement when the text holds only blanks or comments.
    if (!st)
        throw ServerError(QStringLiteral("the SQL text holds no statement"));
    // EXPLAIN would show the confinement's own statements.
    if (sqlite3_stmt_isexplain(st.get()))
        throw ServerError(QStringLiteral("EXPLAIN is not allowed"));
    // Anything after the statement must be blanks or comments. The rest is
    // prepared only to find out, and under an authorizer that refuses every
    // action: some statements (PRAGMA) take effect while they are prepared.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        AccessModeScope refuseAll(policy, AccessMode::Nothing);
        const int rc2 = sqlite3_prepare_v3(db, tail, -1, 0, &next, nullptr);
        sqlite3_finalize(next);
        // The probe may have recorded a denial or password writes, and neither belongs to the
        // statement being returned.
        policy.resetStatementFacts();
        // Under the refuse-all mode, any real second statement fails to prepare. A tail of only
        // blanks, comments or ';' prepares to nothing with SQLITE_OK, which is the only case
        // accepted.
        if (rc2 != SQLITE_OK || next)
            throw ServerError(QStringLiteral("only one SQL statement per request"));
    }
    return st;
}

std::vector<std::int64_t> runUpdateBatch(sqlite3* db, AccessPolicy& policy, const proto::Execute& batch,
                                         const BatchContext& ctx)
{
    std::vector<std::int64_t> changed;
    if (batch.statements.empty())
        return changed;
    checkBatchLimits(batch);

    std::vector<BatchStatement> prepared;
    {
        ShapeContext shape;
        shape.corporate = policy.corporate();
        // Passwords are hashed before BEGIN IMMEDIATE, so no write lock is held while hashing.
        prepared = hashBatchPasswords(shape, batch, ctx.hashPassword);
    }
    // The clock is reset once per batch, so a single deadline covers every statement in it.
    if (ctx.clock)
        ctx.clock->reset();
    execInternal(db, policy, "BEGIN IMMEDIATE");
    try {
        // The lock flag is read inside the transaction, after the write lock is taken.
        if (ctx.honourSystemLock && systemLocked(db, policy))
            throw ServerError(QStringLiteral("The Database Server is not currently available."));
        for (std::size_t i = 0; i < batch.statements.size(); ++i) {
            const proto::Statement& s = batch.statements[i];
            const BatchStatement& p = prepared[i];
            AccessModeScope scope(policy, AccessMode::Write);
            // Cleared on both the success and the throw path, so the flag never carries over to
            // the next statement or the next request.
            policy.setKeepPasswords(p.keep);
            StmtPtr st;
            QSet<QString> writes;
            try {
                st = prepareSingle(db, policy, s.sql, ctx.clock);
                writes = policy.passwordWrites();
            } catch (...) {
                policy.setKeepPasswords(false);
                throw;
            }
            policy.setKeepPasswords(false);
            if (sqlite3_stmt_readonly(st.get()))
                throw ServerError(QStringLiteral("only UPDATE statements may be run in a batch"));
            // This refuses UPDATE ... RETURNING, which would yield rows.
            if (sqlite3_column_count(st.get()) != 0)
                throw ServerError(QStringLiteral("an UPDATE may not return rows"));
            // Every password column the statement writes must be one hashed from a parameter. A
            // password assigned from a literal, for example, is refused.
            for (const QString& w : writes)
                if (!p.hashed.contains(w))
                    throw ServerError(
                        QStringLiteral("a password may only be set from a parameter (\"%1\" = :name)").arg(w));
            bindParams(st.get(), p.params);
            int rc;
            {
                std::optional<StatementClock::Running> running;
                if (ctx.clock)
                    running.emplace(*ctx.clock);
                // Any rows are stepped past, so rc ends as SQLITE_DONE or an error.
                while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {}
            }
            if (rc != SQLITE_DONE)
                throw ServerError(stoppedText(db, rc, ctx.clock));
            // Corporate sessions write through their confinement, so their count comes from
            // applyConfinedWrites rather than sqlite3_changes64.
            const std::int64_t n = policy.corporate() ? applyConfinedWrites(db, policy) : sqlite3_changes64(db);
            // With requireRows, an UPDATE that matches nothing aborts the whole batch, and the
            // earlier statements are rolled back as well.
            if (batch.requireRows && n == 0)
                throw ServerError(QStringLiteral("no row changed: %1").arg(s.sql.simplified()));
            changed.push_back(n);
        }
        execInternal(db, policy, "COMMIT");
    } catch (...) {
        try {
            // A failed rollback is swallowed so that the original exception is what propagates.
            execInternal(db, policy, "ROLLBACK");
        } catch (...) {}
        throw;
    }
    return changed;
}

}  // namespace davu::server
