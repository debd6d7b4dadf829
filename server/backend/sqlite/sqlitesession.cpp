#include "server/backend/sqlite/sqlitesession.h"

#include "core/errors.h"
#include "server/backend/sqlite/authorizer.h"
#include "server/backend/sqlite/confine.h"
#include "server/backend/sqlite/deadline.h"
#include "server/backend/sqlite/functions.h"
#include "server/backend/sqlite/tempfiles.h"
#include "server/sessionslot.h"
#include "server/backend/sqlite/sqlrun.h"
#include "server/sql/sqlvalues.h"

namespace davu::server {

namespace {
// How long a statement waits for another session's write lock.
constexpr int kBusyWaitMs = 10000;
// How much of the database file a connection reads through a memory map instead
// of copying each page into its cache: the pages are then the operating
// system's, shared by every session, and a large download no longer spends its
// time in read calls. SQLite caps it at its compiled maximum.
constexpr sqlite3_int64 kMapBytes = 2147418112;
// What a request before sign-on may allocate: reading the system master takes
// a small part of it.
constexpr std::int64_t kPreSignOnMemory = std::int64_t(8) << 20;

// Run-time limits of a client's connection, below SQLite's defaults: no
// expression deeper, no compound longer, no LIKE pattern or list of function
// arguments longer than the client's own statements need, no attached
// database, no worker threads. The longest string or blob is set from the
// frame and the memory budget.
constexpr std::pair<int, int> kLimits[] = {
    {SQLITE_LIMIT_EXPR_DEPTH, 100},   {SQLITE_LIMIT_COMPOUND_SELECT, 50}, {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000},
    {SQLITE_LIMIT_FUNCTION_ARG, 32},  {SQLITE_LIMIT_ATTACHED, 0},         {SQLITE_LIMIT_TRIGGER_DEPTH, 4},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// SQLite's own switches for a connection that runs untrusted SQL: no change to
// the schema's internals, functions of the schema only where harmless, no
// extension loading, no two-argument tokenizer function.
void harden(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    for (const auto& [id, value] : kLimits)
        sqlite3_limit(db, id, value);
}

// Waits for a lock held by another session in short steps, and not at all once
// the session has been given up on (idle, shutdown): sqlite3_interrupt does not
// end a busy wait by itself.
int busyWait(void* slot, int count)
{
    constexpr int kStepMs = 20;
    if (static_cast<SessionSlot*>(slot)->cancelled.load() || count * kStepMs >= kBusyWaitMs)
        return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

// Nothing commits once the session has been given up on (idle, shutdown): a batch
// that got past every interrupt is rolled back whole instead, as its client will
// never hear of it.
int refuseCommit(void* slot) { return static_cast<SessionSlot*>(slot)->cancelled.load() ? 1 : 0; }

// A session keeps no database pages between requests: a signed-on session
// mostly sits idle, and hundreds of them each holding a full page cache (up to
// about 2 MB) would cost far more than reading the few pages a request needs
// again from the file system's cache. Within a request the cache works as usual.
// The file's memory map goes too: the system counts the mapped pages in the
// server's resident memory once per session that maps them, so hundreds of idle
// maps of the same file would look like gigabytes. Setting the file's map size
// to 0 unmaps it (only when no page of it is in use); setting it back lets the
// next request map the file again when it first reads.
// Gives the pages back when the scope ends.
class CacheRelease {
public:
    explicit CacheRelease(sqlite3* db) : db_(db) {}
    ~CacheRelease()
    {
        sqlite3_db_release_memory(db_);
        for (sqlite3_int64 size : {sqlite3_int64(0), kMapBytes})
            sqlite3_file_control(db_, "main", SQLITE_FCNTL_MMAP_SIZE, &size);
    }
    CacheRelease(const CacheRelease&) = delete;
    CacheRelease& operator=(const CacheRelease&) = delete;
private:
    sqlite3* db_;
};

class SqliteRows final : public RowSource {
public:
    SqliteRows(sqlite3* db, StmtPtr st, const StatementClock* clock) : db_(db), st_(std::move(st)), clock_(clock) {}
    ~SqliteRows() override
    {
        st_.reset();  // ends the read, so that every page may go
        const CacheRelease release(db_);
    }

    // Steps to the first row: expression columns take their type from it.
    void start()
    {
        step();
        const int n = sqlite3_column_count(st_.get());
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st_.get(), i));
            auto c = columnFromDeclType(name, sqlite3_column_decltype(st_.get(), i));
            if (!c)
                c = columnFromStorage(name, pending_ ? sqlite3_column_type(st_.get(), i) : SQLITE_TEXT);
            columns_.push_back(*c);
        }
        first_ = true;
    }

    const std::vector<proto::Column>& columns() const override { return columns_; }

    bool next() override
    {
        if (first_)
            first_ = false;
        else
            step();
        return pending_;
    }

    // The session asks for a row's bound before it writes the row's cells: the
    // cells read for the bound (storage classes, text) serve the cells too.
    std::size_t rowWireBound(const std::vector<bool>& hidden) override
    {
        cells_.resize(hidden.size());
        return server::rowWireBound(st_.get(), hidden, cells_.data());
    }
    void writeCell(proto::Writer& w, int i) override
    {
        server::writeCell(w, st_.get(), i, columns_[std::size_t(i)], cells_[std::size_t(i)]);
    }

private:
    void step()
    {
        const int rc = sqlite3_step(st_.get());
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            pending_ = rc == SQLITE_ROW;
            return;
        }
        pending_ = false;
        throw ServerError(stoppedText(db_, rc, clock_));
    }

    sqlite3* db_;
    StmtPtr st_;
    const StatementClock* clock_;
    std::vector<proto::Column> columns_;
    std::vector<StoredCell> cells_;  // the current row's, as its bound read them
    bool pending_ = false;
    bool first_ = false;
};
}  // namespace

SqliteSession::SqliteSession(QString path, SessionSlot& slot, const std::atomic<bool>& stopping, const DbLimits& limits)
    : path_(std::move(path)), slot_(slot), stopping_(stopping), limits_(limits)
{}

SqliteSession::~SqliteSession()
{
    policy_.reset();
    slot_.setInterrupter({});
    clock_.reset();
    if (db_)
        sqlite3_close_v2(db_);
}

bool SqliteSession::open(QString& error)
{
    if (db_)
        return true;
    const QByteArray path = path_.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, boundedTempVfs())
        != SQLITE_OK) {
        error = QStringLiteral("cannot open the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_handler(db_, busyWait, &slot_);
    sqlite3_commit_hook(db_, refuseCommit, &slot_);
    sqlite3* db = db_;
    slot_.setInterrupter([db] { sqlite3_interrupt(db); });
    sqlite3_extended_result_codes(db_, 0);
    clock_ = std::make_unique<StatementClock>(db_, stopping_, limits_.statementTimeout);
    clock_->setTempLimit(limits_.statementTempBytes);
    harden(db_);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH,
                  int(std::min<std::int64_t>({limits_.maxValueBytes, limits_.statementMemoryBytes, 0x7fffffff})));
    if (!installBoundedFunctions(db_)) {
        error =
            QStringLiteral("cannot install the bounded SQL functions: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }
    policy_ = std::make_unique<AccessPolicy>(db_);
    try {
        execInternal(db_, *policy_, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
        execInternal(db_, *policy_, ("PRAGMA mmap_size=" + std::to_string(kMapBytes) + ";").c_str());
    } catch (const Error& e) {
        error = e.text();  // not fatal: the database may sit on a read-only medium
    }
    return true;
}

SignOnOutcome SqliteSession::checkCredentials(const QString& appName, const QString& user, const QString& password)
{
    const CacheRelease release(db_);
    AccessModeScope scope(*policy_, AccessMode::Internal);
    return server::checkCredentials(db_, appName, user, password);
}

bool SqliteSession::isStaffAdministrator(const QString& user)
{
    return server::isStaffAdministrator(db_, *policy_, user);
}

bool SqliteSession::systemLocked() { return server::systemLocked(db_, *policy_); }

void SqliteSession::confine(const Identity& who)
{
    const CacheRelease release(db_);
    confineToAccount(db_, *policy_, who);
    staff_ = !who.corporate;
    policy_->setStaffWrites(staff_);
}

std::unique_ptr<RowSource> SqliteSession::query(const QString& sql, const proto::Params& params, ReadMode mode)
{
    policy_->setMode(mode == ReadMode::Signed ? AccessMode::Read : AccessMode::PreSignOn);
    clock_->setMemoryLimit(mode == ReadMode::Signed ? limits_.statementMemoryBytes : kPreSignOnMemory);
    clock_->reset();
    StmtPtr st;
    {
        StatementClock::Running running(*clock_);
        st = prepareSingle(db_, *policy_, sql, clock_.get());
    }
    if (!sqlite3_stmt_readonly(st.get()))
        throw ServerError(mode == ReadMode::Signed ? QStringLiteral("only SELECT statements may be run as queries")
                                                   : QStringLiteral("sign-on required"));
    bindParams(st.get(), params);
    auto rows = std::make_unique<SqliteRows>(db_, std::move(st), clock_.get());
    {
        Stepping stepping(*this);
        rows->start();
    }
    return rows;
}

void SqliteSession::resumeClock() { clock_->resume(); }
void SqliteSession::pauseClock() { clock_->pause(); }

std::vector<std::int64_t> SqliteSession::runBatch(const proto::Execute& batch, bool honourSystemLock)
{
    const CacheRelease release(db_);
    clock_->setMemoryLimit(limits_.statementMemoryBytes);
    BatchContext bc;
    bc.clock = clock_.get();
    bc.honourSystemLock = honourSystemLock;
    bc.hashPassword = passwordHasher_;
    return runUpdateBatch(db_, *policy_, batch, bc);
}

MailRights SqliteSession::corporateMailRights(const QString& login, const QString& corpAcct, const QStringList& domains)
{
    const CacheRelease release(db_);
    AccessModeScope scope(*policy_, AccessMode::Internal);
    return server::corporateMailRights(db_, login, corpAcct, domains);
}

}  // namespace davu::server
