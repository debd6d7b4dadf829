// The server's test fixture (tests/server/fixture.sql) as an SQLite file and,
// copied over, as a PostgreSQL database; and reading rows of either as text.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace davu::server {
class PgConn;
}

namespace davu::test {

// A new SQLite file in `dir` with the schema, the fixture and `extraSql`.
QString fixtureSqlite(const QString& dir, const QString& extraSql = {});
// A new PostgreSQL database holding the rows of `sqlitePath`; its URI.
QString postgresCopyOf(const QString& sqlitePath);

// Rows of a query, each cell as text; NULL reads as "<null>".
QList<QStringList> sqliteRows(const QString& path, const QString& sql);
QList<QStringList> pgRows(server::PgConn& c, const QString& sql);

// Rows as "a|b|c" lines, which gtest prints readably.
std::vector<std::string> lines(const QList<QStringList>& rows);

}  // namespace davu::test
