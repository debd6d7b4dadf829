// What a session needs from the distributor's database, whichever engine holds
// it: signing a user on, confining a corporate login to its own rows, reading
// the result of one SELECT row by row, and running a batch of UPDATEs as one
// transaction. One DbSession per client session, used on that session's thread
// only; the watchdog reaches it only through its SessionSlot (interrupt).
//
// Two engines: an SQLite file (the embedded default; server/backend/sqlitesession)
// and a PostgreSQL server named by a libpq URI (server/backend/pgsession), which
// several zelmarcd processes may share.
#pragma once

#include "protocol/messages.h"
#include "server/backend/batch.h"
#include "server/mail/mailrules.h"
#include "server/backend/signon.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace davu::server {

class SessionSlot;

// The rows of one running SELECT. columns() is known once the source exists.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual const std::vector<proto::Column>& columns() const = 0;
    // Moves to the next row; false at the end. Throws davu::ServerError with the
    // text for the client when the statement fails or is stopped.
    virtual bool next() = 0;
    // An upper bound of the current row's bytes on the wire (hidden columns go
    // as empty text).
    virtual std::size_t rowWireBound(const std::vector<bool>& hidden) = 0;
    // Cell `i` of the current row, encoded in its column's wire type.
    virtual void writeCell(proto::Writer& w, int i) = 0;
};

enum class ReadMode {
    PreSignOn,  // a plain SELECT of the system master and nothing else
    Signed,     // what the signed-on login may read
};

struct DbLimits {
    std::chrono::milliseconds statementTimeout{60000};
    std::uint32_t maxValueBytes = 0x7fffffff;  // no single value larger than a frame
    // What one signed-on statement may allocate inside the engine (before
    // sign-on a request gets far less, see the engines).
    std::int64_t statementMemoryBytes = std::int64_t(64) << 20;
    // What the temporary files of one statement may hold (sorts, sets, the TEMP database).
    std::int64_t statementTempBytes = std::int64_t(1) << 30;
};

class DbSession {
public:
    virtual ~DbSession() = default;

    // Connects; false (with `error` for the log) when the database cannot be reached.
    virtual bool open(QString& error) = 0;
    // False once the connection to the database was lost; the session then ends.
    virtual bool usable() const { return true; }

    // Sign-on: see server/backend/signon.h. Throws davu::Error when the database cannot be read.
    virtual SignOnOutcome checkCredentials(const QString& appName, const QString& user, const QString& password) = 0;
    virtual bool isStaffAdministrator(const QString& user) = 0;
    virtual bool systemLocked() = 0;
    // After a successful sign-on: from now on every statement sees only what
    // `who` may see and write. Throws davu::Error.
    virtual void confine(const Identity& who) = 0;

    // Prepares one SELECT and runs it up to its first row. Throws
    // davu::ServerError with the reason for a refused or faulty statement.
    virtual std::unique_ptr<RowSource> query(const QString& sql, const proto::Params& params, ReadMode mode) = 0;
    // Ends the SELECT under way (the source is destroyed right after).
    virtual void endQuery() {}
    // The statement deadline counts only time spent inside the engine: the
    // session brackets stepping and encoding with these.
    virtual void resumeClock() {}
    virtual void pauseClock() {}

    // Runs the UPDATEs in one transaction; see server/backend/sqlite/sqlrun.h for the rules.
    // Throws davu::ServerError; nothing is applied then.
    virtual std::vector<std::int64_t> runBatch(const proto::Execute& batch, bool honourSystemLock) = 0;
    // How runBatch hashes new passwords (see server/backend/batch.h).
    void setPasswordHasher(PasswordHasher hash) { passwordHasher_ = std::move(hash); }

    // The mail rights of a corporate login (server/mail/mailrules.h). Throws davu::Error.
    virtual MailRights corporateMailRights(const QString& login, const QString& corpAcct,
                                           const QStringList& domains) = 0;

    class Stepping {
    public:
        explicit Stepping(DbSession& db) : db_(db) { db_.resumeClock(); }
        ~Stepping() { db_.pauseClock(); }
    private:
        DbSession& db_;
    };

protected:
    PasswordHasher passwordHasher_;
};

}  // namespace davu::server
