/*
 * Runs a real nginx for tests as an unprivileged foreground process. TestWebServer finds the
 * binary and writes a configuration (nginxConfig or a caller's ConfigMaker) into its temporary
 * folder. It then starts nginx and polls until the chosen port accepts connections. put() places
 * files under the document root and url() builds addresses for them. The destructor stops the
 * process, so nginx runs only while the object exists.
 */
#include "webserver.h"

#include "core/errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace davu::test {

namespace {

QString nginxPath()
{
    // Looks on PATH first, then in /usr/sbin, since that folder may be missing from an ordinary
    // user's PATH.
    QString path = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    if (path.isEmpty())
        throw Error(QStringLiteral("nginx is not installed (scripts/install-deps installs nginx-light)"));
    return path;
}

bool accepting(quint16 port)
{
    // A connection accepted within 200 ms counts as listening; the start-up loop uses this as its
    // readiness test.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    return s.waitForConnected(200);
}

}  // namespace

QString nginxConfig(const QString& stateDir, quint16 port, const QString& root, const QString& locations)
{
    // %1 is the absolute state folder, %2 the port, %3 the absolute root and %4 the caller's
    // location blocks, placed before the catch-all location /. The paths are made absolute so they
    // don't depend on the -p prefix or the working directory.
    const QString s = QDir(stateDir).absolutePath();
    return QStringLiteral(R"(# Generated: nginx for Davu's help pages and web catalogue.
daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 64; }
http {
    access_log %1/access.log;
    client_body_temp_path %1/tmp/body;
    proxy_temp_path %1/tmp/proxy;
    fastcgi_temp_path %1/tmp/fastcgi;
    uwsgi_temp_path %1/tmp/uwsgi;
    scgi_temp_path %1/tmp/scgi;
    types {
        text/html htm html;
        text/css css;
        image/jpeg jpg jpeg;
        image/png png;
        application/pdf pdf;
    }
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:%2;
        root %3;
%4
        location / { try_files $uri $uri/ =404; }
    }
}
)")
        .arg(s)
        .arg(port)
        .arg(QDir(root).absolutePath(), locations);
}

quint16 unusedPort()
{
    // Binding port 0 lets the system pick a port; the probe closes when it goes out of scope, so
    // the port is only known to have been free at that moment.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw Error(QStringLiteral("no free port on 127.0.0.1"));
    return probe.serverPort();
}

TestWebServer::TestWebServer(const QString& locations)
    : TestWebServer(
        [this, locations](const QString& state, quint16 port) { return nginxConfig(state, port, root(), locations); })
{}

TestWebServer::TestWebServer(const ConfigMaker& config)
{
    const QString program = nginxPath();
    QDir d(dir_.path());
    d.mkpath(QStringLiteral("root"));
    d.mkpath(QStringLiteral("tmp"));
    // The port is chosen before nginx binds it; another process may take it in
    // between, so a failed start tries a new port.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        // Each attempt gets a new port, and the configuration is rewritten because it names the
        // port.
        const quint16 port = unusedPort();
        QFile conf(d.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("cannot write %1").arg(conf.fileName()));
        conf.write(config(d.path(), port).toUtf8());
        conf.close();
        // Merged channels let readAll() in the final error return both standard output and
        // standard error.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // -p makes the temporary folder nginx's prefix, -c names the generated file and -e sends
        // start-up errors to the same error.log that errorLog() reads.
        process_.start(program, {QStringLiteral("-p"), d.path(), QStringLiteral("-c"), conf.fileName(),
                                 QStringLiteral("-e"), d.filePath(QStringLiteral("error.log"))});
        if (!process_.waitForStarted(10000))
            throw Error(QStringLiteral("nginx did not start: %1").arg(process_.errorString()));
        QDeadlineTimer deadline(10000);
        // Polls for up to 10 s. waitForFinished(20) serves as a short sleep and returns early if
        // nginx exits, for example because another process bound the port first.
        while (!deadline.hasExpired() && process_.state() == QProcess::Running && !accepting(port))
            process_.waitForFinished(20);
        // Checked again because the loop also stops on time-out or exit; on failure it waits up to
        // 2 s for the process to end before the next attempt.
        if (process_.state() == QProcess::Running && accepting(port))
            port_ = port;
        else
            process_.waitForFinished(2000);
    }
    // After five failed attempts the error carries nginx's own output and its error log.
    if (port_ == 0)
        throw Error(
            QStringLiteral("nginx did not come up: %1 %2").arg(QString::fromUtf8(process_.readAll()), errorLog()));
}

TestWebServer::~TestWebServer()
{
    // SIGTERM first, then SIGKILL if nginx has not exited within 5 s.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

QString TestWebServer::root() const { return QDir(dir_.path()).filePath(QStringLiteral("root")); }

QString TestWebServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_) + path;
}

void TestWebServer::put(const QString& path, const QByteArray& bytes) const
{
    const QString full = QDir(root()).filePath(path);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    // Parent folders are made first; a failed open or a short write throws.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw Error(QStringLiteral("cannot write %1").arg(full));
}

QString TestWebServer::errorLog() const
{
    QFile f(QDir(dir_.path()).filePath(QStringLiteral("error.log")));
    // Returns an empty string when nginx has not written the log yet.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace davu::test
