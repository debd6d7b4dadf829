/*
 * Supplies PostgreSQL clusters to tests: either the one named by DAVU_TEST_PG_URI or one started
 * by scripts/pgcluster in a temporary folder. runScript runs that script through bash and turns a
 * hang or a failing exit into Error. createDatabase makes uniquely named databases and records
 * them in created_, which the destructor drops when the cluster is not this object's own.
 * databaseFrom builds a template once per recipe and program build, then hands out copies of it.
 * shared() gives one cluster per process, made on first use.
 */
#include "pgcluster.h"

#include "core/errors.h"
#include "server/backend/postgres/pgconn.h"
#include "sharedfixture.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

namespace davu::test {

namespace {
// Waits up to 180 s, then kills the script and throws. The returned text is standard output with
// surrounding whitespace trimmed; stderr only appears in the failure message.
QString runScript(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{pgClusterScript()} + args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        throw Error(QStringLiteral("scripts/pgcluster %1 did not finish").arg(args.join(QLatin1Char(' '))));
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Error(QStringLiteral("scripts/pgcluster %1 failed: %2 %3")
                        .arg(args.join(QLatin1Char(' ')), out, QString::fromUtf8(p.readAllStandardError())));
    return out;
}
}  // namespace

QString pgClusterScript() { return QStringLiteral(DAVU_PGCLUSTER_SCRIPT); }

PgCluster::PgCluster()
{
    const QString fromEnv = qEnvironmentVariable("DAVU_TEST_PG_URI");
    if (!fromEnv.isEmpty()) {
        uri_ = fromEnv;
        return;
    }
    startOwn();
}

PgCluster::PgCluster(Own) { startOwn(); }

void PgCluster::startOwn()
{
    // A set dir_ marks the cluster as this object's own; stop(), start() and the destructor work
    // on dir_->path(), and the destructor picks its branch by it.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/davupg-XXXXXX"));
    if (!dir_->isValid())
        throw Error(QStringLiteral("cannot make a temporary folder for PostgreSQL"));
    start();
}

void PgCluster::start()
{
    // Only the last line of the script's output is taken as the URI, so any progress lines printed
    // before it are ignored.
    uri_ = runScript({QStringLiteral("start"), dir_->path(), QStringLiteral("--temp-limit"),
                      QString::number(DAVU_PG_TEST_TEMP_LIMIT_MB)})
               .split(QLatin1Char('\n'))
               .last();
}

void PgCluster::stop() { runScript({QStringLiteral("stop"), dir_->path()}); }

PgCluster::~PgCluster()
{
    // An own cluster is stopped at once, and its databases go with the temporary folder. Errors
    // are swallowed because a destructor must not throw.
    if (dir_) {
        try {
            runScript({QStringLiteral("stop"), dir_->path(), QStringLiteral("--now")});
        } catch (...) {}
        return;  // the folder goes with the databases in it
    }
    try {
        // On a cluster that is not this object's own, only the databases this object created are
        // dropped; FORCE ends any sessions still connected to them.
        server::PgConn c(uri_);
        for (const QString& name : created_)
            c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server::pgIdent(name)));
    } catch (...) {}
}

QString PgCluster::uriOf(const QString& database) const
{
    QUrl u(uri_);
    // Only the path changes, so host, user and query of the URI are kept: a URI ending in
    // "/postgres" becomes one ending in "/" followed by the database name.
    u.setPath(QLatin1Char('/') + database);
    return u.toString();
}

QString PgCluster::createDatabase(const QString& from)
{
    static QAtomicInteger<int> counter;
    // Process id plus a process-wide counter, e.g. pid 4242 on its second call gives
    // davu_test_4242_2. The DROP first clears a leftover database of an earlier process that had
    // the same pid.
    const QString name = QStringLiteral("davu_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1) + 1);
    server::PgConn c(uri_);
    c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server::pgIdent(name)));
    c.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8'")
               .arg(server::pgIdent(name), server::pgIdent(from)));
    created_ << name;
    return uriOf(name);
}

QString PgCluster::databaseFrom(const QByteArray& recipe, const std::function<void(const QString& uri)>& fill)
{
    // Named by the recipe and by this build of the program, whose code fills it: a
    // cluster kept between runs never hands out a template of older code. Made under
    // a name of its own and renamed when complete, so that processes starting at once
    // may each make one; the first rename wins and no one copies a half-made one.
    const QString name =
        QStringLiteral("davu_template_") + fixtureKey(QCoreApplication::applicationFilePath(), recipe).left(24);
    server::PgConn c(uri_);
    const auto exists = [&] {
        // The name is "davu_template_" followed by hex digits from fixtureKey, so it can be put
        // into the quoted literal as it is.
        return c.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name)).ntuples() > 0;
    };
    if (!exists()) {
        // The working database's name is recovered from the path of its URI, minus the leading
        // '/'.
        const QString making = QUrl(createDatabase()).path().mid(1);
        fill(uriOf(making));
        try {
            c.exec(
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(server::pgIdent(making), server::pgIdent(name)));
        } catch (const Error&) {
            // The rename fails when another process has already renamed its own copy. If the
            // template now exists, that is a success; otherwise the error is real. A losing copy
            // stays in created_ and is dropped with the others.
            if (!exists())
                throw;
        }
    }
    return createDatabase(name);
}

PgCluster& PgCluster::shared()
{
    // A function-local static: made on the first call, with its construction guarded by the
    // language, and destroyed at process exit.
    static PgCluster cluster;
    return cluster;
}

}  // namespace davu::test
