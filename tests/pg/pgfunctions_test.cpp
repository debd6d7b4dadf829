// The SQLite functions of schema davu_fn against SQLite itself: each row runs
// the same call on both and compares the results as text.
#include "core/errors.h"
#include "pgcluster.h"
#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgschema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace davu;
using namespace davu::server;

namespace {

struct FnCase {
    const char* name;
    const char* sqlite;  // an expression for SQLite
    const char* pg;      // the same on PostgreSQL, as the translator writes it
};

QString sqliteValue(const char* expr)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(
        db, "CREATE TABLE v (x REAL, t TEXT); INSERT INTO v VALUES (1.5, 'b'), (NULL, NULL), (2.25, 'a'), (4, 'c');",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + expr;
    QString out;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        out = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else if (sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out = p ? QString::fromUtf8(p) : QStringLiteral("<null>");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// One database with the schema for all rows, made by the first.
QString functionsDatabase()
{
    static const QString uri = test::PgCluster::shared().databaseFrom("functions", [](const QString& u) {
        PgConn c(u);
        createPostgresSchema(c);
        c.exec(
            QStringLiteral("CREATE TABLE v (x double precision, t text);"
                           "INSERT INTO v VALUES (1.5, 'b'), (NULL, NULL), (2.25, 'a'), (4, 'c')"));
    });
    return uri;
}

class Functions : public ::testing::TestWithParam<FnCase> {};

TEST_P(Functions, GiveSqlitesResults)
{
    PgConn c(functionsDatabase());
    c.exec(QStringLiteral("SET TimeZone = 'UTC'"));
    const PgResult r = c.exec(QStringLiteral("SELECT (%1)::text").arg(QString::fromUtf8(GetParam().pg)));
    const QString pg = r.isNull(0, 0) ? QStringLiteral("<null>") : r.text(0, 0);
    const QString lite = sqliteValue(GetParam().sqlite);
    // Floats are compared as numbers: the two write 12.0 differently.
    bool pgNumber = false;
    bool liteNumber = false;
    const double pgValue = pg.toDouble(&pgNumber);
    const double liteValue = lite.toDouble(&liteNumber);
    if (pgNumber && liteNumber)
        EXPECT_EQ(pgValue, liteValue) << GetParam().pg;
    else
        EXPECT_EQ(pg.toStdString(), lite.toStdString()) << GetParam().pg;
}

INSTANTIATE_TEST_SUITE_P(
    Pg, Functions,
    ::testing::Values(
        FnCase{"IfnullTakesSecond", "ifnull(NULL, 5)", "davu_fn.ifnull(NULL, 5)"},
        FnCase{"IfnullKeepsFirst", "ifnull('a', 'b')", "davu_fn.ifnull('a', 'b')"},
        FnCase{"IifTrue", "iif(2 > 1, 'yes', 'no')", "davu_fn.iif(2 > 1, 'yes', 'no')"},
        FnCase{"IifNumericFalse", "iif(0, 'yes', 'no')", "davu_fn.iif(0, 'yes', 'no')"},
        FnCase{"InstrFound", "instr('hello', 'll')", "davu_fn.instr('hello', 'll')"},
        FnCase{"InstrMissing", "instr('hello', 'z')", "davu_fn.instr('hello', 'z')"},
        FnCase{"TotalSkipsNulls", "(SELECT total(x) FROM v)", "(SELECT davu_fn.total(x) FROM v)"},
        FnCase{"TotalOfNothingIsZero", "(SELECT total(x) FROM v WHERE 0)",
               "(SELECT davu_fn.total(x) FROM v WHERE false)"},
        FnCase{"GroupConcatDefault", "(SELECT group_concat(t) FROM (SELECT t FROM v ORDER BY t))",
               "(SELECT davu_fn.group_concat(t ORDER BY t) FROM v)"},
        FnCase{"GroupConcatSeparator", "(SELECT group_concat(t, ' / ') FROM (SELECT t FROM v ORDER BY t))",
               "(SELECT davu_fn.group_concat(t, ' / ' ORDER BY t) FROM v)"},
        FnCase{"GroupConcatOfNothing", "(SELECT group_concat(t) FROM v WHERE 0)",
               "(SELECT davu_fn.group_concat(t) FROM v WHERE false)"},
        FnCase{"SubstrPlain", "substr('abcdef', 2, 3)", "davu_fn.substr('abcdef', 2, 3)"},
        FnCase{"SubstrToEnd", "substr('abcdef', 3)", "davu_fn.substr('abcdef', 3)"},
        FnCase{"SubstrZeroStart", "substr('abcdef', 0, 3)", "davu_fn.substr('abcdef', 0, 3)"},
        FnCase{"SubstrZeroStartNoLength", "substr('abcdef', 0)", "davu_fn.substr('abcdef', 0)"},
        FnCase{"SubstrNegativeStart", "substr('abcdef', -2)", "davu_fn.substr('abcdef', -2)"},
        FnCase{"SubstrNegativeBeyond", "substr('abcdef', -10, 6)", "davu_fn.substr('abcdef', -10, 6)"},
        FnCase{"SubstrNegativeBeyondNoLength", "substr('abc', -5)", "davu_fn.substr('abc', -5)"},
        FnCase{"SubstrNegativeLength", "substr('abcdef', 4, -2)", "davu_fn.substr('abcdef', 4, -2)"},
        FnCase{"SubstrNegativeLengthPastStart", "substr('abcdef', 2, -5)", "davu_fn.substr('abcdef', 2, -5)"},
        FnCase{"SubstrBeyondEnd", "substr('abc', 5, 2)", "davu_fn.substr('abc', 5, 2)"},
        FnCase{"SubstrUnicode", "substr('Grüße', 3, 2)", "davu_fn.substr('Grüße', 3, 2)"},
        FnCase{"SubstringAlias", "substring('abcdef', -3, 2)", "davu_fn.substring('abcdef', -3, 2)"},
        FnCase{"SubstrNullLength", "substr('abc', 1, NULL)", "davu_fn.substr('abc', 1, NULL)"},
        FnCase{"DateOfText", "date('2024-03-10 13:45:30')", "davu_fn.date('2024-03-10 13:45:30')"},
        FnCase{"DateOfDateColumn", "date('2024-03-10')", "davu_fn.date(date '2024-03-10')"},
        FnCase{"DatePlusMonthRunsOver", "date('2024-01-31', '+1 month')", "davu_fn.date('2024-01-31', '+1 month')"},
        FnCase{"DateMinusDays", "date('2024-03-01', '-1 day')", "davu_fn.date('2024-03-01', '-1 day')"},
        FnCase{"DateStartOfMonth", "date('2024-03-17', 'start of month', '+1 month', '-1 day')",
               "davu_fn.date('2024-03-17', 'start of month', '+1 month', '-1 day')"},
        FnCase{"DateStartOfYear", "date('2024-03-17', 'start of year')", "davu_fn.date('2024-03-17', 'start of year')"},
        FnCase{"DatePlusYearsLeapDay", "date('2024-02-29', '+1 years')", "davu_fn.date('2024-02-29', '+1 years')"},
        FnCase{"DateWeekday", "date('2024-03-13', 'weekday 0')", "davu_fn.date('2024-03-13', 'weekday 0')"},
        FnCase{"DateDay31OfShortMonthRunsOver", "date('2024-02-31', '+0 days')",
               "davu_fn.date('2024-02-31', '+0 days')"},
        FnCase{"DateInvalidText", "date('not a date')", "davu_fn.date('not a date')"},
        FnCase{"DateUnknownModifier", "date('2024-01-01', '+1 fortnight')",
               "davu_fn.date('2024-01-01', '+1 fortnight')"},
        FnCase{"DateOfJulianDay", "date(2460310.5)", "davu_fn.date('2460310.5')"},
        FnCase{"DateOfUnixEpoch", "date(1700000000, 'unixepoch')", "davu_fn.date('1700000000', 'unixepoch')"},
        FnCase{"DateTimeWithT", "datetime('2024-03-10T13:45:30.250')", "davu_fn.datetime('2024-03-10T13:45:30.250')"},
        FnCase{"DateTimeWithOffset", "datetime('2024-03-10 13:45:30+02:00')",
               "davu_fn.datetime('2024-03-10 13:45:30+02:00')"},
        FnCase{"DateTimePlusHours", "datetime('2024-03-10 23:30', '+2 hours')",
               "davu_fn.datetime('2024-03-10 23:30', '+2 hours')"},
        FnCase{"DateTimeOfTimestamp", "datetime('2024-03-10 08:00:00', '+90 minutes')",
               "davu_fn.datetime(timestamp '2024-03-10 08:00:00', '+90 minutes')"},
        FnCase{"TimeOfText", "time('2024-03-10 13:45:30')", "davu_fn.time('2024-03-10 13:45:30')"},
        FnCase{"TimeOnly", "time('13:45')", "davu_fn.time('13:45')"},
        FnCase{"JulianDay", "julianday('2024-01-01')", "davu_fn.julianday('2024-01-01')"},
        FnCase{"JulianDayNoon", "julianday('2000-01-01 12:00:00')", "davu_fn.julianday('2000-01-01 12:00:00')"},
        FnCase{"StrftimeFields", "strftime('%Y-%m-%d %H:%M:%S|%j|%w|%W|%%', '2024-03-10 13:45:30')",
               "davu_fn.strftime('%Y-%m-%d %H:%M:%S|%j|%w|%W|%%', '2024-03-10 13:45:30')"},
        FnCase{"StrftimeSecondsAndFraction", "strftime('%s %f', '2024-03-10 13:45:30.125')",
               "davu_fn.strftime('%s %f', '2024-03-10 13:45:30.125')"},
        FnCase{"StrftimeWeekOfNewYear", "strftime('%W', '2023-01-01')", "davu_fn.strftime('%W', '2023-01-01')"},
        FnCase{"StrftimeOfDate", "strftime('%m/%d/%Y', '2024-07-04')",
               "davu_fn.strftime('%m/%d/%Y', date '2024-07-04')"},
        FnCase{"PrintfDecimals", "printf('%.2f', 3.14159)", "davu_fn.printf('%.2f', 3.14159::text)"},
        FnCase{"PrintfRoundsHalfUp", "printf('%.2f', 2.675)", "davu_fn.printf('%.2f', '2.675')"},
        FnCase{"PrintfNegativeDecimals", "printf('%.1f|%8.3f|%-8.1f|', -0.25, -3.5, 2)",
               "davu_fn.printf('%.1f|%8.3f|%-8.1f|', '-0.25', '-3.5', '2')"},
        FnCase{"PrintfIntegers", "printf('%d|%5d|%-5d|%05d|%+d', 42, 42, 42, -42, 7)",
               "davu_fn.printf('%d|%5d|%-5d|%05d|%+d', '42', '42', '42', '-42', '7')"},
        FnCase{"PrintfIntegerOfFloat", "printf('%d', 12.9)", "davu_fn.printf('%d', '12.9')"},
        FnCase{"PrintfThousands", "printf('%,d', 1234567)", "davu_fn.printf('%,d', '1234567')"},
        FnCase{"PrintfStrings", "printf('%s and %s, %.3s, %5s|%-5s|', 'a', NULL, 'abcdef', 'x', 'y')",
               "davu_fn.printf('%s and %s, %.3s, %5s|%-5s|', 'a', NULL, 'abcdef', 'x', 'y')"},
        FnCase{"PrintfPercentAndQuote", "printf('100%% %q %Q %Q', 'it''s', 'x', NULL)",
               "davu_fn.printf('100%% %q %Q %Q', 'it''s', 'x', NULL)"},
        FnCase{"PrintfHex", "printf('%x %X %o', 255, 255, 8)", "davu_fn.printf('%x %X %o', '255', '255', '8')"},
        FnCase{"FormatAlias", "format('%d items', 3)", "davu_fn.format('%d items', '3')"},
        FnCase{"TypeofNull", "typeof(NULL)", "davu_fn.typeof(NULL)"},
        FnCase{"TypeofInteger", "typeof(12)", "davu_fn.typeof(12)"},
        FnCase{"TypeofReal", "typeof(1.5)", "davu_fn.typeof(1.5)"},
        FnCase{"TypeofText", "typeof('x')", "davu_fn.typeof('x')"},
        FnCase{"TypeofMoney", "typeof(CAST(12.5 AS REAL))", "davu_fn.typeof(12.5::numeric(19,4))"},
        FnCase{"TypeofSmallint", "typeof(3)", "davu_fn.typeof(3::smallint)"},
        FnCase{"HexOfSmallint", "hex(3)", "davu_fn.hex(3::smallint)"},
        FnCase{"QuoteMoney", "quote(CAST(12.5 AS REAL))", "davu_fn.quote(12.5::numeric(19,4))"},
        FnCase{"TypeofBlob", "typeof(x'00')", "davu_fn.typeof('\\x00'::bytea)"},
        FnCase{"CharOfCodes", "char(72, 105, 233, 8364)", "davu_fn.char(72, 105, 233, 8364)"},
        FnCase{"UnicodeOfFirst", "unicode('éa')", "davu_fn.unicode('éa')"},
        FnCase{"UnicodeOfEmpty", "unicode('')", "davu_fn.unicode('')"},
        FnCase{"HexOfText", "hex('Aé')", "davu_fn.hex('Aé')"},
        FnCase{"HexOfBlob", "hex(x'00ff10')", "davu_fn.hex('\\x00ff10'::bytea)"},
        FnCase{"HexOfInteger", "hex(12)", "davu_fn.hex(12)"},
        FnCase{"HexOfNull", "hex(NULL)", "davu_fn.hex(NULL::text)"},
        FnCase{"QuoteText", "quote('it''s')", "davu_fn.quote('it''s')"},
        FnCase{"QuoteNull", "quote(NULL)", "davu_fn.quote(NULL::text)"},
        FnCase{"QuoteInteger", "quote(-7)", "davu_fn.quote(-7)"},
        FnCase{"QuoteReal", "quote(12.0)", "davu_fn.quote(12.0::float8)"},
        FnCase{"QuoteRealFraction", "quote(0.1)", "davu_fn.quote(0.1::float8)"},
        FnCase{"QuoteBlob", "quote(x'0aff')", "davu_fn.quote('\\x0aff'::bytea)"},
        FnCase{"GlobStar", "glob('a*c', 'abbbc')", "davu_fn.glob('a*c', 'abbbc')::int"},
        FnCase{"GlobIsCaseSensitive", "glob('A*', 'abc')", "davu_fn.glob('A*', 'abc')::int"},
        FnCase{"GlobClassAndAny", "glob('[a-c]?[^x]', 'b1y')", "davu_fn.glob('[a-c]?[^x]', 'b1y')::int"},
        FnCase{"GlobNegatedClassMisses", "glob('[^x]*', 'xyz')", "davu_fn.glob('[^x]*', 'xyz')::int"},
        FnCase{"GlobRegexCharactersAreLiteral", "glob('a.b+(c)', 'a.b+(c)')",
               "davu_fn.glob('a.b+(c)', 'a.b+(c)')::int"},
        FnCase{"GlobDotIsNotAny", "glob('a.c', 'abc')", "davu_fn.glob('a.c', 'abc')::int"},
        FnCase{"LikeIgnoresAsciiCase", "like('ab%', 'ABC')", "davu_fn.like('ab%', 'ABC')::int"},
        FnCase{"LikeBackslashIsLiteral", "like('a\\%', 'a\\bc')", "davu_fn.like('a\\%', 'a\\bc')::int"},
        FnCase{"RoundFloat", "round(2.345678, 2)", "davu_fn.round(2.345678::float8, 2)"},
        FnCase{"RoundHalfAwayFromZero", "round(2.5)", "davu_fn.round(2.5::float8)"},
        FnCase{"RoundNegativeHalf", "round(-2.5)", "davu_fn.round(-2.5::float8)"},
        FnCase{"RoundMoney", "round(12.345, 2)", "davu_fn.round(12.345::numeric(19,4), 2)"},
        FnCase{"ScalarMax", "max(1, 5, 3)", "davu_fn.max(1, 5, 3)"},
        FnCase{"ScalarMaxWithNull", "max(1, NULL, 3)", "davu_fn.max(1, NULL, 3)"},
        FnCase{"ScalarMinText", "min('b', 'a', 'c')", "davu_fn.min('b', 'a', 'c')"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
