// The client's SQL texts on both databases: each SELECT runs as written on an
// SQLite file with the demo data and, translated, on a PostgreSQL copy of that
// file; both give the same result column names and the same rows. Each UPDATE
// changes the same rows on both. Parameters are bound to values the demo data
// holds, so that the texts find rows.
#include "core/errors.h"
#include "pgcluster.h"
#include "pgfixture.h"
#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgtranslate.h"
#include "server/db/demodata.h"
#include "server/db/schema.h"
#include "server/db/tests/clientsql.h"
#include "sharedfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace davu;
using namespace davu::server;

namespace {

// One statement's outcome on either database: the column names in order, each row's cells already
// turned into comparable text, and the error text, which stays empty when the statement ran to its
// end.
struct Result {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    std::string error;
};

// Writes bytes as a SQLite blob literal, two lowercase digits per byte with the high nibble first:
// the bytes 0x0a 0xff give x'0aff', and no bytes give x''. Both runners use it, so a SQLite blob
// and a PostgreSQL bytea compare as equal strings.
std::string hex(const void* data, std::size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<const unsigned char*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return "x'" + out + "'";
}

// Cells compared as values: numbers by value (money is REAL on SQLite and
// numeric(19,4) on PostgreSQL), date-times with a blank between date and time.
std::string normal(std::string cell)
{
    // Only text at least 19 long with '-' at index 4 and 'T' at index 10 counts as an ISO
    // date-time. Its 'T' becomes a blank, so 2026-12-01T10:00:00 matches 2026-12-01 10:00:00. A
    // bare date is too short to be touched.
    if (cell.size() >= 19 && cell[4] == '-' && cell[10] == 'T')
        cell[10] = ' ';
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    // strtod skips leading blanks, so a cell starting with a blank is refused here, and *end must
    // be the terminator, so only text that is all number is rewritten. '12.5' and '12.5000' both
    // become 12.500000, while '12 apples' stays text. Values that differ only past the sixth
    // decimal compare equal.
    if (!cell.empty() && end && *end == '\0' && !std::isspace(static_cast<unsigned char>(cell[0]))) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", v);
        return buf;
    }
    return cell;
}

using Params = std::map<std::string, std::string>;

// Prepares sql on SQLite, binds every parameter the text uses, and reads all rows. A prepare error
// returns at once with no names. A name in params that the text lacks gets index 0 and is skipped.
// A parameter the map lacks stays unbound, and SQLite reads it as NULL.
Result sqliteRun(sqlite3* db, const char* sql, const Params& params)
{
    Result r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        r.error = sqlite3_errmsg(db);
        return r;
    }
    for (const auto& [name, value] : params) {
        // SQLite looks the parameter up with its prefix as written, so the map's bare name gets
        // ':' in front.
        const int index = sqlite3_bind_parameter_index(st, (":" + name).c_str());
        if (index > 0)
            sqlite3_bind_text(st, index, value.c_str(), -1, SQLITE_TRANSIENT);
    }
    // Names are read before any step, so a query that finds no rows still reports its columns.
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        r.names.emplace_back(sqlite3_column_name(st, i));
    // rc keeps the last step's code. SQLITE_DONE means every row was read. Any other code ends the
    // loop as an error and keeps the rows read so far.
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // Cells are told apart by their storage type at run time. NULL becomes the marker
            // <null> on both sides, blobs go through hex, and integers, reals and text are read as
            // text and passed through normal.
            const int type = sqlite3_column_type(st, i);
            if (type == SQLITE_NULL)
                row.emplace_back("<null>");
            else if (type == SQLITE_BLOB)
                row.push_back(hex(sqlite3_column_blob(st, i), std::size_t(sqlite3_column_bytes(st, i))));
            else
                row.push_back(normal(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        }
        r.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        r.error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return r;
}

// Runs a translated statement on PostgreSQL and fills a Result the same way sqliteRun does. The
// values are positional, one per entry of t.params in that order. A name missing from params is
// sent as SQL NULL, as an unbound SQLite parameter reads.
Result pgRun(PgConn& c, const PgTranslation& t, const Params& params)
{
    Result r;
    std::vector<PgParam> values;
    for (const std::string& name : t.params) {
        const auto it = params.find(name);
        values.push_back(it == params.end() ? PgParam::null() : PgParam::text(QByteArray::fromStdString(it->second)));
    }
    // An Error from exec or from reading the result lands in r.error. The caller can then report
    // the translated text beside the message, and later tests still run.
    try {
        const PgResult res = c.exec(QString::fromStdString(t.sql), values);
        for (int j = 0; j < res.nfields(); ++j)
            r.names.push_back(res.fname(j).toStdString());
        for (int i = 0; i < res.ntuples(); ++i) {
            std::vector<std::string> row;
            for (int j = 0; j < res.nfields(); ++j) {
                if (res.isNull(i, j)) {
                    row.emplace_back("<null>");
                } else if (res.ftype(j) == 17) {  // bytea
                    const QByteArray b = res.bytea(i, j);
                    row.push_back(hex(b.constData(), std::size_t(b.size())));
                } else {
                    // Other cells are read as UTF-8 text and normalized like the SQLite side, so
                    // numeric(19,4) 12.5000 and REAL 12.5 both become 12.500000.
                    row.push_back(normal(res.utf8(i, j).toStdString()));
                }
            }
            r.rows.push_back(std::move(row));
        }
    } catch (const Error& e) {
        r.error = e.text().toStdString();
    }
    return r;
}

// Text of the first column of the first row. It is an empty string when the query fails to
// prepare, finds no row, or gives NULL there. The tests use it to pick key and parameter values
// that exist in the demo data.
std::string firstValue(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::string v;
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
}

// Builds the demo database in folder: schema first, then the demo data anchored at the same date
// that the fixture's description passed to sharedFixture names. Only the close result decides
// whether the build counts as done.
bool makeDemo(const QString& folder)
{
    sqlite3* db = nullptr;
    sqlite3_open((folder + QStringLiteral("/demo.db")).toUtf8().constData(), &db);
    createSchema(db);
    DemoOptions options;
    options.anchor = QDate(2026, 12, 1);
    loadDemoData(db, options);
    return sqlite3_close(db) == SQLITE_OK;
}

// One SQLite file with the demo data and its PostgreSQL copy, for all tests.
class Databases {
public:
    // A function-local static, built by the first test that asks and shared by every later test in
    // the process. If the constructor throws, the static stays unbuilt and the next call tries
    // again, so each test that needs it fails with the error.
    static Databases& shared()
    {
        static Databases d;
        return d;
    }
    sqlite3* sqlite() const { return db_; }
    PgConn& pg() { return *pg_; }
    const PgCatalog& catalog() const { return catalog_; }
    // Texts bound by name on both databases, keyed by the parameter name without its ':'.
    const Params& params() const { return params_; }

private:
    Databases()
    {
        // The demo is made once per build tree: each process works on a copy of the
        // same file, and so on a copy of the same PostgreSQL template.
        const QString demo = test::sharedFixture(QCoreApplication::applicationFilePath(), QStringLiteral("pg-demo"),
                                                 "demo anchored at 2026-12-01", makeDemo);
        // dir_ is declared first among the members, so the temporary directory exists before this
        // body copies the demo into it, and it is removed with the object.
        const QString path = dir_.filePath(QStringLiteral("demo.db"));
        // An empty path means the shared fixture could not be made. That case or a failed copy
        // throws, which fails the test that first asked for the databases.
        if (demo.isEmpty() || !QFile::copy(demo + QStringLiteral("/demo.db"), path))
            throw Error(QStringLiteral("no demo database"));
        path_ = path.toStdString();
        sqlite3_open(path_.c_str(), &db_);
        // The PostgreSQL copy is made from this process's SQLite copy, so both hold the same data
        // from here on.
        pg_ = std::make_unique<PgConn>(test::postgresCopyOf(path));
        auto column = [&](const std::string& sql) {
            std::vector<std::string> out;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
            return out;
        };
        // The catalog given to translateForPostgres lists every table name in name order, then
        // every table's column names one table after another. A name shared by two tables appears
        // twice.
        for (std::string& t : column("SELECT 0, name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            catalog_.tables.push_back(std::move(t));
        for (const std::string& t : catalog_.tables)
            for (std::string& c : column("PRAGMA table_info(\"" + t + "\")"))
                catalog_.columns.push_back(std::move(c));
        // The customer of the lowest invoice number surely has invoice history. It fills both
        // CustAcct and ARSub, so texts using either name find rows.
        const std::string cust = firstValue(db_, R"(SELECT "Cust Acct" FROM OB_INHST ORDER BY "Invoice #" LIMIT 1)");
        // Every value is text and is bound as text on both databases. HistDate is a fixed date
        // string, not one read from the data. Every other value is read from the demo data.
        params_ = {
            {"CorpAcct", firstValue(db_, "SELECT CorpAcctLogin FROM AR_CORPS ORDER BY 1 LIMIT 1")},
            {"UserName", firstValue(db_, R"(SELECT "User Name" FROM SY_USERS ORDER BY 1 LIMIT 1)")},
            {"CustAcct", cust},
            {"ARSub", cust},
            {"ARMajor", firstValue(db_, R"(SELECT "A/R Major" FROM AR_OPTS LIMIT 1)")},
            {"HistDate", "2025-06-01"},
            {"OrderNum", firstValue(db_, R"(SELECT "Order #" FROM OB_ORCTL ORDER BY 1 LIMIT 1)")},
            {"OrderNumber", firstValue(db_, "SELECT OrderNum FROM OB_SIGNS ORDER BY 1 LIMIT 1")},
            {"InvcNum", firstValue(db_, R"(SELECT "Invoice #" FROM OB_INHST ORDER BY 1 LIMIT 1)")},
            {"Prod", firstValue(db_, R"(SELECT "Prod Code" FROM IC_ITEMS WHERE "Size Code" IS NOT NULL LIMIT 1)")},
            {"Size", firstValue(db_, R"(SELECT "Size Code" FROM IC_ITEMS WHERE "Size Code" IS NOT NULL LIMIT 1)")},
        };
    }
    // Only SQLite needs closing by hand. pg_ and dir_ go away with the members.
    ~Databases() { sqlite3_close(db_); }

    QTemporaryDir dir_;
    // The copy's path, kept as std::string for sqlite3_open.
    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<PgConn> pg_;
    PgCatalog catalog_;
    Params params_;
};

// Uppercases a copy and looks for ORDER BY anywhere in it, including inside a subquery or a string
// literal. Texts without it have their rows sorted before comparison.
bool ordered(const char* sql)
{
    std::string s(sql);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s.find("ORDER BY") != std::string::npos;
}

// Translates sql against the catalog, runs the original on SQLite and the translation on
// PostgreSQL with the same params, then checks the column names and the rows.
void expectSameResult(const char* sql)
{
    Databases& d = Databases::shared();
    const PgTranslation t = translateForPostgres(sql, d.catalog());
    // A translation error stops the case before either database runs. The SQLite text is printed,
    // since there is no PostgreSQL text to show.
    ASSERT_EQ(t.error, "") << sql;
    Result lite = sqliteRun(d.sqlite(), sql, d.params());
    Result pg = pgRun(d.pg(), t, d.params());
    ASSERT_EQ(lite.error, "") << sql;
    ASSERT_EQ(pg.error, "") << t.sql;
    EXPECT_EQ(pg.names, lite.names) << t.sql;
    // Without ORDER BY neither database promises a row order, so both sides are sorted as string
    // vectors and compared as sets of rows.
    if (!ordered(sql)) {
        std::sort(lite.rows.begin(), lite.rows.end());
        std::sort(pg.rows.begin(), pg.rows.end());
    }
    // A count mismatch is reported on its own. The loop then compares rows only up to the shorter
    // side and stops at the first difference, printing both rows cell by cell.
    EXPECT_EQ(pg.rows.size(), lite.rows.size()) << t.sql;
    for (std::size_t i = 0; i < pg.rows.size() && i < lite.rows.size(); ++i) {
        if (pg.rows[i] == lite.rows[i])
            continue;
        std::string a, b;
        for (const std::string& cell : lite.rows[i])
            a += cell + " | ";
        for (const std::string& cell : pg.rows[i])
            b += cell + " | ";
        ADD_FAILURE() << t.sql << "\nrow " << i << " on SQLite:     " << a << "\nrow " << i << " on PostgreSQL: " << b;
        break;
    }
}

// Turns a description into a gtest test name, which must be alphanumeric. Each run of other
// characters is dropped and the next letter uppercased: 'limit offset, count' becomes
// LimitOffsetCount. Letters after the first of a word keep their case.
std::string caseName(const char* text)
{
    std::string name;
    bool upper = true;
    for (const char* c = text; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// Every client text except those starting with UPDATE, matched case-sensitively at position 0. The
// UPDATE texts are run by ClientUpdateOnBoth, found through their descriptions.
std::vector<test::ClientSql> clientSelects()
{
    std::vector<test::ClientSql> out;
    for (const test::ClientSql& c : test::kClientSql)
        if (std::string(c.sql).rfind("UPDATE", 0) != 0)
            out.push_back(c);
    return out;
}

class ClientSelectOnBoth : public ::testing::TestWithParam<test::ClientSql> {};

TEST_P(ClientSelectOnBoth, GivesTheSameRows) { expectSameResult(GetParam().sql); }

// gtest refuses two tests with the same name, so two descriptions must not collapse to the same
// caseName.
INSTANTIATE_TEST_SUITE_P(Pg, ClientSelectOnBoth, ::testing::ValuesIn(clientSelects()),
                         [](const auto& info) { return caseName(info.param.name); });

// Texts whose translation rewrites more than names: SQLite's result names of
// expressions, case-insensitive LIKE, IS with a parameter, LIMIT offset, count,
// SQLite's functions.
const test::ClientSql kRewritten[] = {
    {"names in another case and expressions without alias",
     R"(SELECT c."cust acct", C.CITY, c.corpcurrentbudget, -c.CorpLastBudget FROM ar_custs c ORDER BY 1)"},
    {"expression names", R"(SELECT count(*), max(CorpCurrentBudget), 1+1, 'a' || CorpAcctCode FROM AR_CUSTS
GROUP BY CorpAcctCode ORDER BY 4)"},
    {"like ignores ASCII case", R"(SELECT "Cust Acct" FROM AR_CUSTS WHERE "Customer Name" LIKE '%a%' ORDER BY 1)"},
    {"like with a backslash", R"(SELECT count(*) AS n FROM AR_CUSTS WHERE 'a\b' LIKE 'a\b')"},
    {"is with a parameter", R"(SELECT "Invoice #" FROM OB_INHST WHERE "Cust Acct" IS :CustAcct ORDER BY 1 LIMIT 20)"},
    {"is not with a null parameter", R"(SELECT count(*) AS n FROM AR_CUSTS WHERE CorpDeptCode IS NOT :Nothing)"},
    {"limit offset, count", R"(SELECT "Cust Acct" FROM AR_CUSTS ORDER BY 1 LIMIT 3, 5)"},
    {"sqlite functions",
     R"(SELECT ifnull(CorpDeptCode, '-') AS d, substr("Customer Name", 2, 3) AS s, instr("Customer Name", 'a') AS i,
iif(CorpCurrentBudget > 1000, 'big', 'small') AS b, round(CorpCurrentBudget / 3.0, 2) AS r,
max(CorpCurrentBudget, CorpLastBudget) AS hi, upper(City) AS u, length("Cust Acct") AS l
FROM AR_CUSTS ORDER BY "Cust Acct")"},
    {"aggregates", R"(SELECT CorpAcctCode, count(*) AS n, sum(CorpCurrentBudget) AS s, total(CorpLastBudget) AS t,
min("Cust Acct") AS lo FROM AR_CUSTS GROUP BY CorpAcctCode ORDER BY CorpAcctCode)"},
    {"a common table expression and a subquery",
     R"(WITH big(acct) AS (SELECT "Cust Acct" FROM AR_CUSTS WHERE CorpCurrentBudget > 0)
SELECT s.acct, (SELECT count(*) FROM OB_INHST H WHERE H."Cust Acct" = s.acct) AS invoices
FROM (SELECT acct FROM big) s ORDER BY 1)"},
    {"dates compared with a parameter",
     R"(SELECT count(*) AS n FROM OB_INHST WHERE "Invoice Date" >= :HistDate AND "Invoice Date" < '2026-01-01')"},
    {"a double-quoted string", R"(SELECT "Cust Acct" FROM AR_CUSTS WHERE CorpDeptCode <> "nosuch" ORDER BY 1)"},
    {"a double-quoted alias",
     R"(SELECT City AS "Town", count(*) "N" FROM AR_CUSTS GROUP BY "town" ORDER BY "n" DESC, "TOWN")"},
    {"casts and literals", R"(SELECT CAST("Cust Acct" AS TEXT) AS a, CAST(CorpCurrentBudget AS INTEGER) AS b, 0x10 AS h,
X'00ff' AS x, 'it''s' AS s FROM AR_CUSTS ORDER BY 1 LIMIT 5)"},
    {"in, between, not like, coalesce",
     R"(SELECT "Cust Acct", coalesce(CorpDeptCode, 'none') AS d FROM AR_CUSTS
WHERE CorpCurrentBudget BETWEEN 1000 AND 50000 AND State IN ('OR', 'WA', 'CA') AND City NOT LIKE 's%' ORDER BY 1)"},
    {"a union and a left join",
     R"(SELECT C."Cust Acct" AS acct FROM AR_CUSTS C LEFT JOIN AR_CBILL B ON B."Cust Acct" = C."Cust Acct"
WHERE B."Cust Acct" IS NULL UNION SELECT "Cust Acct" FROM OB_ORCTL ORDER BY 1)"},
    {"dates", R"(SELECT strftime('%Y-%m', "Invoice Date") AS month, count(*) AS n FROM OB_INHST
WHERE "Invoice Date" >= date('2026-12-01', '-6 months') GROUP BY 1 ORDER BY 1)"},
    {"group_concat (in no given order) and typeof",
     R"(SELECT CorpAcctCode, length(group_concat(DISTINCT State)) AS states, typeof(CorpAcctCode) AS t
FROM AR_CUSTS GROUP BY CorpAcctCode ORDER BY 1)"},
    {"substr from the end", R"(SELECT substr("Customer Name", -4) AS tail, substr("Customer Name", 0, 3) AS head
FROM AR_CUSTS ORDER BY "Cust Acct" LIMIT 10)"},
};

class RewrittenOnBoth : public ::testing::TestWithParam<test::ClientSql> {};

TEST_P(RewrittenOnBoth, GivesTheSameRows) { expectSameResult(GetParam().sql); }

// Same naming rule as the client SELECTs. These descriptions share the suite prefix Pg, but they
// live in a different suite.
INSTANTIATE_TEST_SUITE_P(Pg, RewrittenOnBoth, ::testing::ValuesIn(kRewritten),
                         [](const auto& info) { return caseName(info.param.name); });

// Each UPDATE the clients send, in a transaction rolled back afterwards: the
// same number of rows changed, and the same table afterwards.
struct ClientUpdate {
    const char* name;
    // The table read whole, inside the transaction, after the UPDATE on each database.
    const char* table;
    // Key query whose first value is bound as k1 for the UPDATE.
    const char* keySql;  // the key :k1 of a row the UPDATE changes
    // Values for the UPDATE's other parameters, all as text, so numbers such as 12345.6789 reach
    // both databases as strings.
    Params params;
};

// gtest calls this to print a parameter in failure messages. Without it, gtest would print the
// struct's raw bytes.
void PrintTo(const ClientUpdate& u, std::ostream* os) { *os << u.name; }

// Finds a client text by its exact description, or nullptr when no entry has it. The test asserts
// against the nullptr case.
const char* updateText(const char* name)
{
    for (const test::ClientSql& c : test::kClientSql)
        if (std::string(c.name) == name)
            return c.sql;
    return nullptr;
}

class ClientUpdateOnBoth : public ::testing::TestWithParam<ClientUpdate> {};

TEST_P(ClientUpdateOnBoth, ChangesTheSameRows)
{
    Databases& d = Databases::shared();
    const char* sql = updateText(GetParam().name);
    ASSERT_NE(sql, nullptr);
    const PgTranslation t = translateForPostgres(sql, d.catalog());
    ASSERT_EQ(t.error, "") << sql;
    ASSERT_TRUE(t.isUpdate);
    Params params = GetParam().params;
    // emplace does not replace a k1 already present in the case's params.
    params.emplace("k1", firstValue(d.sqlite(), GetParam().keySql));
    const std::string all = std::string("SELECT * FROM ") + GetParam().table;
    // The whole-table read is translated too, so the table name is written the way the PostgreSQL
    // copy expects.
    const PgTranslation readAll = translateForPostgres(all, d.catalog());

    // SQLite goes first, between BEGIN and ROLLBACK. sqlite3_changes is read right after the
    // UPDATE, and the whole table is read before ROLLBACK so it shows the changed rows. The shared
    // file is left as it was for later tests.
    sqlite3_exec(d.sqlite(), "BEGIN", nullptr, nullptr, nullptr);
    const Result liteWrite = sqliteRun(d.sqlite(), sql, params);
    const int liteChanged = sqlite3_changes(d.sqlite());
    Result liteAfter = sqliteRun(d.sqlite(), all.c_str(), {});
    sqlite3_exec(d.sqlite(), "ROLLBACK", nullptr, nullptr, nullptr);

    // PostgreSQL follows the same steps. An exec error is caught, not asserted, so ROLLBACK still
    // runs. After an error the transaction is aborted and the read in pgRun fails on its own.
    d.pg().exec(QStringLiteral("BEGIN"));
    std::vector<PgParam> values;
    for (const std::string& name : t.params) {
        const auto it = params.find(name);
        values.push_back(it == params.end() ? PgParam::null() : PgParam::text(QByteArray::fromStdString(it->second)));
    }
    qint64 pgChanged = -1;
    std::string pgError;
    try {
        pgChanged = d.pg().exec(QString::fromStdString(t.sql), values).affectedRows();
    } catch (const Error& e) {
        pgError = e.text().toStdString();
    }
    Result pgAfter = pgRun(d.pg(), readAll, {});
    d.pg().exec(QStringLiteral("ROLLBACK"));

    // Assertions come only after both rollbacks. An ASSERT returns from the test and would
    // otherwise leave a transaction open on the shared connection.
    ASSERT_EQ(liteWrite.error, "") << sql;
    ASSERT_EQ(pgError, "") << t.sql;
    // If no row changed, equal counts and equal tables would prove nothing. So zero is flagged:
    // the key and params must pick a row that the UPDATE's WHERE matches.
    EXPECT_GT(liteChanged, 0) << "the parameters find no row: " << sql;
    EXPECT_EQ(pgChanged, liteChanged) << t.sql;
    // SELECT * has no ORDER BY, so both tables are sorted before the comparison.
    std::sort(liteAfter.rows.begin(), liteAfter.rows.end());
    std::sort(pgAfter.rows.begin(), pgAfter.rows.end());
    EXPECT_TRUE(pgAfter.rows == liteAfter.rows) << t.sql;
}

// Each name must match a description in kClientSql exactly. Each key query takes the first key in
// order, or any row of AR_OPTS, so the UPDATE has a row to change.
std::vector<ClientUpdate> clientUpdates()
{
    return {
        {"order status write",
         "OB_ORCTL",
         R"(SELECT "Order #" FROM OB_ORCTL ORDER BY 1 LIMIT 1)",
         {{"p1", "R"}, {"p2", "Released"}}},
        {"account dialog write",
         "AR_CORPS",
         "SELECT CorpAcctLogin FROM AR_CORPS ORDER BY 1 LIMIT 1",
         {{"p1", "12345.6789"}, {"p2", "4"}, {"p3", "not-a-hash"}}},
        {"location dialog write",
         "AR_CUSTS",
         R"(SELECT "Cust Acct" FROM AR_CUSTS ORDER BY 1 LIMIT 1)",
         {{"p1", "1000.5"}, {"p2", "900"}, {"p3", "50.25"}}},
        {"statement comments write",
         "AR_OPTS",
         R"(SELECT "Statement Comments 1" FROM AR_OPTS LIMIT 1)",
         {{"p1", "It's a new line"}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Pg, ClientUpdateOnBoth, ::testing::ValuesIn(clientUpdates()),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
