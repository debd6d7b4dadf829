// A real zelmarcd for the tests: a temporary folder with a fresh database (made
// by `zelmarcd init`, then the small fixture below), passwords set with
// `zelmarcd passwd`, certificates from `zelmarcd certs`, and `zelmarcd serve` on
// 127.0.0.1 with a port of the system's choosing. RawClient speaks the wire
// protocol frame by frame over TLS, so the tests depend on nothing but the codec.
#pragma once

#include "protocol/messages.h"

#include <QProcess>
#include <QSslSocket>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace davu::testing {

// Sign-ons of the fixture.
inline const QString kHarborLogin = QStringLiteral("HARBORHQ");  // account HARB, department SURG
inline const QString kHarborPassword = QStringLiteral("Tide-42");
inline const QString kGreenLogin = QStringLiteral("GREENVAL");  // account GRNV, all departments
inline const QString kGreenPassword = QStringLiteral("Acorn-7");
inline const QString kStaffLogin = QStringLiteral("ADMIN");
inline const QString kStaffPassword = QStringLiteral("Ledger-9");
inline const QString kCorpApp = QStringLiteral("ZCorpAcct");
inline const QString kStaffApp = QStringLiteral("zsql");

// Keeps SQLite busy far longer than any test waits.
inline const QString kLongCount = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) SELECT count(*) FROM n");
// A location's budget, as the budget dialog sets it.
inline const QString kSetLocationBudget =
    QStringLiteral("UPDATE AR_CUSTS SET \"CorpCurrentBudget\" = :p1 WHERE \"Cust Acct\" = :k1");

enum class Backend {
    AsConfigured,  // PostgreSQL when onPostgres(), else an SQLite file
    Sqlite,
    Postgres,
};

struct ServerSetup {
    QStringList extraArgs;  // appended to `serve`
    Backend backend = Backend::AsConfigured;
    QString database;           // serve this existing database (a URI) instead of a fresh one
    bool directory = false;     // directory mode with kSites
    bool spoolIsAFile = false;  // --spool names a regular file: nothing can be written there
    bool logToFile = false;     // standard error goes to logPath() instead of the test's
    int expectedExitCode = 0;   // on SIGTERM
};

inline const char* kSites = "# site directory of the tests\nQMX  qmx.example 9401\nABC srv.example 9410\n";

// True when the tests run against PostgreSQL (DAVU_TEST_BACKEND=postgres): every
// server then gets a fresh PostgreSQL database holding the fixture, copied in
// with `zelmarcd copy`, instead of a copy of the SQLite file.
bool onPostgres();

// A refusal's text: on SQLite it must contain `sqliteText` (SQLite's or the
// authorizer's words); on PostgreSQL, whose engine words its refusals itself,
// any error of the engine will do, but not a lost connection or no answer.
bool saysRefused(const QString& error, const QString& sqliteText);

class ZelmarcServer {
public:
    explicit ZelmarcServer(const ServerSetup& setup = {});
    ~ZelmarcServer();  // SIGTERM; the server must end on its own with exit code 0

    quint16 port() const { return port_; }
    QString dir() const { return dir_.path(); }
    QString dbPath() const { return dir_.filePath(QStringLiteral("zelmarc.db")); }
    // What --db names: the SQLite file, or the PostgreSQL URI.
    QString db() const { return dbUri_.isEmpty() ? dbPath() : dbUri_; }
    QString filesDir() const { return dir_.filePath(QStringLiteral("files")); }
    QString spoolDir() const { return dir_.filePath(QStringLiteral("spool")); }
    QString logPath() const { return dir_.filePath(QStringLiteral("server.log")); }
    QString logText() const;  // with ServerSetup::logToFile
    qint64 pid() const { return process_.processId(); }
    // Peak resident memory of the server (VmHWM) in KiB.
    qint64 peakMemoryKiB() const;
    // SIGTERM; waits for the exit. The exit code, or -1 after a crash.
    int stop();
    // The first column of the first row of `sql`, read straight from the
    // database (numbers without trailing zeros, NULL as "<null>"; no row as "").
    // A statement that fails fails the test.
    QString scalar(const QString& sql) const;
    // Runs `sql` on the database beside the running server, as another program would.
    void exec(const QString& sql) const;
    // Runs `zelmarcd` with the arguments; returns its exit code, or -1 after a
    // crash. One that does not finish within two minutes is killed and fails the test.
    static int run(const QStringList& args, const QByteArray& input = {}, QString* errors = nullptr);
    // run() that fails the test unless zelmarcd ends with 0.
    static bool ranWell(const QStringList& args, const QByteArray& input = {});
    static QString certDir();
    static QString templateDb();
    // A new PostgreSQL database holding the fixture (the shared test cluster's,
    // or one of the cluster `clusterUri`); its URI.
    static QString freshPostgresDatabase(const QString& clusterUri = {});
    // SIGKILL: the server ends at once, whatever it is doing.
    void kill();
    // Kills the server if it runs and starts it again on the same database and
    // options (a new port).
    void restart();

private:
    void start();
    QStringList args_;
    QTemporaryDir dir_;
    QProcess process_;
    QString dbUri_;
    quint16 port_ = 0;
    int expectedExitCode_ = 0;
    bool logToFile_ = false;
};

struct QueryResult {
    bool ok = false;
    QString error;
    std::vector<proto::Column> columns;
    std::vector<std::vector<Value>> rows;
    int chunks = 0;
    std::uint32_t largestChunk = 0;
};

struct Outcome {
    bool ok = false;
    QString error;
    std::vector<std::int64_t> changed;  // Execute
    std::vector<Value> params;          // Coded
};

class RawClient {
public:
    // Connects with TLS; trustCa=false leaves the test CA out, as a client
    // without it would. `from` binds the client's end to another loopback
    // address (127.0.0.2, ...), so the server sees another peer.
    explicit RawClient(const ZelmarcServer& server, bool trustCa = true, const QString& from = {});
    bool encrypted() const;
    QString tlsError() const { return tlsError_; }

    void sendRaw(const QByteArray& bytes);
    // The next frame, or nullopt when the server closed the connection first.
    std::optional<proto::FrameReader::Frame> next(int waitMs = 30000);
    // True when the server closes the connection (after any frames still due).
    bool closedByServer(int waitMs = 30000);
    // True when a frame has already arrived or arrives within waitMs.
    bool hasFrame(int waitMs);

    proto::HelloReply hello(const QString& app = kCorpApp);
    proto::Verdict signOn(const QString& user, const QString& password);
    QueryResult query(const QString& sql, const proto::Params& params = {});
    Outcome execute(const std::vector<proto::Statement>& statements, bool requireRows = true);
    Outcome coded(std::int32_t code, const std::vector<Value>& params);

private:
    bool fill(int waitMs);
    std::unique_ptr<QSslSocket> socket_;
    proto::FrameReader reader_{0xffffffffu};
    QString tlsError_;
    std::uint32_t nextId_ = 1;
};

// A client that has said hello and signed on; aborts the test when refused.
std::unique_ptr<RawClient> signedOn(const ZelmarcServer& s, const QString& user, const QString& password,
                                    const QString& app = kCorpApp);

// A statement of a batch and a named parameter, as the tests write them.
inline proto::Statement stmt(const QString& sql, proto::Params params = {}) { return {sql, std::move(params)}; }
inline proto::Param p(const char* name, Value v) { return {QString::fromLatin1(name), std::move(v)}; }

}  // namespace davu::testing
