// zelmarcd copy: values as COPY fields and back, a round trip SQLite ->
// PostgreSQL -> SQLite with identical rows, a refused target left as it was,
// and a copy that fails half-way leaving the target without rows.
#include "core/errors.h"
#include "pgcluster.h"
#include "pgfixture.h"
#include "server/admin/dbcopy.h"
#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgschema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace davu;
using namespace davu::server;
using test::pgRows;
using test::sqliteRows;

namespace {

struct FieldCase {
    const char* name;
    CopyCell cell;
    const char* declType;
    QByteArray field;
};

class CopyFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CopyFields, AreWrittenForTheColumnType)
{
    EXPECT_EQ(pgCopyField(GetParam().cell, QString::fromLatin1(GetParam().declType)).toStdString(),
              GetParam().field.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Pg, CopyFields,
    ::testing::Values(FieldCase{"NullInAnyColumn", CopyCell::null(), "CURRENCY", "\\N"},
                      FieldCase{"SmallestMoney", CopyCell::real(0.0001), "CURRENCY", "0.0001"},
                      FieldCase{"MoneyRoundedToFourPlaces", CopyCell::real(1.23456), "CURRENCY", "1.2346"},
                      FieldCase{"MoneyFromItsExactDecimal", CopyCell::real(2.675), "CURRENCY", "2.6750"},
                      FieldCase{"NegativeMoney", CopyCell::real(-1234.5), "CURRENCY", "-1234.5000"},
                      FieldCase{"MoneyStoredAsInteger", CopyCell::integer(120000), "CURRENCY", "120000"},
                      FieldCase{"IntegerStoredAsFloatIsRounded", CopyCell::real(3.6), "SMALLINT", "4"},
                      FieldCase{"FloatKeepsEveryDigit", CopyCell::real(0.1), "DOUBLE", "0.10000000000000001"},
                      FieldCase{"TextEscapes", CopyCell::text("a\tb\nc\\d\re"), "VARCHAR(30)", "a\\tb\\nc\\\\d\\re"},
                      FieldCase{"TextLooksLikeNull", CopyCell::text("\\N"), "MEMO", "\\\\N"},
                      FieldCase{"NumberInMemo", CopyCell::real(2), "MEMO", "2.0"},
                      FieldCase{"BlobAsHex", CopyCell::blob(QByteArray("\x00\xff\t", 3)), "BLOB", "\\\\x00ff09"},
                      FieldCase{"DateText", CopyCell::text("2026-12-01"), "DATE", "2026-12-01"},
                      FieldCase{"DateTimeText", CopyCell::text("2026-12-01T10:15:00.250"), "TIMESTAMP",
                                "2026-12-01T10:15:00.250"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyFieldsOutOfRange, MoneyBeyondNumericIsRefused)
{
    EXPECT_THROW(pgCopyField(CopyCell::real(1e300), QStringLiteral("CURRENCY")), Error);
    EXPECT_THROW(pgCopyField(CopyCell::real(std::numeric_limits<double>::infinity()), QStringLiteral("CURRENCY")),
                 Error);
}

TEST(CopyFromPg, TextBecomesSqliteStorage)
{
    const CopyCell money = cellFromPgText("0.0001", QStringLiteral("CURRENCY"));
    EXPECT_EQ(money.kind, CopyCell::Real);
    EXPECT_EQ(money.r, 0.0001);
    EXPECT_EQ(cellFromPgText("-7", QStringLiteral("SMALLINT")).i, -7);
    const CopyCell blob = cellFromPgText("\\x00ff0a", QStringLiteral("BLOB"));
    EXPECT_EQ(blob.kind, CopyCell::Blob);
    EXPECT_EQ(blob.bytes, QByteArray("\x00\xff\n", 3));
    EXPECT_EQ(cellFromPgText("2026-12-01", QStringLiteral("DATE")).bytes, QByteArray("2026-12-01"));
}

// Date-times go to PostgreSQL as SQLite stores them and come back in the same
// text, milliseconds included.
TEST(CopyDateTimes, KeepSqlitesStoredText)
{
    PgConn c(test::PgCluster::shared().createDatabase());
    c.exec(QStringLiteral("CREATE TABLE t (n int, \"When\" timestamp, d date)"));
    c.exec(QStringLiteral("COPY t FROM STDIN"));
    QByteArray data;
    data += "1\t" + pgCopyField(CopyCell::text("2026-12-01T10:15:00.250"), QStringLiteral("TIMESTAMP")) + "\t"
            + pgCopyField(CopyCell::text("2026-02-28"), QStringLiteral("DATE")) + "\n";
    data += "2\t" + pgCopyField(CopyCell::text("1999-12-31T23:59:59.000"), QStringLiteral("TIMESTAMP")) + "\t\\N\n";
    c.putCopyData(data);
    c.putCopyEnd();
    const auto rows = pgRows(c, QStringLiteral("SELECT %1, %2 FROM t ORDER BY n")
                                    .arg(copyReadExpression(QStringLiteral("When"), QStringLiteral("TIMESTAMP")),
                                         copyReadExpression(QStringLiteral("d"), QStringLiteral("DATE"))));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("2026-12-01T10:15:00.250"), QStringLiteral("2026-02-28")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("1999-12-31T23:59:59.000"), QStringLiteral("<null>")}));
}

// Rows the fixture lacks: a blob with every awkward byte, text with tabs,
// newlines and backslashes, the smallest money, NULLs, a password hash.
const char* kAwkwardRows = R"SQL(
INSERT INTO OB_SIGNS (OrderNum, SignName, SignDate, SignTime, SignPixels, SignBlob)
  VALUES ('500001', 'Tab	and
newline \ back', '2026-12-01', '10:15a', 3, X'000A095C0D0AFF7F80');
UPDATE AR_CORPS SET CorpAcctPassword = '$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$YWJjZGVmZ2hpams',
  CACurrentBudget = 0.0001, CALastBudget = NULL, CABudgetPriceAddPct = 0.1, CAFirstLoginDate = '2026-02-28'
  WHERE CorpAcctLogin = 'HARBORHQ';
INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", CorpCurrentBudget, "Credit Limit")
  VALUES ('U1', 'Grüße ünïcödé ☃ ''quoted''', 123456789.1234, -0.0001);
UPDATE SY_Mastr SET CSRNewsMemo = 'line one' || char(10) || 'line two \N', "Version Date" = '2026-02-28';
INSERT INTO GL_ACHST ("Entry #", Major, Sub, "Trans Type", "Trans Date", Amount)
  VALUES (15000000000.5, '1200', 'U1', 'PA', '2026-12-31', 0.0001);
)SQL";

// Every row of every table as SQLite's quote() of each column, sorted.
QList<QStringList> dump(const QString& path, const QString& table)
{
    const auto cols =
        sqliteRows(path, QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table));
    QStringList quoted;
    for (const QStringList& c : cols)
        quoted << QStringLiteral("quote(\"%1\")").arg(c[0]);
    QStringList order;
    for (int i = 1; i <= int(cols.size()); ++i)
        order << QString::number(i);
    return sqliteRows(path, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                                .arg(quoted.join(QLatin1String(", ")), table, order.join(QLatin1String(", "))));
}

std::int64_t pgTotalRows(PgConn& c)
{
    std::int64_t n = 0;
    for (const SchemaTable& t : schemaTables())
        if (c.exec(QStringLiteral("SELECT to_regclass('public.%1') IS NOT NULL").arg(pgIdent(t.name))).text(0, 0)
            == QLatin1String("t"))
            n += c.exec(QStringLiteral("SELECT count(*) FROM public.%1").arg(pgIdent(t.name))).text(0, 0).toLongLong();
    return n;
}

TEST(CopyRoundTrip, SqliteToPostgresAndBackGivesIdenticalRows)
{
    QTemporaryDir dir;
    const QString original = test::fixtureSqlite(dir.path(), QString::fromUtf8(kAwkwardRows));
    const QString uri = test::postgresCopyOf(original);
    const QString back = dir.filePath(QStringLiteral("back.db"));
    CopyRequest r;
    r.from = uri;
    r.to = back;
    QStringList progress;
    r.progress = [&](const QString& line) { progress << line; };
    const CopyCounts n = copyDatabase(r);
    EXPECT_EQ(n.tables, int(schemaTables().size()));
    EXPECT_TRUE(progress.last().startsWith(QStringLiteral("copy: %1 rows").arg(n.rows)))
        << progress.last().toStdString();

    ASSERT_EQ(dump(original, QStringLiteral("OB_SIGNS")).size(), 4);
    for (const SchemaTable& t : schemaTables())
        EXPECT_EQ(test::lines(dump(back, t.name)), test::lines(dump(original, t.name))) << t.name.toStdString();

    // And on PostgreSQL the values have their proper types.
    PgConn c(uri);
    EXPECT_EQ(
        pgRows(c, QStringLiteral("SELECT \"CACurrentBudget\"::text, \"CAFirstLoginDate\"::text, \"CorpAcctPassword\" "
                                 "FROM \"AR_CORPS\" WHERE \"CorpAcctLogin\" = 'HARBORHQ'")),
        (QList<QStringList>{{QStringLiteral("0.0001"), QStringLiteral("2026-02-28"),
                             QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$YWJjZGVmZ2hpams")}}));
    EXPECT_EQ(
        pgRows(c,
               QStringLiteral(
                   "SELECT encode(\"SignBlob\", 'hex'), \"SignName\" FROM \"OB_SIGNS\" WHERE \"OrderNum\" = '500001'")),
        (QList<QStringList>{{QStringLiteral("000a095c0d0aff7f80"), QStringLiteral("Tab\tand\nnewline \\ back")}}));
    EXPECT_EQ(pgTotalRows(c), n.rows);
}

TEST(CopyRoundTrip, PostgresToPostgres)
{
    QTemporaryDir dir;
    const QString uri = test::postgresCopyOf(test::fixtureSqlite(dir.path(), QString::fromUtf8(kAwkwardRows)));
    const QString second = test::PgCluster::shared().createDatabase();
    CopyRequest r;
    r.from = uri;
    r.to = second;
    copyDatabase(r);
    PgConn a(uri);
    PgConn b(second);
    for (const SchemaTable& t : schemaTables()) {
        const QString q = QStringLiteral("SELECT t::text FROM public.%1 t ORDER BY 1").arg(pgIdent(t.name));
        EXPECT_EQ(test::lines(pgRows(b, q)), test::lines(pgRows(a, q))) << t.name.toStdString();
    }
}

TEST(CopyRefusal, PostgresTargetWithRowsIsLeftAsItWas)
{
    QTemporaryDir dir;
    const QString source = test::fixtureSqlite(dir.path());
    const QString uri = test::PgCluster::shared().createDatabase();
    {
        PgConn c(uri);
        createPostgresSchema(c);
        c.exec(QStringLiteral("INSERT INTO \"AR_OPTS\" (\"A/R Major\") VALUES ('9999')"));
    }
    CopyRequest r;
    r.from = source;
    r.to = uri;
    try {
        copyDatabase(r);
        FAIL() << "copied into a database with rows";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("already holds rows (table AR_OPTS)"))) << e.text().toStdString();
    }
    PgConn c(uri);
    EXPECT_EQ(pgTotalRows(c), 1);
    EXPECT_EQ(pgRows(c, QStringLiteral("SELECT \"A/R Major\" FROM \"AR_OPTS\"")),
              (QList<QStringList>{{QStringLiteral("9999")}}));
}

TEST(CopyRefusal, SqliteTargetWithRowsIsLeftAsItWas)
{
    QTemporaryDir dir;
    const QString source = test::fixtureSqlite(dir.path(), QString::fromUtf8(kAwkwardRows));
    const QString target = test::fixtureSqlite(dir.path());
    const auto before = dump(target, QStringLiteral("AR_CORPS"));
    CopyRequest r;
    r.from = source;
    r.to = target;
    EXPECT_THROW(copyDatabase(r), Error);
    EXPECT_EQ(test::lines(dump(target, QStringLiteral("AR_CORPS"))), test::lines(before));
    EXPECT_EQ(dump(target, QStringLiteral("OB_SIGNS")).size(), 3);
}

TEST(CopyRefusal, SameDatabaseAndMissingSource)
{
    QTemporaryDir dir;
    const QString source = test::fixtureSqlite(dir.path());
    EXPECT_THROW(copyDatabase({source, source, {}, 0}), Error);
    EXPECT_THROW(copyDatabase({dir.filePath(QStringLiteral("none.db")), dir.filePath(QStringLiteral("new.db")), {}, 0}),
                 Error);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.db"))));
}

TEST(CopyFailure, HalfWayIntoPostgresLeavesNoRows)
{
    QTemporaryDir dir;
    // OB_SIGNS comes late: most tables are copied before its bad date fails.
    const QString source = test::fixtureSqlite(
        dir.path(), QStringLiteral("UPDATE OB_SIGNS SET SignDate = 'someday' WHERE OrderNum = '400002';"));
    const QString uri = test::PgCluster::shared().createDatabase();
    CopyRequest r;
    r.from = source;
    r.to = uri;
    try {
        copyDatabase(r);
        FAIL() << "a bad date was copied";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("OB_SIGNS"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QLatin1String("someday"))) << e.text().toStdString();
    }
    PgConn c(uri);
    EXPECT_EQ(pgTotalRows(c), 0);
}

TEST(CopyFailure, HalfWayIntoSqliteLeavesNoRows)
{
    QTemporaryDir dir;
    const QString uri = test::postgresCopyOf(test::fixtureSqlite(dir.path()));
    // A signatures table of the target's own that refuses one of the rows.
    const QString target = dir.filePath(QStringLiteral("target.db"));
    sqlite3* db = nullptr;
    sqlite3_open(target.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE OB_SIGNS (OrderNum, SignName CHECK (SignName <> 'I. Nurse'), SignDate, SignTime, "
                 "SignPixels, SignBlob)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    CopyRequest r;
    r.from = uri;
    r.to = target;
    EXPECT_THROW(copyDatabase(r), Error);
    for (const SchemaTable& t : schemaTables())
        EXPECT_EQ(sqliteRows(target, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t.name)).value(0).value(0),
                  QStringLiteral("0"))
            << t.name.toStdString();
}

}  // namespace
