/*
 * Runs the server. It fills a ServerContext from the parsed options, loads the TLS identity,
 * checks the database or loads the site directory, and may start a Mailer. It then listens and
 * runs the Qt event loop until SIGTERM or SIGINT. Signals reach the loop through a self-pipe: the
 * handler only writes a byte, and a socket notifier on the read end sets ctx.stopping and quits.
 * After the loop the listener is shut down, and if it reports a session thread still running, the
 * process exits at once with code 1.
 */
#include "server/serve.h"

#include "core/errors.h"
#include "server/backend/postgres/pgconn.h"
#include "server/wire/context.h"
#include "server/backend/sqlite/memory.h"
#include "server/wire/listener.h"
#include "server/log.h"
#include "server/mail/mailer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace davu::server {

namespace {
// Read and write ends of the self-pipe; both stay -1 until serve creates the pipe.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // Nothing but a write happens in the handler; the write end is non-blocking, so a full pipe
    // drops the byte instead of stalling the handler, and the result is ignored.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// The key is tried as EC first, then as RSA, both PEM and unencrypted. Connections need TLS 1.2 or
// later.
QSslConfiguration loadTls(const ServeOptions& o)
{
    if (!QSslSocket::supportsSsl())
        throw Error(QStringLiteral("TLS is not available (no OpenSSL backend)"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(o.cert, QSsl::Pem);
    if (chain.isEmpty())
        throw Error(QStringLiteral("no certificate in %1").arg(o.cert));
    QFile kf(o.key);
    if (!kf.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read key %1: %2").arg(o.key, kf.errorString()));
    const QByteArray keyPem = kf.readAll();
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        throw Error(QStringLiteral("%1 holds no usable private key (EC or RSA, PEM, unencrypted)").arg(o.key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients prove themselves by signing on
    return tls;
}
}  // namespace

int serve(const ServeOptions& options)
{
    // QCoreApplication keeps a reference to argc, so these locals must outlive app; the real
    // command line is not handed to Qt.
    int argc = 1;
    char name[] = "zelmarcd";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Before any connection: every allocation of SQLite is counted from now on.
    if (!installSqliteMemoryBudget())
        logWarning(QStringLiteral("the memory budget of SQL statements could not be installed"));

    ServerContext ctx;
    ctx.options = options;
    ctx.throttle.setLimits({options.signOnFailures, std::chrono::seconds(options.signOnWindowSeconds),
                            std::chrono::seconds(options.signOnBlockSeconds)});
    // With passwordChecks at 0, the count comes from the number of cores through
    // defaultPasswordChecks.
    const int checks =
        options.passwordChecks > 0 ? options.passwordChecks : defaultPasswordChecks(QThread::idealThreadCount());
    ctx.passwords = std::make_unique<PasswordGate>(checks);
    ctx.tls = loadTls(options);
    ctx.directoryMode = !options.directoryFile.isEmpty();
    // In directory mode no database is checked at all.
    if (ctx.directoryMode) {
        ctx.sites = SiteDirectory::fromFile(options.directoryFile);
        logInfo(QStringLiteral("directory mode: %1 sites from %2").arg(ctx.sites.size()).arg(options.directoryFile));
    } else if (isPostgresUri(options.db)) {
        // Sessions connect on their own; the database may come up after the
        // server, so an unreachable one is said here and not held against it.
        try {
            // The probe connection closes when the try block ends.
            PgConn probe(options.db);
            logInfo(QStringLiteral("database: %1 (PostgreSQL)").arg(maskedUri(options.db)));
        } catch (const Error& e) {
            logWarning(QStringLiteral("database %1 cannot be reached yet: %2").arg(maskedUri(options.db), e.text()));
        }
    } else if (!QFile::exists(options.db)) {
        throw Error(QStringLiteral("database %1 does not exist (create it with zelmarcd init)").arg(options.db));
    }
    std::unique_ptr<Mailer> mailer;
    // Mail is only relayed outside directory mode. A spool without --smtp creates no Mailer, and a
    // spool folder that cannot be created only logs a warning.
    if (!options.spoolDir.isEmpty() && !ctx.directoryMode) {
        if (!QDir().mkpath(options.spoolDir))
            logWarning(QStringLiteral("mail spool folder %1 cannot be created; relayed mail will be refused")
                           .arg(options.spoolDir));
        else if (!options.smtpUrl.isEmpty()) {
            mailer = std::make_unique<Mailer>(options.spoolDir, options.smtpUrl, options.mailFrom);
            ctx.mailer = mailer.get();
        }
    }

    // The pipe exists before the handlers are installed, so the handler never writes to -1.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(QStringLiteral("cannot set up signal handling"));
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal carry on.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A write to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buf[16];
        // Drains every pending byte (the read end is non-blocking), so several signals arriving
        // together cause a single shutdown.
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {}
        logInfo(QStringLiteral("signal received, shutting down"));
        ctx.stopping = true;
        app.quit();
    });

    Listener listener(ctx);
    if (!listener.listen(options.listenHost, options.listenPort))
        throw Error(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(options.listenHost.toString())
                        .arg(options.listenPort)
                        .arg(listener.errorString()));
    // serverPort gives the port actually bound, which differs from the option when port 0 was
    // asked for.
    const QString where = QStringLiteral("%1:%2").arg(options.listenHost.toString()).arg(listener.serverPort());
    std::printf("listening on %s\n", where.toUtf8().constData());
    // Flushed so that a parent reading the pipe sees the line at once.
    std::fflush(stdout);
    logInfo(
        QStringLiteral("listening on %1%2").arg(where, ctx.directoryMode ? QStringLiteral(" (directory)") : QString()));
    logInfo(
        QStringLiteral("limits: %1 sessions, %2 per peer address, %3 password checks at once, greeting %4 s, idle %5 s")
            .arg(options.maxSessions)
            .arg(options.maxSessionsPerPeer)
            .arg(checks)
            .arg(options.greetingTimeoutSeconds)
            .arg(options.idleTimeoutSeconds));

    const int rc = app.exec();
    // Set again because app.exec can also return without the signal path.
    ctx.stopping = true;
    if (!listener.shutdown()) {
        // A session's thread is still running: the process ends without waiting
        // for it or tearing down what it may still use. The database stays
        // consistent (SQLite rolls an unfinished transaction back on next open).
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The Mailer is released before ctx, which holds a pointer to it, goes away.
    mailer.reset();
    logInfo(QStringLiteral("stopped"));
    return rc;
}

}  // namespace davu::server
