// The PostgreSQL engine behind a session: one libpq connection per session, as
// the database's owner role. Every client statement runs in a transaction of its
// own that first takes the session's client role (davu_corporate or davu_staff,
// with SET LOCAL ROLE) and, for a corporate login, its login, account and
// department as transaction settings, on which the tables' row-level security
// policies are keyed; column privileges keep password columns out of reach.
// The client's SQLite text is translated on the way (server/backend/postgres/pgtranslate.h).
//
// A SELECT runs as a cursor in a read-only transaction, fetched a chunk at a
// time, so a result of any size never sits in memory whole and the statement
// deadline (statement_timeout) counts each fetch, not the time a slow client
// takes to read. A batch of UPDATEs is one transaction.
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

    // Used by the row source.
    PgConn& connection() const { return *conn_; }
    // PostgreSQL's message as the client is told it: a lost connection, a
    // deadline or a shutdown in the server's own words.
    QString clientText(const QString& message) const;

private:
    std::unique_ptr<RowSource> readQuery(const QString& sql, const proto::Params& params, bool preSignOn);
    void exec(const char* sql);
    PgResult run(const std::string& sql, const std::vector<PgParam>& params);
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
