// The PostgreSQL engine behind a session: one libpq connection per session, as
// the database's owner role. Every client statement runs in a transaction of its
// own that first takes the session's client role (davu_corporate or davu_staff,
// with SET LOCAL ROLE) and, for a corporate login, its login, account and
// department as transaction settings, on which the tables' row-level security
// policies are keyed; column privileges keep password columns out of reach.
// The client's SQLite text is translated on the way (server/backend/postgres/pgtranslate.h).
//
// A SELECT runs in a read-only transaction as COPY (SELECT ...) TO STDOUT, its
// parameters written in as literals of the types the database inferred for
// them, and its rows are read one at a time as they arrive, so that only one
// row of a result is ever held. The statement deadline counts the time spent
// waiting for the database, not the time a slow client takes to read: the
// database's own statement_timeout, which counts the wall time of the whole
// statement, is off for the COPY, and a wait past the deadline gives the
// statement up. A batch of UPDATEs is one transaction. No wait for the database outlasts the deadline by more than a
// moment, nor a shutdown: a connection whose statement does not end in time is
// given up and a new one serves the session's next request.
#pragma once

#include "server/backend/backend.h"
#include "server/backend/postgres/pgconn.h"

typedef struct pg_cancel PGcancel;

namespace davu::server {

class PgSession final : public DbSession {
public:
    PgSession(QString uri, SessionSlot& slot, const std::atomic<bool>& stopping, const DbLimits& limits);
    ~PgSession() override;

    bool open(QString& error) override;
    bool usable() const override;
    SignOnOutcome checkCredentials(const QString& appName, const QString& user, const QString& password) override;
    bool isStaffAdministrator(const QString& user) override;
    bool systemLocked() override;
    void confine(const Identity& who) override;
    std::unique_ptr<RowSource> query(const QString& sql, const proto::Params& params, ReadMode mode) override;
    void endQuery() override;
    std::vector<std::int64_t> runBatch(const proto::Execute& batch, bool honourSystemLock) override;
    MailRights corporateMailRights(const QString& login, const QString& corpAcct, const QStringList& domains) override;

    // Used by the row source: sends the COPY of a SELECT, and reads its next
    // result or row within the statement deadline less the time `spent`
    // waiting for the database before (copyRow adds its own wait to `waited`).
    // Throw davu::ServerError.
    void send(const std::string& sql);
    PgResult next(std::chrono::steady_clock::duration spent);
    int copyRow(char** row, std::chrono::steady_clock::duration& waited);
    // Gives up the connection with a statement under way and opens a new one.
    void abandonStatement();
    // True while the database still sends the results of a statement.
    bool statementUnderWay() const;
    // PostgreSQL's message as the client is told it: a lost connection, a
    // deadline or a shutdown in the server's own words.
    QString clientText(const QString& message) const;

private:
    std::unique_ptr<RowSource> readQuery(const QString& sql, const proto::Params& params, bool preSignOn);
    void exec(const char* sql);
    // Each wait for an answer ends a little after the statement deadline, or
    // at once when the server gives up on the session.
    PgWait waitFor(std::chrono::steady_clock::duration spent = {}) const;
    QString deadlineText() const;
    [[noreturn]] void abandon(const PgWaitEnded& e);
    PgResult run(const std::string& sql, const std::vector<PgParam>& params);
    PgResult describe(const std::string& sql, int params);
    QStringList column(const char* sql, const QStringList& args);
    void beginClientTransaction(bool readOnly, bool preSignOn);
    void rollbackQuietly();

    const QString uri_;
    SessionSlot& slot_;
    const std::atomic<bool>& stopping_;
    const DbLimits limits_;
    std::unique_ptr<PgConn> conn_;
    PGcancel* cancel_ = nullptr;
    Identity who_;
    bool signedOn_ = false;
    bool inQuery_ = false;
};

}  // namespace davu::server
