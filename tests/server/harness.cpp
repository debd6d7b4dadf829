/*
 * Test harness for zelmarcd: ZelmarcServer runs the daemon as a subprocess on a port it picks,
 * from a copy of a fixture database built once per build tree, and RawClient speaks the framed
 * protocol to it over TLS. Certificates and the SQLite template are each made once through
 * sharedFixture and cached in function statics; on PostgreSQL the template is cloned from a shared
 * cluster. A server's database is chosen and filled in the constructor before start() reads the
 * port from the daemon's first output line, and the destructor ends it with SIGTERM and checks its
 * exit code. exec and scalar read and write the same database beside the running server.
 */
#include "tests/server/harness.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/errors.h"
#include "server/backend/postgres/pgcatalog.h"
#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgtranslate.h"
#include "support/pgcluster.h"
#include "support/sharedfixture.h"

namespace davu::testing {

// Only the exact value "postgres" of DAVU_TEST_BACKEND switches tests to PostgreSQL; any other
// value or none means SQLite.
bool onPostgres() { return qEnvironmentVariable("DAVU_TEST_BACKEND") == QLatin1String("postgres"); }

// On SQLite a refusal is recognised by the given SQLite error text. PostgreSQL words its errors
// differently, so there any non-empty error counts, except the harness's own bracketed texts and a
// lost connection to the database.
bool saysRefused(const QString& error, const QString& sqliteText)
{
    if (!onPostgres())
        return error.contains(sqliteText);
    // The harness's own texts ("<connection closed>", "<no answer>") and a lost
    // database are failures of the run, not refusals.
    return !error.isEmpty() && !error.startsWith(u'<')
           && !error.contains(QLatin1String("connection to the database was lost"));
}

namespace {
QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The server's own reads and writes of a test, as SQLite text: on PostgreSQL
// the names are translated as the server translates a client's text, and run
// as the database's owner.
server::PgResult pgRun(const QString& uri, const QString& sql)
{
    // The translator reads a string_view over these UTF-8 bytes, so the array must stay alive
    // until translateForPostgres returns, which it does as a local.
    const QByteArray text = sql.toUtf8();
    const server::PgTranslation t =
        server::translateForPostgres(std::string_view(text.constData(), std::size_t(text.size())), server::pgCatalog());
    server::PgConn db(uri);
    // What the translator takes no client to send (INSERT, several statements)
    // runs as written: such texts quote every name exactly.
    return db.exec(t.error.empty() ? QString::fromStdString(t.sql) : sql);
}

// Numbers as SQLite prints them: PostgreSQL's numeric(19,4) gives trailing zeros.
QString plainNumber(QString text)
{
    // Only a plain decimal with digits on both sides of the point is trimmed: "12.5000" becomes
    // "12.5" and "7.0000" becomes "7", while "100" or "-3" are returned unchanged, so zeros before
    // a point are never removed.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (!decimal.match(text).hasMatch())
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Runs a whole SQL script on its own short-lived connection, so the text may hold several
// statements. The ASSERTs return only from this function, which is why templateDb checks
// HasFatalFailure after calling it.
void execSql(const QString& db, const QString& sql)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The error text is copied before sqlite3_free releases it.
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg.toStdString();
}
}  // namespace

// Runs a one-off zelmarcd subcommand: input is written to stdin and the channel closed, so a
// subcommand reading a password sees the end of input. Returns the exit code, or -1 when the
// process did not start, did not finish within 120 s, or did not exit normally; stderr goes to
// errors when asked for.
int ZelmarcServer::run(const QStringList& args, const QByteArray& input, QString* errors)
{
    QProcess p;
    p.start(QStringLiteral(DAVU_ZELMARCD), args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(120000);
    if (!finished) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "zelmarcd " << args.join(u' ').toStdString() << " did not finish";
    }
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Like run but records a test failure, naming the subcommand, when the exit code is not 0.
bool ZelmarcServer::ranWell(const QStringList& args, const QByteArray& input)
{
    const int code = run(args, input);
    EXPECT_EQ(code, 0) << "zelmarcd " << args.value(0).toStdString();
    return code == 0;
}

// The certificates are generated once by `zelmarcd certs` into a shared folder, and the static
// keeps the folder for the rest of the process; server.pem, server.key and ca.pem are taken from
// it below.
QString ZelmarcServer::certDir()
{
    static const QString dir =
        test::sharedFixture(QStringLiteral(DAVU_ZELMARCD), QStringLiteral("certs"), {}, [](const QString& folder) {
            return ranWell({QStringLiteral("certs"), QStringLiteral("--dir"), folder});
        });
    return dir;
}

// With no cluster URI, the shared cluster provides a database made from a template that is filled
// once by `zelmarcd copy` from the SQLite fixture, and that URI is returned at once. With a
// cluster URI, a new database is created there and the fixture is copied into it below. Any Error
// becomes a test failure and an empty URI.
QString ZelmarcServer::freshPostgresDatabase(const QString& clusterUri)
{
    QString uri;
    try {
        if (clusterUri.isEmpty()) {
            // The shared cluster holds the fixture once, as a template. Named by the
            // SQLite fixture's folder, whose name changes with the fixture and with
            // zelmarcd.
            const QString fixture = templateDb();
            if (fixture.isEmpty())
                return {};
            return test::PgCluster::shared().databaseFrom(
                QFileInfo(fixture).dir().dirName().toUtf8(), [&](const QString& making) {
                    QString errors;
                    if (run({QStringLiteral("copy"), QStringLiteral("--from"), fixture, QStringLiteral("--to"), making},
                            {}, &errors)
                        != 0)
                        throw Error(QStringLiteral("zelmarcd copy failed: %1").arg(errors));
                });
        } else {
            // The static counter gives each call a distinct name within the process.
            static int n = 0;
            const QString name = QStringLiteral("davu_own_%1").arg(++n);
            server::PgConn(clusterUri).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            // Only the path of the cluster URI is replaced, so a URI ending in /postgres becomes
            // one ending in /davu_own_2 on the second call, keeping host and credentials.
            QUrl u(clusterUri);
            u.setPath(QLatin1Char('/') + name);
            uri = u.toString();
        }
    } catch (const Error& e) {
        ADD_FAILURE() << "no PostgreSQL database: " << e.text().toStdString();
        return {};
    }
    QString errors;
    // Only the own-cluster branch reaches this copy; the shared-cluster branch returned inside the
    // try.
    EXPECT_EQ(
        run({QStringLiteral("copy"), QStringLiteral("--from"), templateDb(), QStringLiteral("--to"), uri}, {}, &errors),
        0)
        << errors.toStdString();
    return uri;
}

QString ZelmarcServer::templateDb()
{
    // `zelmarcd init`, the fixture, and the passwords set with `zelmarcd passwd`,
    // made once per build tree. Every server starts from a copy of it.
    const struct {
        QString login;
        QString password;
        bool staff;
    } logins[] = {
        {kHarborLogin.toLower(), kHarborPassword, false},
        {kGreenLogin, kGreenPassword, false},
        {kStaffLogin, kStaffPassword, true},
    };
    // The lambda runs once per process, on first use, and the static keeps its result; capturing
    // by reference is sound because it runs at once.
    static const QString path = [&] {
        const QString fixture = readText(QStringLiteral(DAVU_SERVER_FIXTURE));
        QByteArray recipe = fixture.toUtf8();
        for (const auto& l : logins)
            recipe += '\n' + l.login.toUtf8() + ' ' + l.password.toUtf8() + (l.staff ? " staff" : "");
        const QString folder = test::sharedFixture(
            QStringLiteral(DAVU_ZELMARCD), QStringLiteral("server-fixture"), recipe, [&](const QString& dir) {
                const QString db = dir + QStringLiteral("/fixture.db");
                if (!ranWell({QStringLiteral("init"), QStringLiteral("--db"), db}))
                    return false;
                // The checkpoint with TRUNCATE moves everything from the write-ahead log into
                // fixture.db and empties the log, so copying that one file (as the constructor
                // does) carries all fixture data.
                execSql(db, fixture + QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
                // An ASSERT failing inside execSql only returns from execSql, so the fatal failure
                // is looked for here and stops the build.
                if (::testing::Test::HasFatalFailure())
                    return false;
                for (const auto& l : logins) {
                    QStringList a = {QStringLiteral("passwd"), QStringLiteral("--db"), db, QStringLiteral("--login"),
                                     l.login};
                    if (l.staff)
                        a << QStringLiteral("--staff");
                    // The password reaches passwd on stdin, ended by a newline.
                    if (!ranWell(a, l.password.toUtf8() + '\n'))
                        return false;
                }
                return true;
            });
        // An empty result means the fixture could not be built; callers then copy from an empty
        // path and fail.
        return folder.isEmpty() ? QString() : folder + QStringLiteral("/fixture.db");
    }();
    return path;
}

// Listening on port 0 lets the system pick a free port, which start() reads back. In directory
// mode the sites list is written to a file and no database or spool is given. Otherwise an
// explicit setup.database wins, then a fresh PostgreSQL database when asked for or configured by
// the environment, else a copy of the SQLite template at dbPath().
ZelmarcServer::ZelmarcServer(const ServerSetup& setup)
{
    const QString certs = certDir();
    QDir(dir()).mkpath(QStringLiteral("files"));
    QStringList args = {QStringLiteral("serve"),
                        QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--cert"),
                        certs + QStringLiteral("/server.pem"),
                        QStringLiteral("--key"),
                        certs + QStringLiteral("/server.key"),
                        QStringLiteral("--files"),
                        filesDir()};
    if (setup.directory) {
        QFile sites(dir_.filePath(QStringLiteral("sites")));
        sites.open(QIODevice::WriteOnly);
        sites.write(kSites);
        sites.close();
        args << QStringLiteral("--directory") << sites.fileName();
    } else {
        const bool postgres =
            setup.backend == Backend::Postgres || (setup.backend == Backend::AsConfigured && onPostgres());
        if (!setup.database.isEmpty()) {
            dbUri_ = setup.database;
        } else if (postgres) {
            dbUri_ = freshPostgresDatabase();
        } else {
            EXPECT_TRUE(QFile::copy(templateDb(), dbPath()));
        }
        QString spool = spoolDir();
        // A regular file is put where the spool folder should be, so the server is started with a
        // spool path that is not a folder.
        if (setup.spoolIsAFile) {
            QFile f(spool);
            f.open(QIODevice::WriteOnly);
            f.write("not a folder");
        }
        args << QStringLiteral("--db") << db() << QStringLiteral("--spool") << spool;
    }
    // Extra arguments come last, after every default the harness sets.
    args << setup.extraArgs;
    expectedExitCode_ = setup.expectedExitCode;
    logToFile_ = setup.logToFile;
    args_ = args;
    start();
}

// SIGKILL gives the server no chance to finish anything; the exit is not checked, and the
// destructor skips its checks once the process no longer runs.
void ZelmarcServer::kill()
{
    process_.kill();
    process_.waitForFinished();
}

void ZelmarcServer::restart()
{
    kill();
    // Cleared first so port() reads 0 when the new process fails before reporting a port; args_ is
    // reused, so the restarted server opens the same database.
    port_ = 0;
    start();
}

void ZelmarcServer::start()
{
    // Appending keeps the log of earlier runs across restarts; without a log file, stderr goes to
    // the test's own stderr.
    if (logToFile_)
        process_.setStandardErrorFile(logPath(), QIODevice::Append);
    else
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(DAVU_ZELMARCD), args_);
    if (!process_.waitForStarted()) {
        ADD_FAILURE() << "zelmarcd did not start";
        return;
    }
    // Waits for one complete line while the process runs; if it exits first, readLine yields
    // nothing and the prefix check below fails.
    while (!process_.canReadLine() && process_.state() == QProcess::Running)
        process_.waitForReadyRead(1000);
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    const QString prefix = QStringLiteral("listening on 127.0.0.1:");
    if (!line.startsWith(prefix)) {
        ADD_FAILURE() << "unexpected first line from zelmarcd: " << line.toStdString();
        return;
    }
    port_ = quint16(line.mid(prefix.size()).toUInt());
}

// A server still running must end within 60 s of SIGTERM, exit normally, and exit with
// expectedExitCode_; a server that was killed or had already exited is not checked.
ZelmarcServer::~ZelmarcServer()
{
    if (process_.state() != QProcess::Running)
        return;
    process_.terminate();
    if (!process_.waitForFinished(60000)) {
        ADD_FAILURE() << "zelmarcd did not end after SIGTERM";
        process_.kill();
        process_.waitForFinished();
        return;
    }
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), expectedExitCode_);
}

// Same shutdown as the destructor but it returns the result instead of asserting it: the exit
// code, or -1 for an abnormal exit or a timeout. On a server that already stopped it returns the
// recorded status.
int ZelmarcServer::stop()
{
    if (process_.state() != QProcess::Running)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.terminate();
    if (!process_.waitForFinished(60000)) {
        process_.kill();
        process_.waitForFinished();
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString ZelmarcServer::logText() const { return readText(logPath()); }

// VmHWM in /proc/<pid>/status is the process's peak resident memory; a line "VmHWM:   12345 kB"
// gives 12345, and a missing line gives -1.
qint64 ZelmarcServer::peakMemoryKiB() const
{
    const QString status = readText(QStringLiteral("/proc/%1/status").arg(pid()));
    for (const QString& line : status.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("VmHWM:")))
            return line.mid(6).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
    return -1;
}

void ZelmarcServer::exec(const QString& sql) const
{
    // A non-empty dbUri_ means a PostgreSQL database; errors there become failures rather than
    // exceptions.
    if (!dbUri_.isEmpty()) {
        try {
            pgRun(dbUri_, sql);
        } catch (const Error& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        return;
    }
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &h), SQLITE_OK);
    // The server holds the same file open, so writes wait up to 10 s for its lock instead of
    // failing at once.
    sqlite3_busy_timeout(h, 10000);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg.toStdString();
}

// Returns the first column of the first row as text, "<null>" for NULL and an empty string when
// there is no row. PostgreSQL numbers pass through plainNumber so both backends give the same
// text.
QString ZelmarcServer::scalar(const QString& sql) const
{
    if (!dbUri_.isEmpty()) {
        try {
            const server::PgResult r = pgRun(dbUri_, sql);
            if (r.ntuples() == 0 || r.nfields() == 0)
                return QString();
            return r.isNull(0, 0) ? QStringLiteral("<null>") : plainNumber(r.text(0, 0));
        } catch (const Error& e) {
            ADD_FAILURE() << "scalar(" << sql.toStdString() << ") failed: " << e.text().toStdString();
            return QString();
        }
    }
    sqlite3* h = nullptr;
    sqlite3_stmt* st = nullptr;
    QString out;
    // A statement that fails (a typo, a missing table) fails the test: an empty
    // answer on both sides of a before/after comparison would pass.
    int rc = sqlite3_open_v2(dbPath().toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    // SQLITE_DONE means the statement ran but returned no row, which gives an empty string without
    // a failure.
    if (rc == SQLITE_ROW) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out = p ? QString::fromUtf8(p) : QStringLiteral("<null>");
    } else if (rc != SQLITE_DONE) {
        ADD_FAILURE() << "scalar(" << sql.toStdString() << ") failed: " << sqlite3_errmsg(h);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Construction never throws: a failed connection or handshake within 30 s leaves tlsError_ set and
// encrypted() false. With trustCa the test CA is added to the default trust store; from binds the
// local address the connection leaves from.
RawClient::RawClient(const ZelmarcServer& server, bool trustCa, const QString& from)
    : socket_(std::make_unique<QSslSocket>())
{
    if (!from.isEmpty())
        socket_->bind(QHostAddress(from));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (trustCa)
        tls.addCaCertificates(ZelmarcServer::certDir() + QStringLiteral("/ca.pem"));
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    socket_->setSslConfiguration(tls);
    // The lambda captures this, which is safe for the socket's lifetime because the socket is
    // owned by this client.
    QObject::connect(socket_.get(), &QSslSocket::sslErrors, [this](const QList<QSslError>& errors) {
        if (!errors.isEmpty())
            tlsError_ = errors.first().errorString();
    });
    // By address when bound (a bound socket cannot switch to IPv6 for "localhost");
    // the certificate names localhost.
    if (from.isEmpty())
        socket_->connectToHostEncrypted(QStringLiteral("localhost"), server.port());
    else
        socket_->connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("localhost"));
    if (!socket_->waitForEncrypted(30000) && tlsError_.isEmpty())
        tlsError_ = socket_->errorString();
}

bool RawClient::encrypted() const { return socket_->isEncrypted(); }

// Blocks until the bytes are written or 30 s pass, so the next read waits only for the server.
void RawClient::sendRaw(const QByteArray& bytes)
{
    socket_->write(bytes);
    socket_->flush();
    socket_->waitForBytesWritten(30000);
}

// Bytes already received are used without waiting; only an empty socket waits up to waitMs.
// Returns false when nothing arrived in time or the connection ended.
bool RawClient::fill(int waitMs)
{
    if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(waitMs))
        return false;
    reader_.feed(socket_->readAll());
    return true;
}

// Frames already buffered are returned one by one before the socket is read again, so several
// frames from one read are not lost; nullopt means no complete frame arrived within the wait.
std::optional<proto::FrameReader::Frame> RawClient::next(int waitMs)
{
    for (;;) {
        if (auto f = reader_.next())
            return f;
        if (!fill(waitMs))
            return std::nullopt;
    }
}

// Five buffered bytes are a full header (four of length and one of type); true then does not mean
// the whole body has arrived.
bool RawClient::hasFrame(int waitMs)
{
    if (reader_.buffered() >= 5)
        return true;
    fill(waitMs);
    return reader_.buffered() > 0;
}

// Anything the server still sends is fed to the reader until the connection drops or a wait of
// waitMs passes with no data; true only when the socket ends unconnected.
bool RawClient::closedByServer(int waitMs)
{
    while (socket_->state() == QAbstractSocket::ConnectedState) {
        if (!socket_->waitForReadyRead(waitMs))
            break;
        reader_.feed(socket_->readAll());
    }
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->waitForDisconnected(waitMs);
    return socket_->state() == QAbstractSocket::UnconnectedState;
}

// A wrong or missing answer records a failure and returns a default HelloReply, so the caller can
// go on.
proto::HelloReply RawClient::hello(const QString& app)
{
    sendRaw(proto::encode(proto::Hello{proto::kProtocolVersion, app, QStringLiteral("3.21")}));
    const auto f = next();
    EXPECT_TRUE(f && f->type == proto::MsgType::HelloReply);
    return f && f->type == proto::MsgType::HelloReply ? proto::decodeHelloReply(f->body) : proto::HelloReply{};
}

proto::Verdict RawClient::signOn(const QString& user, const QString& password)
{
    sendRaw(proto::encode(proto::SignOn{user, password}));
    const auto f = next();
    EXPECT_TRUE(f && f->type == proto::MsgType::Verdict);
    return f && f->type == proto::MsgType::Verdict ? proto::decodeVerdict(f->body) : proto::Verdict{};
}

// Each query takes a fresh id and collects RowsBegin columns and RowsChunk rows until RowsEnd,
// whose total must equal the rows collected, or an Error. Chunk values are flat and row-major:
// with 3 columns, row 1 is values 3 to 5.
QueryResult RawClient::query(const QString& sql, const proto::Params& params)
{
    const std::uint32_t id = nextId_++;
    sendRaw(proto::encode(proto::Query{id, sql, params}));
    QueryResult r;
    for (;;) {
        const auto f = next();
        if (!f) {
            r.error = QStringLiteral("<connection closed>");
            return r;
        }
        switch (f->type) {
        case proto::MsgType::RowsBegin: r.columns = proto::decodeRowsBegin(f->body).columns; break;
        case proto::MsgType::RowsChunk: {
            const auto c = proto::decodeRowsChunk(f->body, r.columns.size());
            ++r.chunks;
            r.largestChunk = std::max(r.largestChunk, c.rows);
            for (std::uint32_t i = 0; i < c.rows; ++i)
                r.rows.emplace_back(c.values.begin() + qsizetype(i * r.columns.size()),
                                    c.values.begin() + qsizetype((i + 1) * r.columns.size()));
            break;
        }
        case proto::MsgType::RowsEnd:
            EXPECT_EQ(proto::decodeRowsEnd(f->body).total, r.rows.size());
            r.ok = true;
            return r;
        case proto::MsgType::Error: r.error = proto::decodeError(f->body).text; return r;
        // A frame of any other type ends the query, with its type in hex, for example "<unexpected
        // frame 0x82>".
        default: r.error = QStringLiteral("<unexpected frame 0x%1>").arg(int(f->type), 0, 16); return r;
        }
    }
}

// Expects exactly one answer frame per Execute: ExecResult with the changed count, an Error, or
// nothing.
Outcome RawClient::execute(const std::vector<proto::Statement>& statements, bool requireRows)
{
    const std::uint32_t id = nextId_++;
    sendRaw(proto::encode(proto::Execute{id, requireRows, statements}));
    Outcome o;
    const auto f = next();
    if (f && f->type == proto::MsgType::ExecResult) {
        o.ok = true;
        o.changed = proto::decodeExecResult(f->body).changed;
    } else if (f && f->type == proto::MsgType::Error) {
        o.error = proto::decodeError(f->body).text;
    } else {
        o.error = QStringLiteral("<no answer>");
    }
    return o;
}

Outcome RawClient::coded(std::int32_t code, const std::vector<Value>& params)
{
    const std::uint32_t id = nextId_++;
    // The expects-reply flag makes the server answer with a CodedReply, whose values become
    // params.
    sendRaw(proto::encode(proto::Coded{id, proto::kCodedExpectsReply, code, params}));
    Outcome o;
    const auto f = next();
    if (f && f->type == proto::MsgType::CodedReply) {
        o.ok = true;
        o.params = proto::decodeCodedReply(f->body).params;
    } else if (f && f->type == proto::MsgType::Error) {
        o.error = proto::decodeError(f->body).text;
    } else {
        o.error = QStringLiteral("<no answer>");
    }
    return o;
}

// Failures are EXPECTs, not ASSERTs, so a client is returned even when the handshake or sign-on
// failed, and later calls on it fail on their own.
std::unique_ptr<RawClient> signedOn(const ZelmarcServer& s, const QString& user, const QString& password,
                                    const QString& app)
{
    auto c = std::make_unique<RawClient>(s);
    EXPECT_TRUE(c->encrypted()) << c->tlsError().toStdString();
    c->hello(app);
    const proto::Verdict v = c->signOn(user, password);
    EXPECT_TRUE(v.ok) << "sign-on of " << user.toStdString() << " refused: " << v.message.toStdString();
    return c;
}

}  // namespace davu::testing
