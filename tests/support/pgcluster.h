// PgCluster: a real PostgreSQL server for tests. It uses the cluster named by
// the environment variable DAVU_TEST_PG_URI when set (a libpq URI of a role
// that may create databases and roles), otherwise it starts a throwaway
// cluster of its own through scripts/pgcluster in a temporary folder and stops
// it in its destructor. Each createDatabase() gives a fresh empty database, so
// tests of one process never see each other's rows; the databases made on a
// shared cluster are dropped again at the end. Under ctest, a test that lists
// ${DAVU_PG_TEST_PROPERTIES} in its PROPERTIES (tests/support/CMakeLists.txt)
// gets the one cluster of the whole run through DAVU_TEST_PG_URI.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace davu::test {

class PgCluster {
public:
    // Throws davu::Error (with the script's output) when no cluster can be had.
    PgCluster();
    // A throwaway cluster of the caller's own, whatever DAVU_TEST_PG_URI says, stopped
    // at once when it goes: for tests that leave statements running that PostgreSQL
    // cannot break off, which would hold up every other test's dropping of its
    // databases on the shared cluster until they end.
    struct Own {};
    explicit PgCluster(Own);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The URI of the cluster's maintenance database ("postgres").
    QString uri() const { return uri_; }
    // Creates a new database with a name unique to this call and returns its URI:
    // empty, or a copy of the database `from` of this cluster, which no one may be
    // connected to. Throws davu::Error.
    QString createDatabase(const QString& from = QStringLiteral("template0"));
    // A new database like createDatabase(), holding what `fill` put into an empty
    // database given by its URI. `fill` runs once per cluster for each `recipe` and
    // test program: its database is kept as a template and every later call, from
    // any test process, gets a copy of it. `fill` must leave no connection open and
    // throw davu::Error when it fails (nothing is kept then). Throws davu::Error.
    QString databaseFrom(const QByteArray& recipe, const std::function<void(const QString& uri)>& fill);
    // The URI of another database of the same cluster.
    QString uriOf(const QString& database) const;
    // Of a cluster of one's own (Own): stops it, its data kept, and starts it again.
    // Throw davu::Error.
    void stop();
    void start();

    // One cluster per test process, started on first use.
    static PgCluster& shared();

private:
    void startOwn();

    std::unique_ptr<QTemporaryDir> dir_;  // set when this object started the cluster
    QString uri_;
    QStringList created_;
};

// Path of scripts/pgcluster in the source tree.
QString pgClusterScript();

}  // namespace davu::test
