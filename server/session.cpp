/*
 * Runs one client connection over TLS on the session's own event loop. Bytes from the socket go
 * into a frame reader; processPending takes one frame at a time and handle passes it to the Hello,
 * SignOn, Query, Execute or Coded handler, each of which answers with encoded frames. A Hello
 * opens the session's SQLite connection, unless the server is in directory mode, with a busy
 * handler and commit hook tied to the shared SessionSlot so that other threads can cancel its
 * waits. A query keeps its prepared statement in running_, and pump streams its rows in chunks,
 * pausing while the socket's write buffer is full. No further frame is taken until the query ends.
 * A thrown ProtocolError sends a protocol-error frame and moves the session to Closing, and finish
 * emits finished at most once.
 */
#include "server/session.h"

#include "core/errors.h"
#include "server/authorizer.h"
#include "server/coded.h"
#include "server/confine.h"
#include "server/deadline.h"
#include "server/log.h"
#include "server/mailrules.h"
#include "server/sqlrun.h"
#include "server/sqlvalues.h"

#include <QSslCipher>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <optional>

namespace davu::server {

namespace {
// A chunk closes at whichever comes first; the session steps no further while
// more than kHighWater bytes wait in the socket.
constexpr std::uint32_t kChunkRows = 1000;
// The size is checked before each row is added, so a chunk of wide rows may pass 256 KiB by one
// row. A chunk of narrow rows stops at 1000 rows instead.
constexpr qsizetype kChunkBytes = 256 * 1024;
// pump compares this against both the plaintext and the encrypted bytes still waiting, so either
// buffer filling up pauses the stream.
constexpr qint64 kHighWater = 1024 * 1024;
// How long a statement waits for another session's write lock.
constexpr int kBusyWaitMs = 10000;
// Frame length, type, request id and row count ahead of a chunk's rows.
constexpr std::size_t kChunkHeaderBytes = 4 + 1 + 4 + 4;

// These texts go to the client unchanged. While locked_ is set, kSystemLocked also replaces the
// text of every query refusal.
const QString kSignOnRequired = QStringLiteral("sign-on required");
const QString kSystemLocked = QStringLiteral("The Database Server is not currently available.");
const QString kDirectoryOnly = QStringLiteral("refused: this server is a directory service and answers only message 9399");

// Waits for a lock held by another session in short steps, and not at all once
// the session has been given up on (idle, shutdown): sqlite3_interrupt does not
// end a busy wait by itself.
int busyWait(void* slot, int count)
{
    // SQLite passes the number of earlier calls for the same lock, starting at 0. With 20 ms steps
    // the wait ends at count 500 (500 × 20 = 10000), about 10 seconds. Returning 0 makes the
    // statement fail with SQLITE_BUSY.
    constexpr int kStepMs = 20;
    if (static_cast<SessionSlot*>(slot)->cancelled.load() || count * kStepMs >= kBusyWaitMs)
        return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

// Nothing commits once the session has been given up on (idle, shutdown): a batch
// that got past every interrupt is rolled back whole instead, as its client will
// never hear of it.
int refuseCommit(void* slot)
{
    // A nonzero return from a commit hook turns the COMMIT into a rollback.
    return static_cast<SessionSlot*>(slot)->cancelled.load() ? 1 : 0;
}
}  // namespace

// The reader starts with the small pre-sign-on frame maximum. It is raised to the full maximum
// only after a successful sign-on.
Session::Session(qintptr descriptor, ServerContext& ctx, std::shared_ptr<SessionSlot> slot)
    : ctx_(ctx), id_(slot->id()), descriptor_(descriptor), slot_(std::move(slot)),
      reader_(ctx.options.maxFrameBeforeSignOn)
{
}

// The running statement is finalized, and the policy and clock (both built on db_) are released,
// before sqlite3_close_v2. The slot is detached from the connection before the handle closes.
Session::~Session()
{
    ctx_.sessions.remove(id_);
    if (running_)
        sqlite3_finalize(running_->st);
    policy_.reset();
    slot_->setDatabase(nullptr);
    clock_.reset();
    if (db_)
        sqlite3_close_v2(db_);
}

QString Session::tag() const
{
    return QStringLiteral("session %1 (%2)").arg(id_).arg(peer_);
}

// The socket is created here with the session as its parent, so it is destroyed with the session.
// If the descriptor cannot be adopted, finish ends the session before any signal is connected.
void Session::start()
{
    socket_ = new QSslSocket(this);
    if (!socket_->setSocketDescriptor(descriptor_)) {
        logWarning(QStringLiteral("session %1: cannot take the connection: %2").arg(id_).arg(socket_->errorString()));
        finish();
        return;
    }
    peer_ = slot_->peer();
    socket_->setSslConfiguration(ctx_.tls);
    connect(socket_, &QSslSocket::readyRead, this, &Session::onReadyRead);
    connect(socket_, &QSslSocket::disconnected, this, &Session::onDisconnected);
    connect(socket_, &QSslSocket::bytesWritten, this, &Session::onWritten);
    connect(socket_, &QSslSocket::encryptedBytesWritten, this, &Session::onWritten);
    // A close by the peer is expected and not logged. The session ends here only once the socket
    // is fully unconnected.
    connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            logInfo(tag() + QStringLiteral(": connection error: %1").arg(socket_->errorString()));
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            finish();
    });
    connect(socket_, &QSslSocket::encrypted, this, [this] {
        logDebug(tag() + QStringLiteral(": TLS established (%1)").arg(socket_->sessionCipher().name()));
    });
    logInfo(tag() + QStringLiteral(": connected"));
    // The handshake runs asynchronously. Frames arrive through readyRead once the TLS layer
    // delivers decrypted data.
    socket_->startServerEncryption();
}

// Before TLS is up, no protocol frame can reach the client, so the socket is aborted outright.
// Afterwards, fail sends the reason in a protocol-error frame and closes gracefully. A second call
// after finish does nothing.
void Session::expire(const QString& reason)
{
    if (finished_)
        return;
    logInfo(tag() + QStringLiteral(": dropped: %1").arg(reason));
    if (!socket_ || !socket_->isEncrypted()) {
        if (socket_)
            socket_->abort();
        finish();
        return;
    }
    fail(reason);
}

// abort discards any bytes still unsent; this is the hard stop, unlike fail's graceful close.
void Session::stop()
{
    if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    finish();
}

// Runs at most once. It finalizes a query still in progress so that the connection holds no
// statement, then emits finished.
void Session::finish()
{
    if (finished_)
        return;
    finished_ = true;
    ctx_.sessions.remove(id_);
    if (running_) {
        sqlite3_finalize(running_->st);
        running_.reset();
    }
    logInfo(tag() + QStringLiteral(": closed"));
    emit finished();
}

// Once Closing, a session no longer refreshes its lastActive time in the shared slot, so traffic
// during the close does not count as activity.
void Session::touch()
{
    if (state_ != State::Closing)
        slot_->touch();
}

// Frames are dropped silently unless the socket is connected, for example after disconnectFromHost
// has moved it to the closing state.
void Session::send(const QByteArray& frame)
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(frame);
}

void Session::sendError(std::uint32_t id, const QString& text)
{
    send(proto::encode(proto::ErrorMsg{id, text}));
}

// Enters Closing only once. The protocol-error frame is sent before disconnectFromHost, because
// send writes only while the socket is still connected; disconnectFromHost then flushes what is
// queued before closing.
void Session::fail(const QString& reason)
{
    if (state_ == State::Closing)
        return;
    logInfo(tag() + QStringLiteral(": protocol error: %1").arg(reason));
    state_ = State::Closing;
    if (running_) {
        sqlite3_finalize(running_->st);
        running_.reset();
    }
    send(proto::encode(proto::ProtocolErrorMsg{reason}));
    socket_->disconnectFromHost();
    // A peer that does not read what is left is cut off after a while.
    QTimer::singleShot(std::chrono::seconds(10), this, [this] {
        // The timer's context object is the session, so it does not fire after the session is
        // destroyed.
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
        finish();
    });
}

void Session::onDisconnected()
{
    finish();
}

void Session::onReadyRead()
{
    // In Closing, incoming bytes are read and thrown away so that they do not pile up in the
    // socket.
    if (state_ == State::Closing) {
        socket_->readAll();
        return;
    }
    reader_.feed(socket_->readAll());
    // Frames are taken one at a time as the session gets to them, so each is held
    // to the maximum in force when its turn comes (small before sign-on). What
    // waits meanwhile is bounded.
    if (reader_.buffered() > 2 * qsizetype(reader_.maxFrame()) + 65536) {
        fail(QStringLiteral("too many requests waiting for an answer"));
        return;
    }
    processPending();
}

// The loop stops while a query is running, because its rows must all be sent before the next
// answer. pump queues processPending again once the query ends.
void Session::processPending()
{
    while (!running_ && state_ != State::Closing) {
        std::optional<proto::FrameReader::Frame> next;
        try {
            next = reader_.next();
        } catch (const ProtocolError& e) {
            // A broken frame header (empty, over the maximum) ends the session at
            // once: nothing after it can be framed.
            fail(e.text());
            return;
        }
        if (!next)
            return;
        // Each complete frame counts as activity, whatever it turns out to hold.
        touch();
        const proto::FrameReader::Frame f = std::move(*next);
        try {
            handle(f);
        } catch (const ProtocolError& e) {
            fail(e.text());
        } catch (const std::exception& e) {
            logError(tag() + QStringLiteral(": unexpected failure: %1").arg(QString::fromUtf8(e.what())));
            fail(QStringLiteral("internal server error"));
        }
    }
}

// Two passes. The first rejects unknown types and any request before Hello; the second dispatches.
// An unknown type 7 is reported as "0x07".
void Session::handle(const proto::FrameReader::Frame& f)
{
    using proto::MsgType;
    switch (f.type) {
    case MsgType::Hello: onHello(f.body); return;
    case MsgType::SignOn:
    case MsgType::Query:
    case MsgType::Execute:
    case MsgType::Coded:
        if (state_ == State::AwaitHello)
            throw ProtocolError(QStringLiteral("Hello expected before any request"));
        break;
    default:
        throw ProtocolError(QStringLiteral("unknown message type 0x%1").arg(int(f.type), 2, 16, QLatin1Char('0')));
    }
    switch (f.type) {
    case MsgType::SignOn: onSignOn(f.body); return;
    case MsgType::Query: onQuery(f.body); return;
    case MsgType::Execute: onExecute(f.body); return;
    case MsgType::Coded: onCoded(f.body); return;
    default: return;
    }
}

// The connection is opened once and reused for the rest of the session. It is opened without
// SQLite's per-connection mutex.
bool Session::openDatabase()
{
    if (db_)
        return true;
    const QByteArray path = ctx_.options.db.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        logError(tag() + QStringLiteral(": cannot open the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed
        // before db_ is cleared.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    // Both hooks receive the slot, so setting its cancelled flag from another thread reaches a
    // busy wait or a pending commit.
    sqlite3_busy_handler(db_, busyWait, slot_.get());
    sqlite3_commit_hook(db_, refuseCommit, slot_.get());
    slot_->setDatabase(db_);
    // Extended codes are off, so results can be compared directly against primary codes such as
    // SQLITE_INTERRUPT.
    sqlite3_extended_result_codes(db_, 0);
    // The clock is given the server-wide stopping flag and the configured per-statement timeout.
    clock_ = std::make_unique<StatementClock>(db_, ctx_.stopping, std::chrono::seconds(ctx_.options.statementTimeoutSeconds));
    // No single value larger than a frame could ever be sent.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, int(std::min<std::uint32_t>(ctx_.options.maxFrame, 0x7fffffff)));
    policy_ = std::make_unique<AccessPolicy>(db_);
    try {
        // A failure here is only logged. The session goes on with whatever settings the connection
        // already has.
        execInternal(db_, *policy_, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
    } catch (const Error& e) {
        logWarning(tag() + QStringLiteral(": %1").arg(e.text()));
    }
    return true;
}

void Session::onHello(const QByteArray& body)
{
    // The version must match exactly; there is no range of accepted versions.
    if (state_ != State::AwaitHello)
        throw ProtocolError(QStringLiteral("Hello sent twice"));
    const proto::Hello h = proto::decodeHello(body);
    if (h.version != proto::kProtocolVersion)
        throw ProtocolError(QStringLiteral("protocol version %1 is not supported (this server speaks %2)")
                                .arg(h.version).arg(proto::kProtocolVersion));
    appName_ = h.appName;
    appVersion_ = h.appVersion;
    // In directory mode no database is opened; only directory look-ups are answered later.
    if (!ctx_.directoryMode && !openDatabase())
        throw ProtocolError(QStringLiteral("the server's database is not available"));
    state_ = State::AwaitSignOn;
    // Marks the session as greeted in the slot other threads read.
    slot_->greeted = true;
    logInfo(tag() + QStringLiteral(": hello from %1 %2").arg(appName_, appVersion_));
    proto::HelloReply r;
    r.serverName = ctx_.directoryMode ? QStringLiteral("zelmarcd directory") : QStringLiteral("zelmarcd");
    // Tells the client whether it must sign on before making requests.
    r.signOnRequired = !ctx_.directoryMode;
    send(proto::encode(r));
}

void Session::onSignOn(const QByteArray& body)
{
    // Every branch below fills in one Verdict, and exactly one Verdict frame is sent at the end. A
    // failed attempt leaves the state at AwaitSignOn, so the client may retry within the
    // throttle's limits.
    const proto::SignOn s = proto::decodeSignOn(body);
    proto::Verdict v;
    // The throttle key depends on whether the application name matches the corporate one, compared
    // without regard to case.
    const bool corporate = appName_.compare(QLatin1String(kCorporateApp), Qt::CaseInsensitive) == 0;
    const QString login = SignOnThrottle::loginKey(corporate, s.user);
    const QString& who = s.user;
    const QString kThrottled = QStringLiteral("Too many failed sign-on attempts; try again later.");
    if (ctx_.directoryMode) {
        v.message = kDirectoryOnly;
    } else if (state_ == State::SignedOn) {
        v.message = QStringLiteral("already signed on");
    } else if (const auto t = ctx_.throttle.begin(peer_, login, slot_->cancelled); t != SignOnThrottle::Verdict::Go) {
        v.message = t == SignOnThrottle::Verdict::Refused ? kThrottled : QStringLiteral("The server is closing the session.");
        logWarning(tag() + QStringLiteral(": sign-on of \"%1\" refused: throttled").arg(who));
    } else {
        // Internal mode lets the credential, lock and confinement reads pass the authorizer before
        // the session has an identity.
        policy_->setMode(AccessMode::Internal);
        SignOnOutcome out;
        {
            // A slot first: a session waiting here holds no Argon2id memory.
            const PasswordGate::Slot slot(*ctx_.passwords, slot_->cancelled);
            try {
                // An empty gate slot means the session was cancelled while waiting for one.
                if (!slot)
                    out.message = QStringLiteral("The server is closing the session.");
                else
                    out = checkCredentials(db_, appName_, s.user, s.password);
            } catch (const Error& e) {
                logError(tag() + QStringLiteral(": sign-on check failed: %1").arg(e.text()));
                out.message = QStringLiteral("The sign-on could not be checked; try again later.");
            }
        }
        v.ok = out.ok;
        v.message = out.message;
        if (out.ok) {
            try {
                // Only staff logins can be administrators; a corporate login never is.
                out.identity.administrator = !out.identity.corporate && isStaffAdministrator(db_, *policy_, out.identity.user);
                // A locked system still answers the sign-on, so that the client can
                // tell its user why, but the session may read nothing but the system
                // master and change nothing.
                locked_ = !out.identity.administrator && systemLocked(db_, *policy_);
                // Example: a staff user who is not an administrator signs on while the system is
                // locked. v.ok stays true, but the message is the lock text, and later queries run
                // in pre-sign-on mode.
                if (locked_) {
                    v.message = kSystemLocked;
                    logInfo(tag() + QStringLiteral(": %1 signed on while the system is locked: system master only").arg(out.identity.user));
                }
                // Confinement applies even to a locked session.
                confineToAccount(db_, *policy_, out.identity);
            } catch (const Error& e) {
                logError(tag() + QStringLiteral(": cannot confine the session: %1").arg(e.text()));
                v.ok = false;
                v.message = QStringLiteral("The sign-on could not be completed; try again later.");
            }
        }
        // The throttle records the final verdict, so a confinement failure after correct
        // credentials still counts as a failed attempt.
        ctx_.throttle.finish(peer_, login, v.ok);
        if (v.ok) {
            identity_ = out.identity;
            state_ = State::SignedOn;
            // Staff writes are enabled only for staff identities.
            policy_->setStaffWrites(!identity_.corporate);
            v.user = identity_.user;
            // Only a signed-on session may send frames up to the full maximum.
            reader_.setMaxFrame(ctx_.options.maxFrame);
            logInfo(tag() + QStringLiteral(": signed on as %1 (%2)").arg(identity_.user, identity_.corporate ? QStringLiteral("corporate") : QStringLiteral("staff")));
        } else {
            logWarning(tag() + QStringLiteral(": sign-on of \"%1\" with %2 refused").arg(who, appName_));
        }
    }
    send(proto::encode(v));
}

void Session::onQuery(const QByteArray& body)
{
    // Read mode applies only to a signed-on, unlocked session. Otherwise the query is held to the
    // pre-sign-on rules.
    const proto::Query q = proto::decodeQuery(body);
    if (ctx_.directoryMode) {
        sendError(q.id, kDirectoryOnly);
        return;
    }
    policy_->setMode(state_ == State::SignedOn && !locked_ ? AccessMode::Read : AccessMode::PreSignOn);
    StmtPtr st;
    try {
        st = prepareSingle(db_, *policy_, q.sql);
        // sqlite3_stmt_readonly rejects any statement that could write. The message differs
        // depending on whether the session is signed on.
        if (!sqlite3_stmt_readonly(st.get()))
            throw ServerError(state_ == State::SignedOn ? QStringLiteral("only SELECT statements may be run as queries")
                                                        : kSignOnRequired);
        bindParams(st.get(), q.params);
    } catch (const Error& e) {
        logDebug(tag() + QStringLiteral(": query %1 refused: %2").arg(q.id).arg(e.text()));
        // While locked, every refusal is reported with the lock text instead of the specific
        // reason.
        sendError(q.id, locked_ ? kSystemLocked : e.text());
        return;
    }
    logDebug(tag() + QStringLiteral(": query %1: %2").arg(q.id).arg(q.sql.simplified().left(200)));

    Running r;
    r.id = q.id;
    // From here on, running_ owns the statement; endQuery, finish, fail or the destructor
    // finalizes it.
    r.st = st.release();
    running_ = std::move(r);
    Running& run = *running_;
    clock_->reset();
    int rc;
    {
        // The scope limits the clock to the first step alone.
        StatementClock::Running stepping(*clock_);
        rc = sqlite3_step(run.st);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString msg = rc == SQLITE_INTERRUPT ? interruptedText(clock_.get()) : QString::fromUtf8(sqlite3_errmsg(db_));
        endQuery();
        sendError(q.id, msg);
        // Frames still waiting are picked up again through the event loop.
        QMetaObject::invokeMethod(this, &Session::processPending, Qt::QueuedConnection);
        return;
    }
    // A row already stepped stays pending, and pump sends it first.
    run.rowPending = rc == SQLITE_ROW;
    proto::RowsBegin begin;
    begin.id = q.id;
    const int n = sqlite3_column_count(run.st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(run.st, i));
        // The type comes from the declared column type if there is one. Otherwise it comes from
        // the first row's storage class, or text when there is no row. For example, count(*) has
        // no declared type, so a first row with an integer gives an integer column.
        auto c = columnFromDeclType(name, sqlite3_column_decltype(run.st, i));
        if (!c)
            c = columnFromStorage(name, run.rowPending ? sqlite3_column_type(run.st, i) : SQLITE_TEXT);
        run.columns.push_back(*c);
        // Columns judged to hold passwords are flagged here; pump sends an empty string in their
        // place.
        run.hidden.push_back(isPasswordColumn(name));
    }
    begin.columns = run.columns;
    send(proto::encode(begin));
    pump();
}

void Session::onWritten()
{
    // Both the plaintext and the encrypted written signals land here. touch keeps a long download
    // from looking idle.
    if (running_) {
        touch();
        pump();
    }
}

// Each pass of the loop builds one RowsChunk: the request id, a four-byte row count filled in
// later, then the rows.
void Session::pump()
{
    while (running_ && state_ != State::Closing) {
        // Nothing more is built until the socket drains below kHighWater.
        if (socket_->bytesToWrite() > kHighWater || socket_->encryptedBytesToWrite() > kHighWater)
            return;  // resumed by bytesWritten
        Running& run = *running_;
        proto::Writer w;
        w.u32(run.id);
        w.u32(0);  // row count, patched below
        std::uint32_t rows = 0;
        bool done = false;
        QString error;
        const int n = int(run.columns.size());
        // The clock runs while a chunk is built: stepping and encoding its rows.
        std::optional<StatementClock::Running> stepping(std::in_place, *clock_);
        while (rows < kChunkRows && w.buffer().size() < kChunkBytes) {
            if (!run.rowPending) {
                const int rc = sqlite3_step(run.st);
                if (rc == SQLITE_DONE) { done = true; break; }
                if (rc != SQLITE_ROW) {
                    error = rc == SQLITE_INTERRUPT ? interruptedText(clock_.get()) : QString::fromUtf8(sqlite3_errmsg(db_));
                    break;
                }
                run.rowPending = true;
            }
            // A row that cannot fit in a frame is refused before it is built; one
            // that does not fit beside the rows already in this chunk waits for the next.
            const std::size_t rowBytes = rowWireBound(run.st, run.hidden);
            // Example: with a maximum frame of 1000000 bytes, a row bound of 999990 plus the 13
            // header bytes exceeds the maximum, so the query ends with this error.
            if (rowBytes + kChunkHeaderBytes > ctx_.options.maxFrame) {
                error = QStringLiteral("a row of the result is larger than the largest frame (%1 bytes)").arg(ctx_.options.maxFrame);
                break;
            }
            // Requiring rows > 0 means the first row of a chunk is always taken once it passed the
            // check above. A later row that would overflow the frame stays pending.
            if (rows > 0 && std::size_t(w.buffer().size()) + rowBytes + kChunkHeaderBytes > ctx_.options.maxFrame)
                break;
            // rowPending is cleared only once the row is committed to this chunk. A row deferred
            // to the next chunk is therefore not stepped past.
            run.rowPending = false;
            for (int i = 0; i < n; ++i)
                if (run.hidden[size_t(i)])
                    w.value(Value(QString()));
                else
                    writeCell(w, run.st, i, run.columns[size_t(i)]);
            ++rows;
        }
        stepping.reset();
        if (rows > 0) {
            QByteArray& b = w.buffer();
            // The row count is patched into bytes 4 to 7, right after the id, in big-endian order.
            b[4] = char(rows >> 24); b[5] = char(rows >> 16); b[6] = char(rows >> 8); b[7] = char(rows);
            run.total += rows;
            send(w.frame(proto::MsgType::RowsChunk));
            if (!running_ || finished_)
                return;  // the connection went away while writing
        }
        // Rows already sent stay sent; the error frame ends the query. After either ending, the
        // pending frames are resumed through the event loop.
        if (!error.isEmpty()) {
            const std::uint32_t id = run.id;
            endQuery();
            sendError(id, error);
        } else if (done) {
            const proto::RowsEnd end{run.id, run.total};
            endQuery();
            send(proto::encode(end));
        } else {
            // The next chunk is built at once while the socket stays below the high-water mark.
            continue;
        }
        QMetaObject::invokeMethod(this, &Session::processPending, Qt::QueuedConnection);
        return;
    }
}

void Session::endQuery()
{
    if (running_) {
        sqlite3_finalize(running_->st);
        running_.reset();
    }
}

// The checks run in order: directory mode, then sign-on, then the lock. runUpdateBatch either
// returns the change count or throws, and any Error becomes an error frame for that batch id.
void Session::onExecute(const QByteArray& body)
{
    const proto::Execute e = proto::decodeExecute(body);
    if (ctx_.directoryMode) {
        sendError(e.id, kDirectoryOnly);
        return;
    }
    if (state_ != State::SignedOn) {
        sendError(e.id, kSignOnRequired);
        return;
    }
    if (locked_) {
        sendError(e.id, kSystemLocked);
        return;
    }
    try {
        proto::ExecResult r;
        r.id = e.id;
        BatchContext bc;
        bc.clock = clock_.get();
        // Administrators' batches are not held back by the system lock.
        bc.honourSystemLock = !identity_.administrator;
        r.changed = runUpdateBatch(db_, *policy_, e, bc);
        logInfo(tag() + QStringLiteral(": batch %1 of %2 statements committed").arg(e.id).arg(e.statements.size()));
        send(proto::encode(r));
    } catch (const Error& err) {
        logInfo(tag() + QStringLiteral(": batch %1 rolled back: %2").arg(e.id).arg(err.text()));
        sendError(e.id, err.text());
    }
}

// Answers are sent only when the client set the expects-reply flag; without it, even refusals stay
// silent. A keep-alive is answered before the sign-on and lock checks, so it works at any point
// after Hello.
void Session::onCoded(const QByteArray& body)
{
    const proto::Coded c = proto::decodeCoded(body);
    const bool wantsReply = c.flags & proto::kCodedExpectsReply;
    auto reply = [&](std::vector<Value> params) {
        if (wantsReply)
            send(proto::encode(proto::CodedReply{c.id, std::move(params)}));
    };
    auto refuse = [&](const QString& text) {
        if (wantsReply)
            sendError(c.id, text);
    };

    if (ctx_.directoryMode) {
        // In directory mode only the directory look-up is answered.
        if (c.code != proto::kServerDirectory) {
            refuse(kDirectoryOnly);
            return;
        }
        reply(lookUpSite(ctx_, c.params, tag()));
        return;
    }
    if (c.code == proto::kKeepAlive) {
        reply({});
        return;
    }
    if (state_ != State::SignedOn) {
        refuse(kSignOnRequired);
        return;
    }
    if (locked_) {
        refuse(kSystemLocked);
        return;
    }
    try {
        switch (c.code) {
        case proto::kRelayMail: {
            std::optional<MailRights> rights;
            if (identity_.corporate) {
                // The previous access mode is restored whether or not the mail-rights read throws,
                // so later statements run under the session's own mode.
                const AccessMode mode = policy_->mode();
                policy_->setMode(AccessMode::Internal);
                try {
                    rights = corporateMailRights(db_, identity_.user, identity_.corpAcct, ctx_.options.mailDomains);
                } catch (...) {
                    policy_->setMode(mode);
                    throw;
                }
                policy_->setMode(mode);
            }
            // Staff sessions pass null rights.
            reply(relayMail(ctx_, identity_.user, rights ? &*rights : nullptr, c.params, tag()));
            return;
        }
        case proto::kGetFile: reply(fetchFile(ctx_, c.params, tag())); return;
        default: break;
        }
        // An unknown code is refused with an error frame; it does not end the session.
        refuse(QStringLiteral("unknown coded message %1").arg(c.code));
    } catch (const Error& e) {
        logWarning(tag() + QStringLiteral(": coded message %1 failed: %2").arg(c.code).arg(e.text()));
        refuse(e.text());
    }
}

}  // namespace davu::server
