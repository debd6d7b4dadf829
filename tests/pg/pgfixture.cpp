#include "pgfixture.h"

#include "core/errors.h"
#include "pgcluster.h"
#include "server/admin/dbcopy.h"
#include "server/backend/postgres/pgconn.h"
#include "server/db/schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <sqlite3.h>

namespace davu::test {

namespace {
void execSqlite(sqlite3* db, const QByteArray& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "?");
        sqlite3_free(message);
        throw Error(QStringLiteral("fixture: %1").arg(text));
    }
}
}  // namespace

QString fixtureSqlite(const QString& dir, const QString& extraSql)
{
    static int counter = 0;
    const QString path = QStringLiteral("%1/fixture%2.db").arg(dir).arg(++counter);
    QFile f(QStringLiteral(DAVU_SERVER_FIXTURE));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read the fixture"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    try {
        server::createSchema(db);
        execSqlite(db, f.readAll());
        execSqlite(db, extraSql.toUtf8());
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    return path;
}

QString postgresCopyOf(const QString& sqlitePath)
{
    // The same SQLite file gives the same copy: made once per cluster, by its bytes.
    QFile file(sqlitePath);
    QCryptographicHash bytes(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !bytes.addData(&file))
        throw Error(QStringLiteral("cannot read %1").arg(sqlitePath));
    return PgCluster::shared().databaseFrom("copy of " + bytes.result().toHex(), [&](const QString& uri) {
        server::CopyRequest r;
        r.from = sqlitePath;
        r.to = uri;
        server::copyDatabase(r);
    });
}

QList<QStringList> sqliteRows(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Error(msg);
    }
    QList<QStringList> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row << (p ? QString::fromUtf8(p, sqlite3_column_bytes(st, i)) : QStringLiteral("<null>"));
        }
        out << row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QList<QStringList> pgRows(server::PgConn& c, const QString& sql)
{
    const server::PgResult r = c.exec(sql);
    QList<QStringList> out;
    for (int i = 0; i < r.ntuples(); ++i) {
        QStringList row;
        for (int j = 0; j < r.nfields(); ++j)
            row << (r.isNull(i, j) ? QStringLiteral("<null>") : r.text(i, j));
        out << row;
    }
    return out;
}

std::vector<std::string> lines(const QList<QStringList>& rows)
{
    std::vector<std::string> out;
    for (const QStringList& r : rows)
        out.push_back(r.join(QLatin1Char('|')).toStdString());
    return out;
}

}  // namespace davu::test
