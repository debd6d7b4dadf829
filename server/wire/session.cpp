#include "server/wire/session.h"

#include "core/errors.h"
#include "server/backend/engines.h"
#include "server/db/password.h"
#include "server/wire/coded.h"
#include "server/log.h"
#include "server/mail/mailrules.h"
#include "server/sql/sqlvalues.h"

#include <QSslCipher>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <openssl/crypto.h>
#include <optional>

namespace davu::server {

namespace {
// A chunk closes at whichever comes first; the session steps no further while
// more than kHighWater bytes wait in the socket.
constexpr std::uint32_t kChunkRows = 1000;
constexpr qsizetype kChunkBytes = 256 * 1024;
constexpr qsizetype kFirstChunkBytes = 64 * 1024;  // the first chunk's buffer; it grows as needed
constexpr qint64 kHighWater = 1024 * 1024;
// Frame length, type, request id and row count ahead of a chunk's rows.
constexpr std::size_t kChunkHeaderBytes = 4 + 1 + 4 + 4;

const QString kSignOnRequired = QStringLiteral("sign-on required");
const QString kSystemLocked = QStringLiteral("The Database Server is not currently available.");
const QString kDirectoryOnly =
    QStringLiteral("refused: this server is a directory service and answers only message 9399");
const QString kControlInLogin = QStringLiteral("A login name may not hold control characters.");

// True when `name` holds a control character (NUL, line breaks, escapes, C1):
// no login has one, and each engine would read it its own way (PostgreSQL's
// text parameters end at a NUL), apart from the throttle's key.
bool holdsControls(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

Session::Session(qintptr descriptor, ServerContext& ctx, std::shared_ptr<SessionSlot> slot)
    : ctx_(ctx),
      id_(slot->id()),
      descriptor_(descriptor),
      slot_(std::move(slot)),
      reader_(ctx.options.maxFrameBeforeSignOn)
{}

Session::~Session()
{
    ctx_.sessions.remove(id_);
    endQuery();
    db_.reset();
    // The session's thread ends with it. OpenSSL would free the thread's own
    // state (its random generators) from a thread-exit hook that runs after the
    // listener's wait() has returned, and so may lose the race with the end of
    // the process; freed here, on the thread and after the socket, it never leaks.
    if (socket_) {
        socket_->disconnect(this);  // no slot of a session half destroyed
        delete socket_;
        socket_ = nullptr;
    }
    OPENSSL_thread_stop();
}

QString Session::tag() const { return QStringLiteral("session %1 (%2)").arg(id_).arg(peer_); }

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
    socket_->startServerEncryption();
}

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

void Session::stop()
{
    if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    finish();
}

void Session::finish()
{
    if (finished_)
        return;
    finished_ = true;
    ctx_.sessions.remove(id_);
    endQuery();
    logInfo(tag() + QStringLiteral(": closed"));
    emit finished();
}

void Session::touch()
{
    if (state_ != State::Closing)
        slot_->touch();
}

void Session::send(const QByteArray& frame)
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(frame);
}

void Session::sendError(std::uint32_t id, const QString& text) { send(proto::encode(proto::ErrorMsg{id, text})); }

void Session::fail(const QString& reason)
{
    if (state_ == State::Closing)
        return;
    logInfo(tag() + QStringLiteral(": protocol error: %1").arg(reason));
    state_ = State::Closing;
    endQuery();
    send(proto::encode(proto::ProtocolErrorMsg{reason}));
    socket_->disconnectFromHost();
    // A peer that does not read what is left is cut off after a while.
    QTimer::singleShot(std::chrono::seconds(10), this, [this] {
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
        finish();
    });
}

void Session::onDisconnected() { finish(); }

void Session::onReadyRead()
{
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
    default: throw ProtocolError(QStringLiteral("unknown message type 0x%1").arg(int(f.type), 2, 16, QLatin1Char('0')));
    }
    switch (f.type) {
    case MsgType::SignOn: onSignOn(f.body); return;
    case MsgType::Query: onQuery(f.body); return;
    case MsgType::Execute: onExecute(f.body); return;
    case MsgType::Coded: onCoded(f.body); return;
    default: return;
    }
}

bool Session::openDatabase()
{
    if (db_)
        return true;
    DbLimits limits;
    limits.statementTimeout = std::chrono::seconds(ctx_.options.statementTimeoutSeconds);
    limits.maxValueBytes = ctx_.options.maxFrame;
    limits.statementMemoryBytes = std::int64_t(ctx_.options.statementMemoryMiB) << 20;
    limits.statementTempBytes = std::int64_t(ctx_.options.statementTempMiB) << 20;
    auto db = newDbSession(ctx_.options.db, *slot_, ctx_.stopping, limits);
    QString error;
    const bool ok = db->open(error);
    if (!error.isEmpty())
        (ok ? logWarning : logError)(tag() + QStringLiteral(": %1").arg(error));
    if (!ok)
        return false;
    // A batch's new passwords wait for a slot like the sign-ons' checks.
    db->setPasswordHasher([this](const QString& plain) {
        const PasswordGate::Slot slot(*ctx_.passwords, slot_->cancelled);
        if (!slot)
            throw ServerError(QStringLiteral("The server is closing the session."));
        return hashPassword(plain);
    });
    db_ = std::move(db);
    return true;
}

void Session::onHello(const QByteArray& body)
{
    if (state_ != State::AwaitHello)
        throw ProtocolError(QStringLiteral("Hello sent twice"));
    const proto::Hello h = proto::decodeHello(body);
    if (h.version != proto::kProtocolVersion)
        throw ProtocolError(QStringLiteral("protocol version %1 is not supported (this server speaks %2)")
                                .arg(h.version)
                                .arg(proto::kProtocolVersion));
    appName_ = h.appName;
    appVersion_ = h.appVersion;
    if (!ctx_.directoryMode && !openDatabase())
        throw ProtocolError(QStringLiteral("the server's database is not available"));
    state_ = State::AwaitSignOn;
    slot_->greeted = true;
    logInfo(tag() + QStringLiteral(": hello from %1 %2").arg(appName_, appVersion_));
    proto::HelloReply r;
    r.serverName = ctx_.directoryMode ? QStringLiteral("zelmarcd directory") : QStringLiteral("zelmarcd");
    r.signOnRequired = !ctx_.directoryMode;
    send(proto::encode(r));
}

void Session::onSignOn(const QByteArray& body)
{
    const proto::SignOn s = proto::decodeSignOn(body);
    proto::Verdict v;
    const bool corporate = appName_.compare(QLatin1String(kCorporateApp), Qt::CaseInsensitive) == 0;
    const QString login = SignOnThrottle::loginKey(corporate, s.user);
    const QString& who = s.user;
    const QString kThrottled = QStringLiteral("Too many failed sign-on attempts; try again later.");
    if (ctx_.directoryMode) {
        v.message = kDirectoryOnly;
    } else if (state_ == State::SignedOn) {
        v.message = QStringLiteral("already signed on");
    } else if (holdsControls(s.user)) {
        v.message = kControlInLogin;
        logWarning(tag() + QStringLiteral(": sign-on of \"%1\" refused: control characters in the name").arg(who));
    } else if (const auto t = ctx_.throttle.begin(peer_, login, slot_->cancelled); t != SignOnThrottle::Verdict::Go) {
        v.message =
            t == SignOnThrottle::Verdict::Refused ? kThrottled : QStringLiteral("The server is closing the session.");
        logWarning(tag() + QStringLiteral(": sign-on of \"%1\" refused: throttled").arg(who));
    } else {
        SignOnOutcome out;
        {
            // A slot first: a session waiting here holds no Argon2id memory.
            const PasswordGate::Slot slot(*ctx_.passwords, slot_->cancelled);
            try {
                if (!slot)
                    out.message = QStringLiteral("The server is closing the session.");
                else
                    out = db_->checkCredentials(appName_, s.user, s.password);
            } catch (const Error& e) {
                logError(tag() + QStringLiteral(": sign-on check failed: %1").arg(e.text()));
                out.message = QStringLiteral("The sign-on could not be checked; try again later.");
            }
        }
        v.ok = out.ok;
        v.message = out.message;
        if (out.ok) {
            try {
                out.identity.administrator = !out.identity.corporate && db_->isStaffAdministrator(out.identity.user);
                // A locked system still answers the sign-on, so that the client can
                // tell its user why, but the session may read nothing but the system
                // master and change nothing.
                locked_ = !out.identity.administrator && db_->systemLocked();
                if (locked_) {
                    v.message = kSystemLocked;
                    logInfo(tag()
                            + QStringLiteral(": %1 signed on while the system is locked: system master only")
                                  .arg(out.identity.user));
                }
                db_->confine(out.identity);
            } catch (const Error& e) {
                logError(tag() + QStringLiteral(": cannot confine the session: %1").arg(e.text()));
                v.ok = false;
                v.message = QStringLiteral("The sign-on could not be completed; try again later.");
            }
        }
        ctx_.throttle.finish(peer_, login, v.ok);
        if (v.ok) {
            identity_ = out.identity;
            state_ = State::SignedOn;
            v.user = identity_.user;
            reader_.setMaxFrame(ctx_.options.maxFrame);
            logInfo(tag()
                    + QStringLiteral(": signed on as %1 (%2)")
                          .arg(identity_.user,
                               identity_.corporate ? QStringLiteral("corporate") : QStringLiteral("staff")));
        } else {
            logWarning(tag() + QStringLiteral(": sign-on of \"%1\" with %2 refused").arg(who, appName_));
        }
    }
    send(proto::encode(v));
}

void Session::onQuery(const QByteArray& body)
{
    const proto::Query q = proto::decodeQuery(body);
    if (ctx_.directoryMode) {
        sendError(q.id, kDirectoryOnly);
        return;
    }
    const bool signedOn = state_ == State::SignedOn && !locked_;
    std::unique_ptr<RowSource> rows;
    try {
        rows = db_->query(q.sql, q.params, signedOn ? ReadMode::Signed : ReadMode::PreSignOn);
    } catch (const Error& e) {
        logDebug(tag() + QStringLiteral(": query %1 refused: %2").arg(q.id).arg(e.text()));
        sendError(q.id, locked_ ? kSystemLocked : e.text());
        endIfDatabaseLost();
        return;
    }
    logDebug(tag() + QStringLiteral(": query %1: %2").arg(q.id).arg(q.sql.simplified().left(200)));

    Running r;
    r.id = q.id;
    r.columns = rows->columns();
    for (proto::Column& c : r.columns) {
        r.hidden.push_back(isPasswordColumn(c.name));
        if (r.hidden.back()) {
            // Always empty text, whatever the engine says the column holds.
            c.type = FieldType::Memo;
            c.size = 0;
        }
    }
    r.rows = std::move(rows);
    running_ = std::move(r);
    proto::RowsBegin begin;
    begin.id = q.id;
    begin.columns = running_->columns;
    send(proto::encode(begin));
    pump();
}

void Session::onWritten()
{
    if (running_) {
        touch();
        pump();
    }
}

void Session::pump()
{
    while (running_ && state_ != State::Closing) {
        if (socket_->bytesToWrite() > kHighWater || socket_->encryptedBytesToWrite() > kHighWater)
            return;  // resumed by bytesWritten
        Running& run = *running_;
        // Framed in place: a chunk's bytes are not copied once more to be framed.
        // Its buffer is sized after the chunk before (the rows of one result are
        // much alike): a buffer of the most a chunk can hold, several of which
        // wait in the socket, would be mapped afresh and its pages cleared for
        // every chunk, where one of the size needed is taken from the heap.
        proto::Writer w;
        w.beginFrame(run.lastChunkBytes ? run.lastChunkBytes + run.lastChunkBytes / 8 : kFirstChunkBytes);
        constexpr qsizetype kRowCountAt = proto::Writer::kFrameHeader + 4;
        w.u32(run.id);
        w.u32(0);  // row count, patched below
        const auto bodySize = [&w] { return std::size_t(w.size() - proto::Writer::kFrameHeader); };
        std::uint32_t rows = 0;
        bool done = false;
        QString error;
        const int n = int(run.columns.size());
        // The clock runs while a chunk is built: stepping and encoding its rows.
        std::optional<DbSession::Stepping> stepping(std::in_place, *db_);
        while (rows < kChunkRows && qsizetype(bodySize()) < kChunkBytes) {
            if (!run.rowPending) {
                try {
                    if (!run.rows->next()) {
                        done = true;
                        break;
                    }
                } catch (const ServerError& e) {
                    error = e.text();
                    break;
                }
                run.rowPending = true;
            }
            // A row that cannot fit in a frame is refused before it is built; one
            // that does not fit beside the rows already in this chunk waits for the next.
            const std::size_t rowBytes = run.rows->rowWireBound(run.hidden);
            if (rowBytes + kChunkHeaderBytes > ctx_.options.maxFrame) {
                error = QStringLiteral("a row of the result is larger than the largest frame (%1 bytes)")
                            .arg(ctx_.options.maxFrame);
                break;
            }
            if (rows > 0 && bodySize() + rowBytes + kChunkHeaderBytes > ctx_.options.maxFrame)
                break;
            run.rowPending = false;
            for (int i = 0; i < n; ++i)
                if (run.hidden[size_t(i)])
                    w.value(Value(QString()));
                else
                    run.rows->writeCell(w, i);
            ++rows;
        }
        stepping.reset();
        if (rows > 0) {
            char* b = w.buffer().data() + kRowCountAt;
            b[0] = char(rows >> 24);
            b[1] = char(rows >> 16);
            b[2] = char(rows >> 8);
            b[3] = char(rows);
            run.total += rows;
            run.lastChunkBytes = w.buffer().size();
            send(w.takeFrame(proto::MsgType::RowsChunk));
            if (!running_ || finished_)
                return;  // the connection went away while writing
        }
        if (!error.isEmpty()) {
            const std::uint32_t id = run.id;
            endQuery();
            sendError(id, error);
            if (endIfDatabaseLost())
                return;
        } else if (done) {
            const proto::RowsEnd end{run.id, run.total};
            endQuery();
            send(proto::encode(end));
        } else {
            continue;
        }
        QMetaObject::invokeMethod(this, &Session::processPending, Qt::QueuedConnection);
        return;
    }
}

void Session::endQuery()
{
    if (running_) {
        running_->rows.reset();
        if (db_)
            db_->endQuery();
        running_.reset();
    }
}

bool Session::endIfDatabaseLost()
{
    if (!db_ || db_->usable())
        return false;
    fail(QStringLiteral("the connection to the database was lost; sign on again"));
    return true;
}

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
        r.changed = db_->runBatch(e, !identity_.administrator);
        logInfo(tag() + QStringLiteral(": batch %1 of %2 statements committed").arg(e.id).arg(e.statements.size()));
        send(proto::encode(r));
    } catch (const Error& err) {
        logInfo(tag() + QStringLiteral(": batch %1 rolled back: %2").arg(e.id).arg(err.text()));
        sendError(e.id, err.text());
        endIfDatabaseLost();
    }
}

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
            if (identity_.corporate)
                rights = db_->corporateMailRights(identity_.user, identity_.corpAcct, ctx_.options.mailDomains);
            reply(relayMail(ctx_, identity_.user, rights ? &*rights : nullptr, c.params, tag()));
            return;
        }
        case proto::kGetFile: reply(fetchFile(ctx_, c.params, tag())); return;
        default: break;
        }
        refuse(QStringLiteral("unknown coded message %1").arg(c.code));
    } catch (const Error& e) {
        logWarning(tag() + QStringLiteral(": coded message %1 failed: %2").arg(c.code).arg(e.text()));
        refuse(e.text());
    }
}

}  // namespace davu::server
