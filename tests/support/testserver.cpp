/*
 * Runs zelmarcd for tests. runTool invokes one of its commands, and madeOnce keeps each command's
 * output folder per build tree through sharedFixture. TestServer copies a fresh or demo database
 * into its own temporary folder, applies any fixture SQL, then starts "serve" on a system-chosen
 * port that it reads from the first output line. Tests reach it by port and CA file, read or
 * change its database directly through SQLite, and can pause or kill it. connectSignedOn opens a
 * Connection and waits for the sign-on verdict.
 */
#include "testserver.h"

#include "core/errors.h"
#include "sharedfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>

namespace davu::test {

namespace {

// Generous limits for a loaded build machine; reaching one is a failure, not a wait.
constexpr int kStartLimitMs = 60000;

// Starting and ending are each limited by kStartLimitMs. Standard input is closed even without
// input, so a command that reads a line sees its end instead of waiting. A crash or non-zero exit
// throws with the command's stderr.
QString runTool(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(zelmarcdPath(), args);
    if (!p.waitForStarted(kStartLimitMs))
        throw Error(QStringLiteral("zelmarcd %1 did not start: %2").arg(args.value(0), p.errorString()));
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kStartLimitMs)) {
        p.kill();
        p.waitForFinished();
        throw Error(QStringLiteral("zelmarcd %1 did not finish").arg(args.value(0)));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Error(QStringLiteral("zelmarcd %1 failed (%2): %3")
                        .arg(args.join(u' '))
                        .arg(p.exitCode())
                        .arg(QString::fromLocal8Bit(p.readAllStandardError())));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A folder made by the zelmarcd command `args(folder)`, once per build tree
// (sharedfixture.h).
QString madeOnce(const QString& name, const std::function<QStringList(const QString& folder)>& args)
{
    QString error;
    // The recipe is the command as built for an empty folder, e.g. "init\n--db\n/zelmarc.db". It
    // changes with the command but not with the temporary path.
    const QString folder = sharedFixture(zelmarcdPath(), name, args({}).join(u'\n').toUtf8(), [&](const QString& dir) {
        try {
            runTool(args(dir));
        } catch (const Error& e) {
            error = e.text();
            return false;
        }
        return true;
    });
    if (folder.isEmpty())
        throw Error(error.isEmpty() ? QStringLiteral("Cannot make the shared folder %1").arg(name) : error);
    return folder;
}

QString freshFolder()
{
    // Static, so each process asks sharedFixture once; other processes reuse the cached folder.
    static const QString folder = madeOnce(QStringLiteral("init"), [](const QString& dir) {
        return QStringList{QStringLiteral("init"), QStringLiteral("--db"), dir + QStringLiteral("/zelmarc.db")};
    });
    return folder;
}

QString demoFolder()
{
    static const QString folder = madeOnce(QStringLiteral("demo"), [](const QString& dir) {
        return QStringList{QStringLiteral("demo"),        QStringLiteral("--db"),  dir + QStringLiteral("/zelmarc.db"),
                           QStringLiteral("--size"),      QStringLiteral("small"), QStringLiteral("--files"),
                           dir + QStringLiteral("/files")};
    });
    return folder;
}

struct Db {
    sqlite3* db = nullptr;
    // On a failed open the handle is still closed before throwing. The 10 s busy timeout lets a
    // read wait while another connection holds the lock.
    explicit Db(const QString& path, bool write)
    {
        const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            throw Error(QStringLiteral("Cannot open %1: %2").arg(path, msg));
        }
        sqlite3_busy_timeout(db, 10000);
    }
    ~Db() { sqlite3_close(db); }
    Error error(const QString& what) const
    {
        return Error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
    }
};

}  // namespace

QString zelmarcdPath()
{
#ifdef DAVU_ZELMARCD
    return QStringLiteral(DAVU_ZELMARCD);
#else
    throw Error(QStringLiteral("This build has no zelmarcd"));
#endif
}

QString certDir()
{
    static const QString dir = madeOnce(QStringLiteral("certs"), [](const QString& folder) {
        return QStringList{QStringLiteral("certs"), QStringLiteral("--dir"), folder};
    });
    return dir;
}

TestServer::TestServer(const ServerOptions& o) : dir_(QDir::tempPath() + QStringLiteral("/davu-server-XXXXXX"))
{
    if (!dir_.isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder"));
    QDir(dir_.path()).mkpath(QStringLiteral("files"));
    QDir(dir_.path()).mkpath(QStringLiteral("spool"));
    // The new database (and the demo's files), made once per build tree and copied.
    const QString made = o.demo ? demoFolder() : freshFolder();
    if (!copyFolder(made, dir_.path()))
        throw Error(QStringLiteral("Cannot copy the database made in %1").arg(made));
    if (!o.fixtureSql.isEmpty())
        exec(o.fixtureSql);
    start(o.extraArgs);
}

void TestServer::start(const QStringList& extraArgs)
{
    const QString certs = certDir();
    // The server's stderr goes to server.log, which logText() reads for failure reports.
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")));
    process_.start(
        zelmarcdPath(),
        QStringList{QStringLiteral("serve"), QStringLiteral("--db"), dbPath(), QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--cert"), certs + QStringLiteral("/server.pem"),
                    QStringLiteral("--key"), certs + QStringLiteral("/server.key"), QStringLiteral("--files"),
                    filesDir(), QStringLiteral("--spool"), spoolDir()}
            + extraArgs);
    if (!process_.waitForStarted(kStartLimitMs))
        throw Error(QStringLiteral("zelmarcd serve did not start: %1").arg(process_.errorString()));
    QByteArray line;
    while (!line.contains('\n')) {
        if (!process_.waitForReadyRead(kStartLimitMs))
            break;
        line += process_.readLine();
    }
    const QByteArray prefix = "listening on 127.0.0.1:";
    const qsizetype at = line.indexOf(prefix);
    bool ok = false;
    if (at >= 0)
        port_ = quint16(line.mid(at + prefix.size()).trimmed().toUInt(&ok));
    if (!ok || port_ == 0) {
        process_.kill();
        process_.waitForFinished();
        throw Error(QStringLiteral("zelmarcd serve did not report its port (%1); log:\n%2")
                        .arg(QString::fromLocal8Bit(line), logText()));
    }
}

TestServer::~TestServer()
{
    if (killed_)
        return;
    // A stopped process does not act on SIGTERM until it is continued, so it is resumed first.
    if (paused_)
        resume();
    // A server that ended on its own (a sanitizer's abort, a crash) is reported
    // here too: its exit status is read whether or not it still runs.
    bool ended = process_.state() == QProcess::NotRunning;
    if (!ended) {
        process_.terminate();
        ended = process_.waitForFinished(kStartLimitMs);
    }
    if (!ended) {
        process_.kill();
        process_.waitForFinished();
    }
    // Only an exit on its own with code 0 passes; the folder is then removed with dir_.
    if (ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0)
        return;
    // The folder stays so that the server's log and database can be read.
    dir_.setAutoRemove(false);
    ADD_FAILURE() << "zelmarcd "
                  << (!ended ? "did not end on SIGTERM"
                      : process_.exitStatus() == QProcess::CrashExit
                          ? "crashed"
                          : "exited with " + std::to_string(process_.exitCode()))
                  << "; its folder is kept at " << dir_.path().toStdString() << ", log:\n"
                  << logText().toStdString();
}

quint16 TestServer::port() const { return port_; }
QString TestServer::caFile() const { return certDir() + QStringLiteral("/ca.pem"); }
QString TestServer::dbPath() const { return dir_.filePath(QStringLiteral("zelmarc.db")); }
QString TestServer::filesDir() const { return dir_.filePath(QStringLiteral("files")); }
QString TestServer::spoolDir() const { return dir_.filePath(QStringLiteral("spool")); }
QString TestServer::dir() const { return dir_.path(); }

QString TestServer::logText() const
{
    QFile f(dir_.filePath(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

void TestServer::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished();
    // killed_ tells the destructor that this exit was wanted and must not be reported.
    paused_ = false;
    killed_ = true;
}

namespace {
// True when every thread of the process has stopped ("T" in /proc/PID/task/*/stat).
bool allThreadsStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No task folders means the process is gone or /proc is unreadable; pause() then waits out its
    // limit.
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;  // a thread that just ended
        const QByteArray line = stat.readAll();
        // "pid (name) S ...": the state follows the last ')'.
        const qsizetype close = line.lastIndexOf(')');
        // The name in parentheses may itself contain ')', hence lastIndexOf. In "812 (zelmarcd) T
        // 1 ...", the character two past the last ')' is the state.
        if (close < 0 || close + 2 >= line.size() || line[close + 2] != 'T')
            return false;
    }
    return true;
}
}  // namespace

void TestServer::pause()
{
    if (process_.state() != QProcess::Running || paused_)
        return;
    const qint64 pid = process_.processId();
    ::kill(pid_t(pid), SIGSTOP);
    // The signal stops the threads a moment later; until every one has stopped,
    // a request sent now could still be answered.
    QDeadlineTimer limit(30000);
    // Busy-waits up to 30 s; paused_ is set even when the limit passes first.
    while (!allThreadsStopped(pid) && !limit.hasExpired())
        QThread::yieldCurrentThread();
    paused_ = true;
}

void TestServer::resume()
{
    if (!paused_)
        return;
    ::kill(pid_t(process_.processId()), SIGCONT);
    paused_ = false;
}

void TestServer::setPassword(const QString& login, const QString& pw, bool staff)
{
    QStringList args{QStringLiteral("passwd"), QStringLiteral("--db"), dbPath(), QStringLiteral("--login"), login};
    if (staff)
        args << QStringLiteral("--staff");
    // The password goes in as one line on standard input of zelmarcd passwd.
    runTool(args, pw.toUtf8() + '\n');
}

void TestServer::exec(const QString& sql)
{
    // Opened read-write for each call, next to any running server; a failing statement throws with
    // SQLite's message.
    Db db(dbPath(), true);
    char* err = nullptr;
    if (sqlite3_exec(db.db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw Error(QStringLiteral("Test SQL failed: %1").arg(msg));
    }
}

QList<QStringList> TestServer::select(const QString& sql) const
{
    Db db(dbPath(), false);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw db.error(QStringLiteral("Test SELECT failed"));
    QList<QStringList> rows;
    int rc;
    // Each column is read as text, and SQL NULL becomes a null QString. Any result other than
    // SQLITE_DONE after the rows throws.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = sqlite3_column_text(st, i);
            row << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString());
        }
        rows << row;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw db.error(QStringLiteral("Test SELECT failed"));
    return rows;
}

std::unique_ptr<Connection> connectSignedOn(const TestServer& s, const QString& user, const QString& password,
                                            const QString& app, quint16 viaPort)
{
    auto c = std::make_unique<Connection>();
    c->setAddress(QStringLiteral("127.0.0.1"));
    // A non-zero viaPort routes the connection through another port, such as a SlowLink's, while
    // the CA file still comes from s.
    c->setPort(viaPort ? viaPort : s.port());
    c->setCaFile(s.caFile());
    c->setAppName(app);
    // Shared by the copies of the prompt lambda: the first prompt answers, and any later prompt
    // returns false.
    auto asked = std::make_shared<bool>(false);
    c->setSignOnPrompt([user, password, asked](QString& u, QString& p) {
        if (*asked)
            return false;  // one try: a refusal is final
        *asked = true;
        u = user;
        p = password;
        return true;
    });

    QEventLoop loop;
    // Connections made with context are cut when it goes out of scope, so signals after the return
    // cannot reach the local variables.
    QObject context;
    bool ok = false;
    QString failure;
    QObject::connect(c.get(), &Connection::signOnVerdict, &context, [&](bool v) {
        ok = v;
        if (!v)
            failure = QStringLiteral("Sign-on refused: %1").arg(c->signOnMessage());
        loop.quit();
    });
    QObject::connect(c.get(), &Connection::socketError, &context, [&](const QString& text) {
        failure = text;
        loop.quit();
    });
    QObject::connect(c.get(), &Connection::signOnCancelled, &context, [&] {
        failure = QStringLiteral("Sign-on cancelled");
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &context, [&] {
        failure = QStringLiteral("No sign-on verdict from the server");
        loop.quit();
    });
    limit.start(kStartLimitMs);
    // Activated only after every signal is connected, so an early verdict or error is not missed.
    c->activate();
    loop.exec();
    if (!ok)
        throw Error(failure);
    return c;
}

}  // namespace davu::test
