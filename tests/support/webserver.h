// TestWebServer: a real nginx for tests, unprivileged on 127.0.0.1 with a free
// port, serving a temporary document root with a configuration generated into a
// temporary folder. Extra `location` blocks shape the faults a test needs (a 500,
// a redirect); the process runs in the foreground and is stopped with the
// server. Throws davu::Error when nginx is missing or does not come up.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace davu::test {

class TestWebServer {
public:
    // `locations`: nginx directives placed inside the server block, before the
    // default file serving.
    explicit TestWebServer(const QString& locations = {});
    // The configuration made by `config` for the state folder and port given
    // (the demo's own generator, for example).
    using ConfigMaker = std::function<QString(const QString& stateDir, quint16 port)>;
    explicit TestWebServer(const ConfigMaker& config);
    ~TestWebServer();
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    quint16 port() const { return port_; }
    QString root() const;                         // the document root
    QString url(const QString& path = {}) const;  // "http://127.0.0.1:PORT/" + path
    // Writes a file under the root, making its folders.
    void put(const QString& path, const QByteArray& bytes) const;
    QString errorLog() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// The nginx configuration the tests and the demo use: one server on
// 127.0.0.1:port with `root`, every temporary path and log under `stateDir`, no
// master process and no daemon, so it runs as the user who starts it.
QString nginxConfig(const QString& stateDir, quint16 port, const QString& root, const QString& locations);

// A port nobody listens on (bound once and released).
quint16 unusedPort();

}  // namespace davu::test
