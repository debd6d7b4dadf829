#include "pgcluster.h"

#include "core/errors.h"
#include "server/backend/postgres/pgconn.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

namespace davu::test {

namespace {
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
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/davupg-XXXXXX"));
    if (!dir_->isValid())
        throw Error(QStringLiteral("cannot make a temporary folder for PostgreSQL"));
    uri_ = runScript({QStringLiteral("start"), dir_->path(), QStringLiteral("--temp-limit"),
                      QString::number(DAVU_PG_TEST_TEMP_LIMIT_MB)})
               .split(QLatin1Char('\n'))
               .last();
}

PgCluster::~PgCluster()
{
    if (dir_) {
        try {
            runScript({QStringLiteral("stop"), dir_->path()});
        } catch (...) {}
        return;  // the folder goes with the databases in it
    }
    try {
        server::PgConn c(uri_);
        for (const QString& name : created_)
            c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server::pgIdent(name)));
    } catch (...) {}
}

QString PgCluster::uriOf(const QString& database) const
{
    QUrl u(uri_);
    u.setPath(QLatin1Char('/') + database);
    return u.toString();
}

QString PgCluster::createDatabase(const QString& from)
{
    static QAtomicInteger<int> counter;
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

PgCluster& PgCluster::shared()
{
    static PgCluster cluster;
    return cluster;
}

}  // namespace davu::test
