// The SQLite engine behind a session: its own connection to the database file,
// the authorizer (server/backend/sqlite/authorizer.h) deciding what each prepared statement may
// touch, TEMP views confining a corporate login (server/backend/sqlite/confine.h), and the
// statement clock kept by SQLite's progress handler (server/backend/sqlite/deadline.h).
#pragma once

#include "server/backend/backend.h"

#include <sqlite3.h>

namespace davu::server {

class AccessPolicy;
class StatementClock;

class SqliteSession final : public DbSession {
public:
    SqliteSession(QString path, SessionSlot& slot, const std::atomic<bool>& stopping, const DbLimits& limits);
    ~SqliteSession() override;

    bool open(QString& error) override;
    SignOnOutcome checkCredentials(const QString& appName, const QString& user, const QString& password) override;
    bool isStaffAdministrator(const QString& user) override;
    bool systemLocked() override;
    void confine(const Identity& who) override;
    std::unique_ptr<RowSource> query(const QString& sql, const proto::Params& params, ReadMode mode) override;
    void resumeClock() override;
    void pauseClock() override;
    std::vector<std::int64_t> runBatch(const proto::Execute& batch, bool honourSystemLock) override;
    MailRights corporateMailRights(const QString& login, const QString& corpAcct, const QStringList& domains) override;

private:
    const QString path_;
    SessionSlot& slot_;
    const std::atomic<bool>& stopping_;
    const DbLimits limits_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<AccessPolicy> policy_;
    std::unique_ptr<StatementClock> clock_;
    bool staff_ = false;
};

}  // namespace davu::server
