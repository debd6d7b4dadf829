// The administrator's commands of the real zelmarcd binary on PostgreSQL:
// init, demo, passwd and copy, their exit codes and messages.
#include "pgcluster.h"
#include "pgfixture.h"
#include "server/backend/postgres/pgconn.h"
#include "server/db/password.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

struct Outcome {
    int code = -1;
    QString err;
};

Outcome zelmarcd(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(DAVU_ZELMARCD), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

TEST(PgAdmin, InitDemoAndPasswd)
{
    const QString uri = test::PgCluster::shared().createDatabase();
    Outcome r = zelmarcd({QStringLiteral("init"), QStringLiteral("--db"), uri});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = zelmarcd({QStringLiteral("demo"), QStringLiteral("--db"), uri});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    PgConn c(uri);
    EXPECT_EQ(
        c.exec(QStringLiteral("SELECT count(*) FROM \"AR_CORPS\" WHERE \"CorpAcctLogin\" = 'HARBORHQ'")).text(0, 0),
        QStringLiteral("1"));
    EXPECT_GT(c.exec(QStringLiteral("SELECT count(*) FROM \"OB_INHST\"")).text(0, 0).toInt(), 100);
    // The demo passwords arrive as hashes that verify.
    const QString demoHash =
        c.exec(QStringLiteral("SELECT \"CorpAcctPassword\" FROM \"AR_CORPS\" WHERE \"CorpAcctLogin\" = 'HARBORHQ'"))
            .text(0, 0);
    EXPECT_TRUE(verifyPassword(QStringLiteral("harbor-demo"), demoHash));

    r = zelmarcd(
        {QStringLiteral("passwd"), QStringLiteral("--db"), uri, QStringLiteral("--login"), QStringLiteral("harborhq")},
        "n3w-pass\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString hash =
        c.exec(QStringLiteral("SELECT \"CorpAcctPassword\" FROM \"AR_CORPS\" WHERE \"CorpAcctLogin\" = 'HARBORHQ'"))
            .text(0, 0);
    EXPECT_TRUE(verifyPassword(QStringLiteral("n3w-pass"), hash));

    r = zelmarcd({QStringLiteral("passwd"), QStringLiteral("--db"), uri, QStringLiteral("--login"),
                  QStringLiteral("admin"), QStringLiteral("--staff")},
                 "staff-pass\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(verifyPassword(
        QStringLiteral("staff-pass"),
        c.exec(QStringLiteral("SELECT \"UserPassword\" FROM \"SY_USERS\" WHERE \"User Name\" = 'ADMIN'")).text(0, 0)));

    r = zelmarcd(
        {QStringLiteral("passwd"), QStringLiteral("--db"), uri, QStringLiteral("--login"), QStringLiteral("NOBODY")},
        "x\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("no corporate login \"NOBODY\""))) << r.err.toStdString();

    // A second demo would mix two sets of rows: refused, nothing changed.
    const QString before = c.exec(QStringLiteral("SELECT count(*) FROM \"OB_INHST\"")).text(0, 0);
    r = zelmarcd({QStringLiteral("demo"), QStringLiteral("--db"), uri});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("already holds rows"))) << r.err.toStdString();
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM \"OB_INHST\"")).text(0, 0), before);
}

TEST(PgAdmin, CopyInBothDirectionsWithProgress)
{
    QTemporaryDir dir;
    const QString source = test::fixtureSqlite(dir.path());
    const QString uri = test::PgCluster::shared().createDatabase();
    Outcome r = zelmarcd({QStringLiteral("copy"), QStringLiteral("--from"), source, QStringLiteral("--to"), uri});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("copy: AR_CORPS: 3 rows, done"))) << r.err.toStdString();
    const QString back = dir.filePath(QStringLiteral("back.db"));
    r = zelmarcd({QStringLiteral("copy"), QStringLiteral("--from"), uri, QStringLiteral("--to"), back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(test::sqliteRows(back, QStringLiteral("SELECT count(*) FROM AR_CUSTS")).value(0).value(0),
              QStringLiteral("3"));

    r = zelmarcd({QStringLiteral("copy"), QStringLiteral("--from"), source, QStringLiteral("--to"), uri});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("already holds rows"))) << r.err.toStdString();
}

TEST(PgAdmin, UnreachableDatabaseNeverShowsThePassword)
{
    const Outcome r = zelmarcd({QStringLiteral("init"), QStringLiteral("--db"),
                                QStringLiteral("postgresql://davu:hunter2secret@127.0.0.1:1/davu?connect_timeout=2")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("cannot connect"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("hunter2secret"))) << r.err.toStdString();
}

}  // namespace
