/*
 * Implements Connection: one TLS socket to the middleware server, a hello handshake, an optional
 * sign-on, and blocking requests. query, execute and request each write one frame, then spin a
 * local event loop until the answer with their id arrives, the link goes quiet, or the connection
 * ends. Impl holds the state machine (Unconnected, Connecting, Handshaking, Connected, Closing)
 * and the map of waiting requests by id. onReadyRead cuts incoming bytes into frames, and dispatch
 * routes each frame to its waiting request or to the connection state. User-visible signals are
 * queued through later(), and the generation counter drops queued callbacks left from an earlier
 * activation. Requests need the Connected state, so activate or openAndWait comes first.
 */
#include "net/connection.h"

#include "core/errors.h"

#include <QEventLoop>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <exception>
#include <map>

namespace davu {

namespace {

const QString kNoConnection = QStringLiteral("No Connection");
const QString kLost = QStringLiteral("Connection to the server was lost");
const QString kRecordGone = QStringLiteral("The record was changed or removed on the server since it was read.");
// What arrived is framed a piece at a time: a piece is copied once, into the
// frame reader, and stays small enough for the heap to reuse its blocks.
constexpr qsizetype kReadPiece = 64 * 1024;

// One outstanding request. It lives on the stack of the call that waits for it;
// the connection only holds a pointer while the answer is due.
struct Pending {
    enum class Kind { Query, Execute, Coded } kind = Kind::Query;
    // Receives a query's rows; it stays null for execute and coded requests.
    RowSink* sink = nullptr;
    // The column count comes from RowsBegin and is needed to decode every chunk of the same
    // answer.
    std::size_t columns = 0;
    // When set, a server error starting with "no row changed" becomes a RecordGoneError instead of
    // a ServerError.
    bool requireRows = false;
    // Set by the first finish call; later calls are ignored, so the first outcome of a request
    // wins.
    bool done = false;
    std::exception_ptr error;
    std::vector<std::int64_t> changed;
    std::vector<Value> reply;
    QEventLoop* loop = nullptr;
    QTimer* quiet = nullptr;  // the inactivity limit of the wait, while it runs

    // Quitting the loop lets wait() return; the error, if any, is rethrown there.
    void finish(std::exception_ptr e = {})
    {
        if (done)
            return;
        done = true;
        error = std::move(e);
        if (loop)
            loop->quit();
    }
};

enum class State { Unconnected, Connecting, Handshaking, Connected, Closing };

}  // namespace

struct Connection::Impl {
    Connection* q;
    QSslSocket* socket = nullptr;
    proto::FrameReader reader;

    QString host, address, caFile;
    int port = 0;
    // The application name and version are sent in the Hello frame after the TLS handshake.
    QString appName = QStringLiteral("ZCorpAcct");
    QString appVersion = QStringLiteral("3.21");
    SignOnMode signOnMode = SignOnMode::Prompt;
    ConnectAction connectAction = ConnectAction::None;
    SignOnPrompt prompt;
    BusyHook busyHook;
    // 120 seconds. The same limit serves as the connect guard, the sign-on guard and each
    // request's inactivity limit, and it is capped at 5 seconds for a close.
    std::chrono::milliseconds timeout{120000};

    State state = State::Unconnected;
    // Taken from HelloReply; it stays true until a server says otherwise.
    bool signOnRequired = true;
    bool signedOn = false;
    // True from sending SignOn until a Verdict, a sign-on error with id 0, guard expiry or loss of
    // the connection.
    bool awaitingVerdict = false;
    QString stateText = kNoConnection;
    QString errorText;
    QString userName;
    QString verdictMessage;
    QString sslErrorText;
    QString endpointText;  // HOST:PORT of the current attempt
    // Counts activations, so that an event queued for an earlier connection of
    // this object (the directory lookup reuses it) never reaches a later one.
    int generation = 0;

    // Id 0 is never handed out, because dispatch reads an Error with id 0 as belonging to the
    // connection rather than to a request.
    std::uint32_t nextId = 1;
    // Points at Pending objects on waiting callers' stacks. Entries are removed by finish, by a
    // wait's inactivity timer, or by failAll.
    std::map<std::uint32_t, Pending*> pending;
    std::vector<proto::RawValue> rawCells;  // a chunk's cells, reused from chunk to chunk
    // Counts nested waits; isBusy reports true while it is above zero.
    int busyDepth = 0;
    // openLoop and closeLoop are non-null only while openAndWait or closeAndWait spins, so the
    // handlers can end those waits.
    QEventLoop* openLoop = nullptr;
    QEventLoop* closeLoop = nullptr;
    QTimer guard;  // connect and sign-on time limit

    explicit Impl(Connection* owner) : q(owner)
    {
        guard.setSingleShot(true);
        // One single-shot timer serves two phases: the connect and handshake phase, and the wait
        // for the sign-on verdict.
        QObject::connect(&guard, &QTimer::timeout, q, [this] { onGuardExpired(); });
    }

    // ---- state ---------------------------------------------------------------
    void setStateText(const QString& text)
    {
        // Only a real change is announced, and the signal is queued.
        if (text == stateText)
            return;
        stateText = text;
        later([this, text] { emit q->stateTextChanged(text); });
    }

    // User-visible signals are delivered from the event loop, never from inside
    // the socket's own signal handlers: a handler may show a window or start a
    // wait of its own.
    template <class F>
    void later(F f)
    {
        // The queued call runs on q's thread once control is back in an event loop, after the
        // current handler has returned.
        QMetaObject::invokeMethod(q, std::move(f), Qt::QueuedConnection);
    }

    void failAll(const QString& text)
    {
        // The map is moved out before any waiter is finished, so nothing that runs during finish
        // sees stale entries. Each waiter gets a ConnectionError carrying the text.
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& [id, p] : waiting)
            p->finish(std::make_exception_ptr(ConnectionError(text)));
    }

    void dropSocket()
    {
        if (!socket)
            return;
        // Signals are disconnected first, so abort() cannot reenter onDisconnected or
        // onSocketError. deleteLater is used because this may run inside one of the socket's own
        // signals.
        socket->disconnect(q);
        socket->abort();
        socket->deleteLater();
        socket = nullptr;
    }

    // ---- connecting ----------------------------------------------------------
    void activate()
    {
        // Only an unconnected object starts a connection; calls while connecting, connected or
        // closing are ignored.
        if (state != State::Unconnected)
            return;
        ++generation;
        // An empty host falls back to the address; endpointText names whichever was used in every
        // later message.
        const QString target = host.isEmpty() ? address : host;
        endpointText = QStringLiteral("%1:%2").arg(target).arg(port);
        errorText.clear();
        sslErrorText.clear();
        signedOn = false;
        awaitingVerdict = false;
        userName.clear();
        // A fresh frame reader discards any partial frame left from the previous connection.
        reader = proto::FrameReader();

        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!caFile.isEmpty()) {
            const auto extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
            // A CA file that yields no PEM certificate fails the attempt before any socket exists.
            if (extra.isEmpty()) {
                connectFailed(QStringLiteral("Cannot connect to %1: the CA file \"%2\" holds no certificate")
                                  .arg(endpointText, caFile));
                return;
            }
            // Naming CAs ourselves switches off the on-demand system store, so
            // the system's CAs are named too.
            static const QList<QSslCertificate> systemCas = QSslConfiguration::systemCaCertificates();
            conf.setCaCertificates(systemCas + extra);
        }

        socket = new QSslSocket(q);
        socket->setSslConfiguration(conf);
        // A read buffer size of 0 means no limit; reading is paced by kReadPiece in onReadyRead
        // instead.
        socket->setReadBufferSize(0);
        QObject::connect(socket, &QSslSocket::encrypted, q, [this] { onEncrypted(); });
        QObject::connect(socket, &QSslSocket::readyRead, q, [this] { onReadyRead(); });
        QObject::connect(socket, &QSslSocket::sslErrors, q, [this](const QList<QSslError>& errors) {
            QStringList texts;
            for (const auto& e : errors)
                texts << e.errorString();
            // Only the text is recorded here. The failed verification then reaches onSocketError,
            // which prefers this text to the socket's own.
            sslErrorText = QStringLiteral("the server's certificate could not be verified (%1)")
                               .arg(texts.join(QStringLiteral("; ")));
        });
        QObject::connect(socket, &QSslSocket::errorOccurred, q,
                         [this](QAbstractSocket::SocketError) { onSocketError(); });
        QObject::connect(socket, &QSslSocket::disconnected, q, [this] { onDisconnected(); });

        state = State::Connecting;
        // The guard covers the TCP connect, the TLS handshake and the wait for HelloReply
        // together.
        guard.start(timeout);
        socket->connectToHostEncrypted(target, quint16(port));
    }

    void connectFailed(const QString& text)
    {
        guard.stop();
        dropSocket();
        state = State::Unconnected;
        errorText = text;
        setStateText(kNoConnection);
        // Ending openLoop makes openAndWait return false; socketError is emitted later from the
        // event loop.
        if (openLoop)
            openLoop->quit();
        later([this, text] { emit q->socketError(text); });
    }

    void onEncrypted()
    {
        // The state stays Handshaking until HelloReply arrives, and dispatch ignores a HelloReply
        // in any other state.
        state = State::Handshaking;
        proto::Hello h;
        h.appName = appName;
        h.appVersion = appVersion;
        socket->write(proto::encode(h));
    }

    void onSocketError()
    {
        if (!socket)
            return;
        // While connecting or handshaking, an error is a failed connect; once connected it is a
        // lost connection. In the Closing and Unconnected states it is ignored, and a close ends
        // through disconnected or the close timer.
        if (state == State::Connecting || state == State::Handshaking) {
            const QString why = !sslErrorText.isEmpty() ? sslErrorText : socket->errorString();
            connectFailed(QStringLiteral("Cannot connect to %1: %2").arg(endpointText, why));
        } else if (state == State::Connected) {
            lost(kLost);
        }
    }

    void onDisconnected()
    {
        // A disconnect is an expected end while closing, a loss while connected, and a failed
        // connect in the connecting and handshaking states.
        if (state == State::Closing) {
            closed();
        } else if (state == State::Connected) {
            lost(kLost);
        } else if (state != State::Unconnected) {
            connectFailed(QStringLiteral("Cannot connect to %1: the server closed the connection").arg(endpointText));
        }
    }

    // The connection went away under us: every wait ends, the state shows it.
    void lost(const QString& text)
    {
        guard.stop();
        dropSocket();
        state = State::Unconnected;
        signedOn = false;
        awaitingVerdict = false;
        // errorText is kept, so the next requireConnected message names the reason for the loss.
        errorText = text;
        failAll(text);
        setStateText(kNoConnection);
        later([this] { emit q->disconnected(); });
    }

    void closed()
    {
        guard.stop();
        dropSocket();
        state = State::Unconnected;
        signedOn = false;
        awaitingVerdict = false;
        failAll(QStringLiteral("The connection to the server was closed"));
        setStateText(kNoConnection);
        // Both loops are ended, so a close also ends an openAndWait that is still spinning.
        if (closeLoop)
            closeLoop->quit();
        if (openLoop)
            openLoop->quit();
        later([this] { emit q->disconnected(); });
    }

    void onGuardExpired()
    {
        // The count is in seconds. For example, a 120000 ms timeout shows as "120".
        const QString secs = QString::number(timeout.count() / 1000.0);
        if (state == State::Connecting || state == State::Handshaking) {
            connectFailed(QStringLiteral("Cannot connect to %1: no answer within %2 seconds").arg(endpointText, secs));
        } else if (awaitingVerdict) {
            lost(QStringLiteral("The server did not answer the sign-on within %1 seconds").arg(secs));
        }
    }

    // ---- sign-on -------------------------------------------------------------
    void afterConnected()
    {
        // This runs queued, so the state is checked again in case the connection was lost in
        // between.
        if (state != State::Connected)
            return;
        emit q->connected();
        // The state is checked once more because a slot of connected() may have closed the
        // connection. Only the Prompt mode signs on here, and a server that needs no sign-on
        // counts as signed on at once.
        if (state == State::Connected && signOnMode == SignOnMode::Prompt) {
            if (!signOnRequired) {
                signedOn = true;
                emit q->signOnVerdict(true);
            } else {
                promptAndSend();
            }
        }
    }

    void promptAndSend()
    {
        // The prompt is pre-filled with the last user name and fills in the password. Having no
        // prompt, or a prompt that returns false, counts as cancelled.
        QString user = userName, password;
        if (!prompt || !prompt(user, password)) {
            emit q->signOnCancelled();
            return;
        }
        if (state != State::Connected)
            return;  // lost while the prompt was up
        userName = user;
        awaitingVerdict = true;
        // The guard is restarted to limit the wait for the verdict.
        guard.start(timeout);
        socket->write(proto::encode(proto::SignOn{user, password}));
    }

    // ---- reading -------------------------------------------------------------
    void onReadyRead()
    {
        if (!socket)
            return;
        try {
            // The socket is checked on each pass because dispatching a frame may have dropped it.
            while (socket && socket->bytesAvailable() > 0) {
                // Whatever arrives belongs to the answers being waited for (the
                // client sends one request at a time): the link is alive, so
                // their inactivity limits start again. A large answer on a slow
                // link takes as long as it takes.
                for (auto& [id, p] : pending)
                    if (p->quiet)
                        p->quiet->start();
                // A negative result means the socket failed to read.
                if (reader.readFrom(*socket, kReadPiece) < 0)
                    break;  // errorOccurred reports the broken socket
                while (auto f = reader.next()) {
                    dispatch(f->type, f->body);
                    // A frame can end the connection, as lost() does, and then the rest of the
                    // buffer is abandoned.
                    if (!socket)
                        return;
                }
            }
        } catch (const ProtocolError& e) {
            // A malformed frame, or one of a type dispatch does not know, ends the connection with
            // the parser's text.
            lost(QStringLiteral("The server broke the protocol: %1").arg(e.text()));
        }
    }

    Pending* find(std::uint32_t id)
    {
        auto it = pending.find(id);
        return it == pending.end() ? nullptr : it->second;
    }

    void finish(std::uint32_t id, std::exception_ptr e = {})
    {
        auto it = pending.find(id);
        if (it == pending.end())
            return;
        Pending* p = it->second;
        // The entry is erased before the waiter is woken, so the same request cannot be finished
        // twice.
        pending.erase(it);
        p->finish(std::move(e));
    }

    void dispatch(proto::MsgType type, const QByteArray& body)
    {
        using proto::MsgType;
        switch (type) {
        case MsgType::HelloReply: {
            // The body is decoded before the state check, so a malformed reply throws
            // ProtocolError even when it would be ignored.
            const auto m = proto::decodeHelloReply(body);
            if (state != State::Handshaking)
                return;
            guard.stop();
            state = State::Connected;
            signOnRequired = m.signOnRequired;
            setStateText(QStringLiteral("Connected to %1").arg(endpointText));
            if (openLoop)
                openLoop->quit();
            // afterConnected may prompt for a password, so it runs from the event loop. It is
            // skipped if a new activation has started since.
            later([this, g = generation] {
                if (g == generation)
                    afterConnected();
            });
            return;
        }
        case MsgType::Verdict: {
            const auto m = proto::decodeVerdict(body);
            // A verdict that nobody is waiting for, because the sign-on guard expired or the
            // server sent it twice, is dropped.
            if (!awaitingVerdict)
                return;
            awaitingVerdict = false;
            guard.stop();
            signedOn = m.ok;
            verdictMessage = m.message;
            const bool ok = m.ok;
            later([this, ok, g = generation] {
                if (g == generation)
                    emit q->signOnVerdict(ok);
            });
            return;
        }
        case MsgType::RowsBegin: {
            auto m = proto::decodeRowsBegin(body);
            if (Pending* p = find(m.id)) {
                // The column count is stored before the sink runs, so chunks can still be decoded
                // even if begin() throws.
                p->columns = m.columns.size();
                guarded(m.id, [&] {
                    if (p->sink)
                        p->sink->begin(m.columns);
                });
            }
            return;
        }
        case MsgType::RowsChunk: {
            // The id is peeked before decoding, so rows of an answer that nobody waits for are
            // never decoded.
            Pending* p = find(proto::peekRequestId(body));
            if (!p)
                return;  // an answer nobody waits for any more
            // Taken out while the sink runs, in case it waits for another answer.
            std::vector<proto::RawValue> cells = std::move(rawCells);
            const auto m = proto::decodeRawRowsChunk(body, p->columns, cells);
            guarded(m.id, [&] {
                if (p->sink)
                    p->sink->rawRows(cells.data(), m.rows, p->columns);
            });
            // The buffer is put back for reuse by the next chunk.
            rawCells = std::move(cells);
            return;
        }
        case MsgType::RowsEnd: {
            const auto m = proto::decodeRowsEnd(body);
            if (Pending* p = find(m.id)) {
                // The request is finished here only if end() did not throw; otherwise guarded has
                // already finished it with the exception.
                if (guarded(m.id, [&] {
                        if (p->sink)
                            p->sink->end(m.total);
                    }))
                    finish(m.id);
            }
            return;
        }
        case MsgType::ExecResult: {
            auto m = proto::decodeExecResult(body);
            if (Pending* p = find(m.id)) {
                p->changed = std::move(m.changed);
                finish(m.id);
            }
            return;
        }
        case MsgType::CodedReply: {
            auto m = proto::decodeCodedReply(body);
            if (Pending* p = find(m.id)) {
                p->reply = std::move(m.params);
                finish(m.id);
            }
            return;
        }
        case MsgType::Error: {
            const auto m = proto::decodeError(body);
            // An error with id 0 belongs to no request: it updates errorText and, during a
            // sign-on, counts as the refusal.
            if (m.id == 0) {
                errorText = m.text;
                if (awaitingVerdict) {  // a refusal of the sign-on itself
                    awaitingVerdict = false;
                    guard.stop();
                    verdictMessage = m.text;
                    later([this, g = generation] {
                        if (g == generation)
                            emit q->signOnVerdict(false);
                    });
                }
                return;
            }
            if (Pending* p = find(m.id)) {
                // For example, with requireRows set, "no row changed by statement 2" becomes
                // RecordGoneError with the fixed text; any other text stays a ServerError.
                if (p->requireRows && m.text.startsWith(QLatin1String("no row changed")))
                    finish(m.id, std::make_exception_ptr(RecordGoneError(kRecordGone)));
                else
                    finish(m.id, std::make_exception_ptr(ServerError(m.text)));
            }
            return;
        }
        case MsgType::ProtocolError: {
            const auto m = proto::decodeProtocolError(body);
            // The server's text becomes a failed connect before the connection is up, and a loss
            // after it.
            if (state == State::Connecting || state == State::Handshaking)
                connectFailed(QStringLiteral("Cannot connect to %1: %2").arg(endpointText, m.text));
            else
                lost(QStringLiteral("The server ended the connection: %1").arg(m.text));
            return;
        }
        // The throw is caught in onReadyRead, which ends the connection.
        default: throw ProtocolError(QStringLiteral("unexpected message type %1").arg(int(type)));
        }
    }

    // Runs sink code; an exception from it ends that request's wait with the
    // exception, and the rest of its answer is skipped.
    template <class F>
    bool guarded(std::uint32_t id, F f)
    {
        try {
            f();
            return true;
        } catch (...) {
            // The request is removed, so later frames of the same answer find no waiter and are
            // skipped.
            finish(id, std::current_exception());
            return false;
        }
    }

    // ---- requests ------------------------------------------------------------
    void requireConnected() const
    {
        // The message carries the last error text, such as the reason for a loss, when there is
        // one.
        if (state != State::Connected)
            throw ConnectionError(errorText.isEmpty()
                                      ? QStringLiteral("Not connected to the server")
                                      : QStringLiteral("Not connected to the server: %1").arg(errorText));
    }

    std::uint32_t newId()
    {
        // After 2^32 - 1 ids the counter wraps to 0, which is skipped, so the next id is 1 again.
        if (nextId == 0)
            nextId = 1;
        return nextId++;
    }

    void run(std::uint32_t id, Pending& p, const QByteArray& frame)
    {
        requireConnected();
        // The request is registered before the frame is written, and it stays in the map until
        // finish, its inactivity timer or failAll removes it.
        pending[id] = &p;
        socket->write(frame);
        wait(id, p);
    }

    void wait(std::uint32_t id, Pending& p)
    {
        // When the outcome is already known, no loop is spun.
        if (!p.done) {
            QEventLoop loop;
            // An inactivity limit, not a deadline: it counts from the request or
            // from the last data that arrived for it.
            QTimer quiet;
            quiet.setSingleShot(true);
            // When the timer fires, the entry is erased first, so a late answer is treated as
            // belonging to nobody.
            QObject::connect(&quiet, &QTimer::timeout, &loop, [this, id, &p] {
                pending.erase(id);  // a late answer is dropped
                p.finish(std::make_exception_ptr(ConnectionError(
                    QStringLiteral("The server sent nothing for %1 seconds").arg(timeout.count() / 1000.0))));
            });
            p.loop = &loop;
            p.quiet = &quiet;
            quiet.start(timeout);
            beginBusy();
            // User input is held back while socket and timer events keep running, so the answer
            // can arrive without the user acting in the meantime.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            // Both pointers are cleared before the loop and timer on this stack frame go away.
            p.loop = nullptr;
            p.quiet = nullptr;
            endBusy();
        }
        // waitFinished is emitted whether or not a loop ran; any error is rethrown after it.
        emit q->waitFinished();
        if (p.error)
            std::rethrow_exception(p.error);
    }

    void beginBusy()
    {
        ++busyDepth;
        // The hook is called for every nesting level, true on entry and false on exit, so a caller
        // that counts calls can track nesting.
        if (busyHook)
            busyHook(true);
    }
    void endBusy()
    {
        --busyDepth;
        if (busyHook)
            busyHook(false);
    }
};

// ---- RowSink ---------------------------------------------------------------

void RowSink::rawRows(const proto::RawValue* cells, std::uint32_t rows, std::size_t columns)
{
    std::vector<Value> values;
    // The cells hold rows × columns values; for example, 3 rows of 4 columns give 12 Values,
    // passed on to rows() together with the row count.
    values.reserve(std::size_t(rows) * columns);
    for (std::size_t i = 0; i < std::size_t(rows) * columns; ++i)
        values.push_back(cells[i].toValue());
    this->rows(std::move(values), rows);
}

// ---- Connection ------------------------------------------------------------

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

Connection::~Connection()
{
    // Waiters are failed first, then the socket's signals are cut off so that no handler runs
    // during destruction. The socket is a child of this object and goes with it.
    d->failAll(QStringLiteral("The connection was destroyed"));
    if (d->socket) {
        d->socket->disconnect(this);
        d->socket->abort();
    }
}

void Connection::setHost(const QString& host) { d->host = host; }
void Connection::setAddress(const QString& address) { d->address = address; }
void Connection::setPort(int port) { d->port = port; }
QString Connection::host() const { return d->host; }
QString Connection::address() const { return d->address; }
int Connection::port() const { return d->port; }
void Connection::setCaFile(const QString& path) { d->caFile = path; }
void Connection::setAppName(const QString& name) { d->appName = name; }
void Connection::setAppVersion(const QString& version) { d->appVersion = version; }
QString Connection::appName() const { return d->appName; }
QString Connection::appVersion() const { return d->appVersion; }
void Connection::setSignOnMode(SignOnMode mode) { d->signOnMode = mode; }
Connection::SignOnMode Connection::signOnMode() const { return d->signOnMode; }
void Connection::setConnectAction(ConnectAction a) { d->connectAction = a; }
Connection::ConnectAction Connection::connectAction() const { return d->connectAction; }
void Connection::setSignOnPrompt(SignOnPrompt prompt) { d->prompt = std::move(prompt); }
void Connection::setBusyHook(BusyHook hook) { d->busyHook = std::move(hook); }
// A new timeout applies only to guards and waits started after the call.
void Connection::setTimeout(std::chrono::milliseconds t) { d->timeout = t; }
std::chrono::milliseconds Connection::timeout() const { return d->timeout; }

void Connection::activate() { d->activate(); }

bool Connection::openAndWait(std::chrono::milliseconds limit)
{
    // If activation fails at once, as with a CA file that yields no certificate, the state is
    // Unconnected again and no loop is spun.
    if (d->state == State::Unconnected)
        d->activate();
    if (d->state != State::Connected && d->state != State::Unconnected) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // The limit timer is separate from the guard; when it fires before the connection is up,
        // the attempt is failed, which ends the loop.
        QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
            if (d->state != State::Connected)
                d->connectFailed(QStringLiteral("Cannot connect to %1: no answer within %2 seconds")
                                     .arg(d->endpointText)
                                     .arg(double(d->timeout.count()) / 1000.0));
        });
        d->openLoop = &loop;
        timer.start(limit);
        d->beginBusy();
        // The loop ends when HelloReply arrives, on a failed connect or on a close; it does not
        // wait for the sign-on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        d->endBusy();
        d->openLoop = nullptr;
        emit waitFinished();
    }
    return d->state == State::Connected;
}

void Connection::closeAndWait()
{
    // Without a socket there is nothing to close.
    if (!d->socket)
        return;
    // A close during connecting abandons the attempt as a failed connect instead of a close.
    if (d->state == State::Connecting || d->state == State::Handshaking) {
        d->connectFailed(QStringLiteral("Cannot connect to %1: closed before connecting").arg(d->endpointText));
        return;
    }
    d->state = State::Closing;
    d->socket->disconnectFromHost();
    // disconnectFromHost may finish at once and run closed() through the disconnected signal,
    // which drops the socket, so both are checked.
    if (d->socket && d->socket->state() != QAbstractSocket::UnconnectedState) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // A peer that never acknowledges the close is cut off.
        QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
            if (d->socket)
                d->closed();
        });
        d->closeLoop = &loop;
        // The close waits at most 5 seconds, or less when the timeout is shorter.
        timer.start(std::min(d->timeout, std::chrono::milliseconds(5000)));
        d->beginBusy();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        d->endBusy();
        d->closeLoop = nullptr;
        emit waitFinished();
    }
    // When the socket reached Unconnected without a disconnected signal handled, the state is
    // still Closing, and the cleanup runs here.
    if (d->state == State::Closing)
        d->closed();
}

void Connection::retrySignOn()
{
    // A retry makes sense only on an open connection; otherwise it does nothing.
    if (d->state != State::Connected)
        return;
    d->promptAndSend();
}

bool Connection::isConnected() const { return d->state == State::Connected; }
bool Connection::isSignedOn() const { return d->state == State::Connected && d->signedOn; }
bool Connection::isBusy() const { return d->busyDepth > 0; }
QString Connection::stateText() const { return d->stateText; }
QString Connection::errorText() const { return d->errorText; }
QString Connection::userName() const { return d->userName; }
QString Connection::signOnMessage() const { return d->verdictMessage; }

void Connection::query(const QString& sql, const proto::Params& params, RowSink& sink)
{
    // The state is checked before an id is taken, so a call that fails uses no id; run checks
    // again before writing.
    d->requireConnected();
    Pending p;
    p.kind = Pending::Kind::Query;
    p.sink = &sink;
    const auto id = d->newId();
    d->run(id, p, proto::encode(proto::Query{id, sql, params}));
}

std::vector<std::int64_t> Connection::execute(const std::vector<proto::Statement>& statements, bool requireRows)
{
    d->requireConnected();
    Pending p;
    p.kind = Pending::Kind::Execute;
    p.requireRows = requireRows;
    const auto id = d->newId();
    // A ConnectionError raised inside run has not changed the state since the check above, so the
    // batch may have been sent without an answer, and it is reported as OutcomeUnknownError. The
    // handler ahead of it passes an OutcomeUnknownError through unchanged.
    try {
        d->run(id, p, proto::encode(proto::Execute{id, requireRows, statements}));
    } catch (const OutcomeUnknownError&) {
        throw;
    } catch (const ConnectionError& e) {
        // The batch left, its answer did not come: it may have been committed.
        throw OutcomeUnknownError(e.text());
    }
    return std::move(p.changed);
}

std::vector<Value> Connection::request(std::int32_t code, const std::vector<Value>& params)
{
    d->requireConnected();
    Pending p;
    p.kind = Pending::Kind::Coded;
    const auto id = d->newId();
    // The expects-reply flag marks this request as one that waits; the reply's parameters are
    // returned as they came.
    d->run(id, p, proto::encode(proto::Coded{id, proto::kCodedExpectsReply, code, params}));
    return std::move(p.reply);
}

void Connection::send(std::int32_t code, const std::vector<Value>& params)
{
    // Nothing is sent, and no error is raised, when the connection is not open.
    if (d->state != State::Connected || !d->socket)
        return;
    // The flag is 0 and nothing is registered, so an answer to this id would be dropped by
    // dispatch.
    d->socket->write(proto::encode(proto::Coded{d->newId(), 0, code, params}));
}

}  // namespace davu
