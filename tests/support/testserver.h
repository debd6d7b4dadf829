// TestServer: a real zelmarcd for tests, on 127.0.0.1 with an ephemeral port, a
// fresh SQLite database in a temporary folder (a copy of one made by `zelmarcd
// init` or `zelmarcd demo`) and a certificate made by the server's own `certs`
// command (both made once per build tree, sharedfixture.h). It is not a mock:
// tests talk to it through the real client connection or the real zsql.
#pragma once

#include "net/connection.h"

#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace davu::test {

struct ServerOptions {
    QString fixtureSql;     // run on the fresh database after the schema (may be empty)
    bool demo = false;      // load the small demo data (zelmarcd demo) instead
    QStringList extraArgs;  // more `serve` options
};

class TestServer {
public:
    // Throws davu::Error when the server cannot be made or started (the message
    // holds the server's own log).
    explicit TestServer(const ServerOptions& o = {});
    // SIGTERM and wait; the test fails, and the server's folder with its log is
    // kept, when the server crashed or did not exit with 0 (unless kill() ended it).
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    quint16 port() const;
    QString caFile() const;
    QString dbPath() const;
    QString filesDir() const;
    QString spoolDir() const;
    QString dir() const;      // the temporary folder of this server
    QString logText() const;  // what the server wrote to standard error so far
    qint64 pid() const { return process_.processId(); }

    void kill();    // SIGKILL, for lost-connection tests
    void pause();   // SIGSTOP, returning once every thread has stopped (time-out tests)
    void resume();  // SIGCONT
    void setPassword(const QString& login, const QString& pw, bool staff = false);
    void exec(const QString& sql);                        // direct SQL on the db file (setup)
    QList<QStringList> select(const QString& sql) const;  // direct read, values as text (null: a null QString)

private:
    void start(const QStringList& extraArgs);

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool paused_ = false;
    bool killed_ = false;  // ended by kill(): its exit status says nothing
};

// Path of the zelmarcd binary under test; throws davu::Error when this build has none.
QString zelmarcdPath();
// The CA, server certificate and key made once per build tree.
QString certDir();

// A Connection signed on to the server (throws davu::Error when refused), through
// `viaPort` on 127.0.0.1 when given (a relay such as SlowLink).
std::unique_ptr<Connection> connectSignedOn(const TestServer& s, const QString& user, const QString& password,
                                            const QString& app = "ZCorpAcct", quint16 viaPort = 0);

}  // namespace davu::test
