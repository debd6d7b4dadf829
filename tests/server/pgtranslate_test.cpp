// The client's SQLite texts made into PostgreSQL texts: names of the schema as
// their exact quoted names whatever case the client writes, result column
// names as SQLite gives them, parameters numbered, SQLite-only functions and
// operators translated, and everything that is not one SELECT or UPDATE of the
// schema's tables refused naming what it refused. The catalogue is read from the
// real schema laid on an SQLite database in memory.
#include "server/backend/postgres/pgtranslate.h"

#include "server/backend/postgres/pgcatalog.h"
#include "server/backend/postgres/pgscan.h"
#include "server/db/schema.h"
#include "server/db/tests/clientsql.h"
#include "server/sql/sqltokens.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using davu::server::PgCatalog;
using davu::server::PgTranslateOptions;
using davu::server::PgTranslation;
using davu::server::translateForPostgres;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

const Db& schemaDb()
{
    static const Db db = [] {
        sqlite3* raw = nullptr;
        sqlite3_open(":memory:", &raw);
        Db fresh(raw);
        davu::server::createSchema(fresh.get());
        return fresh;
    }();
    return db;
}

std::vector<std::string> column(sqlite3* db, const std::string& sql, int index)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, index)));
    sqlite3_finalize(st);
    return out;
}

const PgCatalog& catalog()
{
    static const PgCatalog c = [] {
        PgCatalog cat;
        sqlite3* db = schemaDb().get();
        cat.tables = column(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", 0);
        for (const std::string& table : cat.tables)
            for (std::string& name : column(db, "PRAGMA table_info(\"" + table + "\")", 1))
                cat.columns.push_back(std::move(name));
        return cat;
    }();
    return c;
}

std::string caseName(const char* text) { return davu::test::testName(text); }

TEST(PgTranslateCatalogue, IsTheSchemas)
{
    EXPECT_EQ(catalog().tables.size(), 19u);
    EXPECT_GT(catalog().columns.size(), 250u);
    // The server's own catalogue names the same tables and columns, spelt the same
    // (a column name shared by several tables once).
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    EXPECT_EQ(sorted(davu::server::pgCatalog().tables), sorted(catalog().tables));
    EXPECT_EQ(sorted(davu::server::pgCatalog().columns), sorted(catalog().columns));
}

// ---------------------------------------------------------------------------
// Translations: input, options, expected text and parameters.

struct Translated {
    const char* name;
    const char* sql;
    const char* expected;
    std::vector<std::string> params = {};
    std::vector<std::string> drop = {};
};

void PrintTo(const Translated& t, std::ostream* os) { *os << t.name; }

const Translated kTranslated[] = {
    {"unquoted mixed-case names become exact quoted names",
     "SELECT T.Description, Ctl.Status FROM OB_ORDET T JOIN OB_ORCTL Ctl ON T.\"Order #\" = Ctl.\"Order #\"",
     R"~(SELECT "T"."Description", "Ctl"."Status" FROM "OB_ORDET" "T" JOIN "OB_ORCTL" "Ctl" ON "T"."Order #" = "Ctl"."Order #")~"},
    {"names that differ only in case from the schema's",
     R"~(SELECT cust."CUST ACCT", CUST.citY FROM ar_custs Cust WHERE CUST."cust acct" = :CustAcct)~",
     R"~(SELECT "Cust"."Cust Acct", "Cust"."City" FROM "AR_CUSTS" "Cust" WHERE "Cust"."Cust Acct" = $1)~",
     {"CustAcct"}},
    {"a quoted name in another case than the schema's",
     R"~(select t."ship state", t.CUSTOMER from ob_inhst t where T."order #" = 'x')~",
     R"~(select "t"."Ship State", "t"."Customer" from "OB_INHST" "t" where "t"."Order #" = 'x')~"},
    {"a blank before the dot", R"~(SELECT T ."P.O. Number" FROM OB_INHST T)~",
     R"~(SELECT "T"."P.O. Number" FROM "OB_INHST" "T")~"},
    {"bracketed and backticked names", "SELECT [Cust Acct], `City` FROM AR_CUSTS",
     R"~(SELECT "Cust Acct", "City" FROM "AR_CUSTS")~"},
    {"a keyword after a dot is a column", R"~(SELECT T.Group, T."GROUP" FROM OB_INHST T)~",
     R"~(SELECT "T"."Group", "T"."Group" FROM "OB_INHST" "T")~"},
    {"a table name as qualifier",
     R"~(SELECT * From AR_INCTL WHERE ar_inctl."Cust Acct" = :CustAcct)~",
     R"~(SELECT * From "AR_INCTL" WHERE "AR_INCTL"."Cust Acct" = $1)~",
     {"CustAcct"}},
    {"a name inside another name or a string is left alone",
     R"~(SELECT "Ship City", City FROM OB_INHST WHERE City = 'City' AND "Ship City" <> 'Ship City')~",
     R"~(SELECT "Ship City", "City" FROM "OB_INHST" WHERE "City" = 'City' AND "Ship City" <> 'Ship City')~"},
    {"an expression is named by its text as written", "SELECT count(*), T.City  || 'x', 1+1 FROM AR_CUSTS T",
     R"~(SELECT count(*) AS "count(*)", "T"."City" || 'x' AS "T.City  || 'x'", 1 + 1 AS "1+1" FROM "AR_CUSTS" "T")~"},
    {"aliases with and without AS, referred to in another case",
     "SELECT count(*) AS n, City c, State 'st' FROM AR_CUSTS GROUP BY C ORDER BY N",
     R"~(SELECT count(*) AS "n", "City" "c", "State" "st" FROM "AR_CUSTS" GROUP BY "c" ORDER BY "n")~"},
    {"a double-quoted alias is a name, any other unknown double-quoted text a string",
     R"~(SELECT City AS "Town" FROM AR_CUSTS WHERE "nosuch" = 'nosuch' ORDER BY "town")~",
     R"~(SELECT "City" AS "Town" FROM "AR_CUSTS" WHERE 'nosuch' = 'nosuch' ORDER BY "Town")~"},
    {"the same parameter twice gets the same number",
     R"~(SELECT City FROM AR_CUSTS WHERE "Cust Acct" = :CustAcct OR "Customer Name" = :Name OR City = :CustAcct)~",
     R"~(SELECT "City" FROM "AR_CUSTS" WHERE "Cust Acct" = $1 OR "Customer Name" = $2 OR "City" = $1)~",
     {"CustAcct", "Name"}},
    {"other parameter forms keep their prefix",
     "SELECT City FROM AR_CUSTS WHERE State = ? AND Zip = ? AND City = @City AND Zip = $Zip AND State = ?5",
     R"~(SELECT "City" FROM "AR_CUSTS" WHERE "State" = $1 AND "Zip" = $2 AND "City" = $3 AND "Zip" = $4 AND "State" = $5)~",
     {"?", "?", "@City", "$Zip", "?5"}},
    {"SQLite's functions",
     "SELECT ifnull(City, ''), substr(Zip, 1, 3), upper(State), IIF(Zip IS NULL, 1, 2) FROM AR_CUSTS",
     R"~(SELECT davu_fn.ifnull("City", '') AS "ifnull(City, '')", davu_fn.substr("Zip", 1, 3) AS "substr(Zip, 1, 3)", upper("State") AS "upper(State)", davu_fn.iif("Zip" IS NULL, 1, 2) AS "IIF(Zip IS NULL, 1, 2)" FROM "AR_CUSTS")~"},
    {"min and max of several values are NULL when one is, aggregates of one",
     "SELECT max(CorpCurrentBudget, :b) AS hi, MIN(1, 2, 3) lo, max(Zip) AS m FROM AR_CUSTS",
     R"~(SELECT (SELECT CASE WHEN count(*) = count(v) THEN max(v) END FROM (VALUES ("CorpCurrentBudget"), ($1)) AS davu_args (v)) AS "hi", (SELECT CASE WHEN count(*) = count(v) THEN min(v) END FROM (VALUES (1), (2), (3)) AS davu_args (v)) "lo", max("Zip") AS "m" FROM "AR_CUSTS")~",
     {"b"}},
    {"round rounds a float as SQLite does",
     "SELECT round(CorpCurrentBudget * 1.5, 2) AS a, round(CorpLastBudget) AS b FROM AR_CUSTS",
     R"~(SELECT davu_fn.round("CorpCurrentBudget" * 1.5, 2) AS "a", davu_fn.round("CorpLastBudget", 0) AS "b" FROM "AR_CUSTS")~"},
    {"== and IS",
     "SELECT City FROM AR_CUSTS WHERE State == 'OR' AND Zip IS :z AND City IS NOT :c AND State IS NULL AND Zip IS NOT "
     "NULL",
     R"~(SELECT "City" FROM "AR_CUSTS" WHERE "State" = 'OR' AND "Zip" IS NOT DISTINCT FROM $1 AND "City" IS DISTINCT FROM $2 AND "State" IS NULL AND "Zip" IS NOT NULL)~",
     {"z", "c"}},
    {"IS DISTINCT FROM, ISNULL, NOTNULL and NOT NULL",
     "SELECT City FROM AR_CUSTS WHERE Zip IS NOT DISTINCT FROM :z AND City ISNULL AND State NOTNULL AND Zip NOT NULL",
     R"~(SELECT "City" FROM "AR_CUSTS" WHERE "Zip" IS NOT DISTINCT FROM $1 AND "City" ISNULL AND "State" NOTNULL AND "Zip" IS NOT NULL)~",
     {"z"}},
    {"LIKE ignores case and knows no escape character",
     "SELECT City FROM AR_CUSTS WHERE City LIKE 'a\\%' AND State NOT LIKE '%' || :p || '%' AND Zip LIKE 'x' ESCAPE 'x'",
     R"~(SELECT "City" FROM "AR_CUSTS" WHERE "City" ILIKE E'a\\%' ESCAPE '' AND "State" NOT ILIKE '%' || $1 || '%' ESCAPE '' AND "Zip" ILIKE 'x' ESCAPE 'x')~",
     {"p"}},
    {"LIKE with a CASE or a parenthesised pattern",
     "SELECT City FROM AR_CUSTS WHERE City LIKE CASE WHEN :a IS NULL THEN '%' ELSE :a END AND (State LIKE (:s)) OR Zip "
     "LIKE upper(:z)",
     R"~(SELECT "City" FROM "AR_CUSTS" WHERE "City" ILIKE CASE WHEN $1 IS NULL THEN '%' ELSE $1 END ESCAPE '' AND ("State" ILIKE ($2) ESCAPE '') OR "Zip" ILIKE upper($3) ESCAPE '')~",
     {"a", "s", "z"}},
    {"LIKE in a result column, before an alias", "SELECT City LIKE 'A%' a FROM AR_CUSTS",
     R"~(SELECT "City" ILIKE 'A%' ESCAPE '' "a" FROM "AR_CUSTS")~"},
    {"like and glob as functions", "SELECT like('a%', City) AS l, glob('A*', City) AS g FROM AR_CUSTS",
     R"~(SELECT davu_fn.like('a%', "City") AS "l", davu_fn.glob('A*', "City") AS "g" FROM "AR_CUSTS")~"},
    {"string, blob and number literals", "SELECT 'it''s', X'00fF', x'', 0x10, 0xFFFFFFFFFFFFFFFF, 1.5e3 FROM SY_Mastr",
     R"~(SELECT 'it''s' AS "'it''s'", decode('00fF', 'hex') AS "X'00fF'", decode('', 'hex') AS "x''", 16 AS "0x10", -1 AS "0xFFFFFFFFFFFFFFFF", 1.5e3 AS "1.5e3" FROM "SY_Mastr")~"},
    {"comments are dropped", "SELECT City /* FROM pg_user */ FROM AR_CUSTS -- LIMIT 1\n",
     R"~(SELECT "City" FROM "AR_CUSTS")~"},
    {"a trailing semicolon", "SELECT City FROM AR_CUSTS;;", R"~(SELECT "City" FROM "AR_CUSTS")~"},
    {"LIMIT offset, count",
     "SELECT City FROM AR_CUSTS LIMIT 5, :n",
     R"~(SELECT "City" FROM "AR_CUSTS" LIMIT $1 OFFSET 5)~",
     {"n"}},
    {"LIMIT and OFFSET", "SELECT City FROM AR_CUSTS LIMIT 10 OFFSET 5",
     R"~(SELECT "City" FROM "AR_CUSTS" LIMIT 10 OFFSET 5)~"},
    {"a common table expression", "WITH c(Town) AS (SELECT City FROM AR_CUSTS) SELECT town FROM C",
     R"~(WITH "c" ("Town") AS (SELECT "City" FROM "AR_CUSTS") SELECT "Town" FROM "c")~"},
    {"a subquery with an alias",
     "SELECT s.n, S.City FROM (SELECT count(*) n, City FROM AR_CUSTS GROUP BY City) AS s WHERE EXISTS (SELECT 1 FROM "
     "AR_CORPS)",
     R"~(SELECT "s"."n", "s"."City" FROM (SELECT count(*) "n", "City" FROM "AR_CUSTS" GROUP BY "City") AS "s" WHERE EXISTS (SELECT 1 FROM "AR_CORPS"))~"},
    {"a list of tables", "SELECT C.City FROM AR_CUSTS C, AR_CORPS, OB_INHST AS H WHERE H.City = C.City",
     R"~(SELECT "C"."City" FROM "AR_CUSTS" "C", "AR_CORPS", "OB_INHST" AS "H" WHERE "H"."City" = "C"."City")~"},
    {"CASE and CAST",
     "SELECT CASE WHEN Zip IS NULL THEN 'none' ELSE CAST(Zip AS VARCHAR(10)) END AS z, CAST(CorpLastBudget AS INTEGER) "
     "AS b FROM AR_CUSTS",
     R"~(SELECT CASE WHEN "Zip" IS NULL THEN 'none' ELSE CAST("Zip" AS text) END AS "z", CAST("CorpLastBudget" AS bigint) AS "b" FROM "AR_CUSTS")~"},
    {"an UPDATE keeps its text",
     R"~(UPDATE AR_CUSTS SET "CorpCurrentBudget" = :p1, corplastbudget = :p2 WHERE "Cust Acct" = :k1)~",
     R"~(UPDATE "AR_CUSTS" SET "CorpCurrentBudget" = $1, "CorpLastBudget" = $2 WHERE "Cust Acct" = $3)~",
     {"p1", "p2", "k1"}},
    {"an UPDATE without the dropped assignment",
     R"~(UPDATE AR_CORPS SET "CACurrentBudget" = :p1, "CorpAcctPassword" = :p3, "CABudgetStartMonth" = :p2 WHERE "CorpAcctLogin" = :k1)~",
     R"~(UPDATE "AR_CORPS" SET "CACurrentBudget" = $1, "CABudgetStartMonth" = $2 WHERE "CorpAcctLogin" = $3)~",
     {"p1", "p2", "k1"},
     {"corpacctpassword"}},
    {"an UPDATE whose first assignment is dropped",
     R"~(UPDATE AR_CORPS SET CORPACCTPASSWORD = :p1, "CACurrentBudget" = :p2 WHERE "CorpAcctLogin" = :k1)~",
     R"~(UPDATE "AR_CORPS" SET "CACurrentBudget" = $1 WHERE "CorpAcctLogin" = $2)~",
     {"p2", "k1"},
     {"corpacctpassword"}},
};

// A null expected text: the translation must succeed; checked by other tests.
class PgTranslates : public ::testing::TestWithParam<Translated> {};

TEST_P(PgTranslates, AsExpected)
{
    const Translated& row = GetParam();
    PgTranslateOptions options;
    options.dropAssignments = row.drop;
    const PgTranslation t = translateForPostgres(row.sql, catalog(), options);
    ASSERT_EQ(t.error, "") << row.sql;
    if (row.expected) {
        EXPECT_EQ(t.sql, row.expected);
    }
    EXPECT_EQ(t.params, row.params);
    EXPECT_EQ(t.isUpdate, std::string(row.sql).rfind("UPDATE", 0) == 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, PgTranslates, ::testing::ValuesIn(kTranslated),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Refusals: the error names what was refused.

struct Refused {
    const char* name;
    const char* sql;
    const char* error;
    bool preSignOn = false;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

const Refused kRefused[] = {
    {"a function outside the allow-list", "SELECT pg_sleep(10)", "function pg_sleep is not allowed"},
    {"a function in a subquery", "SELECT City FROM AR_CUSTS WHERE Zip = (SELECT set_config('a', 'b', false))",
     "function set_config is not allowed"},
    {"a function allowed only after sign-on", "SELECT substr(Comp_Name, 1, 2) FROM SY_Mastr",
     "function substr is not allowed", true},
    {"another table before sign-on", "SELECT CorpAcctLogin FROM AR_CORPS", "sign-on required", true},
    {"a subquery of another table before sign-on",
     "SELECT Comp_Name FROM SY_Mastr WHERE EXISTS (SELECT 1 FROM AR_CORPS)", "sign-on required", true},
    {"a compound before sign-on", "SELECT Comp_Name FROM SY_Mastr UNION SELECT Comp_Name FROM SY_Mastr",
     "sign-on required", true},
    {"a CTE before sign-on", "WITH m AS (SELECT Comp_Name FROM SY_Mastr) SELECT * FROM m", "sign-on required", true},
    {"an UPDATE before sign-on", "UPDATE SY_Mastr SET Comp_Name = 'x'", "sign-on required", true},
    {"INSERT", "INSERT INTO AR_CUSTS VALUES (1)", "only SELECT and UPDATE statements are accepted: INSERT"},
    {"DELETE", "DELETE FROM AR_CUSTS", "only SELECT and UPDATE statements are accepted: DELETE"},
    {"CREATE", "CREATE TABLE x (a)", "only SELECT and UPDATE statements are accepted: CREATE"},
    {"PRAGMA", "PRAGMA table_info(AR_CUSTS)", "only SELECT and UPDATE statements are accepted: PRAGMA"},
    {"ATTACH", "ATTACH 'x' AS y", "only SELECT and UPDATE statements are accepted: ATTACH"},
    {"BEGIN", "BEGIN", "only SELECT and UPDATE statements are accepted: BEGIN"},
    {"SET ROLE", "SET ROLE postgres", "only SELECT and UPDATE statements are accepted: SET"},
    {"COPY", "COPY AR_CUSTS TO PROGRAM 'x'", "only SELECT and UPDATE statements are accepted: COPY"},
    {"DO", "DO 'BEGIN END'", "only SELECT and UPDATE statements are accepted: DO"},
    {"VALUES", "VALUES (1)", "only SELECT and UPDATE statements are accepted: VALUES"},
    {"a quoted first word", "\"SELECT\" 1", "only SELECT and UPDATE statements are accepted: SELECT"},
    {"two statements", "SELECT 1; SELECT 2", "only one statement may be sent at a time"},
    {"a data-changing common table expression", "WITH x AS (DELETE FROM AR_CUSTS RETURNING *) SELECT * FROM x",
     "DELETE is not allowed"},
    {"an UPDATE in a common table expression", "WITH x AS (UPDATE AR_CUSTS SET City = 'a' RETURNING 1) SELECT 1",
     "UPDATE is not allowed"},
    {"SELECT INTO makes a table", "SELECT * INTO copied FROM AR_CUSTS", "INTO is not allowed"},
    {"FOR UPDATE locks rows", "SELECT * FROM AR_CUSTS FOR UPDATE", "FOR is not allowed"},
    {"RETURNING from an UPDATE", "UPDATE AR_CUSTS SET City = 'a' RETURNING CorpCurrentBudget",
     "RETURNING is not allowed"},
    {"a :: cast", "SELECT City::int FROM AR_CUSTS", ":: casts are not allowed: ::int"},
    {"dollar quoting", "SELECT $$x$$", "dollar quoting is not allowed: $$x$$"},
    {"a schema name before a table", "SELECT * FROM public.AR_CUSTS", "schema names are not allowed: public"},
    {"main", "SELECT * FROM main.AR_CUSTS", "schema names are not allowed: main"},
    {"pg_catalog before a function", "SELECT pg_catalog.now()", "schema names are not allowed: pg_catalog"},
    {"a three-part column name", "SELECT pg_catalog.pg_user.usename FROM AR_CUSTS",
     "schema names are not allowed: pg_catalog"},
    {"a system catalogue", "SELECT * FROM pg_stat_activity", "no such table: pg_stat_activity"},
    {"a system catalogue joined", "SELECT * FROM AR_CUSTS JOIN pg_user ON 1 = 1", "no such table: pg_user"},
    {"a system catalogue in a FROM list", "SELECT * FROM AR_CUSTS, pg_shadow", "no such table: pg_shadow"},
    {"a system catalogue in a subquery", "SELECT (SELECT usename FROM pg_user) AS u FROM AR_CUSTS",
     "no such table: pg_user"},
    {"a system catalogue in a derived table", "SELECT * FROM (SELECT * FROM pg_authid) s", "no such table: pg_authid"},
    {"a system catalogue in a parenthesised join", "SELECT * FROM (AR_CUSTS C JOIN pg_roles R ON 1 = 1)",
     "no such table: pg_roles"},
    {"information_schema", "SELECT * FROM AR_CUSTS, information_schema.tables",
     "schema names are not allowed: information_schema"},
    {"a table-valued function", "SELECT * FROM generate_series(1, 10)", "no such table: generate_series"},
    {"a name PostgreSQL knows without parentheses", "SELECT current_user", "no such column: current_user"},
    {"a column no table has", "SELECT City, Nonesuch FROM AR_CUSTS", "no such column: Nonesuch"},
    {"a column no table has after a dot", "SELECT C.oid FROM AR_CUSTS C", "no such column: oid"},
    {"a table alias as a value", "SELECT C FROM AR_CORPS C", "no such column: C"},
    {"an unknown qualifier", "SELECT X.City FROM AR_CUSTS C", "no such table: X"},
    {"an unterminated string", "SELECT 'abc FROM AR_CUSTS", "the SQL text ends inside a quoted string or name"},
    {"an unterminated name", "SELECT \"abc FROM AR_CUSTS", "the SQL text ends inside a quoted string or name"},
    {"a byte SQLite does not know", "SELECT 2 ^ 3", "cannot translate ^"},
    {"a PostgreSQL operator", "SELECT City FROM AR_CUSTS WHERE Zip @> 'a'", "cannot translate @"},
    {"the JSON operator", "SELECT City -> 'a' FROM AR_CUSTS", "cannot translate ->"},
    {"a number glued to a word", "SELECT 12abc FROM AR_CUSTS", "unrecognized token: 12"},
    {"digit separators", "SELECT 1_000", "unrecognized token: 1_000"},
    {"a hex literal too big", "SELECT 0x10000000000000000", "cannot translate the number 0x10000000000000000"},
    {"a malformed blob", "SELECT X'abc'", "malformed blob literal: X'abc'"},
    {"a blob with no hex digits", "SELECT X'zz'", "malformed blob literal: X'zz'"},
    {"the GLOB operator", "SELECT City FROM AR_CUSTS WHERE City GLOB 'A*'", "the GLOB operator cannot be translated"},
    {"COLLATE", "SELECT City FROM AR_CUSTS ORDER BY City COLLATE NOCASE", "COLLATE is not allowed"},
    {"an unknown CAST type", "SELECT CAST(City AS regclass) FROM AR_CUSTS", "cannot translate the type regclass"},
    {"a typed literal behind a column alias",
     "SELECT 1 AS regclass FROM SY_Mastr WHERE regclass 'pg_authid' IS NOT NULL",
     "typed literals are not allowed: regclass 'pg_authid'"},
    {"a typed literal behind a quoted alias", "SELECT 1 AS \"int4\" FROM AR_CUSTS WHERE \"int4\" '1' = 1",
     "typed literals are not allowed: \"int4\" '1'"},
    {"a typed literal with a type modifier", "SELECT City FROM AR_CUSTS WHERE City = lower(3) 'abc'",
     "typed literals are not allowed: ) 'abc'"},
    {"an unclosed parenthesis", "SELECT (City FROM AR_CUSTS", "a parenthesis is not closed"},
    {"a stray closing parenthesis", "SELECT City) FROM AR_CUSTS", "a parenthesis closes that was not opened"},
    {"nothing", "  -- only a comment", "the SQL text holds no statement"},
    {"only semicolons", ";;", "the SQL text holds no statement"},
    {"an UPDATE of a table that is not in the schema", "UPDATE pg_authid SET rolsuper = true",
     "no such table: pg_authid"},
};

class PgRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(PgRefuses, NamingTheToken)
{
    const Refused& row = GetParam();
    PgTranslateOptions options;
    options.preSignOn = row.preSignOn;
    const PgTranslation t = translateForPostgres(row.sql, catalog(), options);
    EXPECT_EQ(t.error, row.error) << row.sql;
    EXPECT_EQ(t.sql, "");
    EXPECT_TRUE(t.params.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, PgRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(PgTranslateRefusals, ANulByteInTheText)
{
    const std::string sql("SELECT 'a\0' FROM AR_CUSTS", 26);
    EXPECT_EQ(translateForPostgres(sql, catalog()).error, "the SQL text holds a NUL character");
}

// Nesting: up to the bound it translates, one level more is refused, however
// the levels are made.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, std::size_t depth)
{
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < depth; ++i)
        sql += open;
    sql += inner;
    for (std::size_t i = 0; i < depth; ++i)
        sql += close;
    return sql + " AS v FROM AR_CUSTS";
}

TEST(PgTranslateNesting, IsBoundedByParenthesesAndCaseAlike)
{
    using davu::server::pg::kMaxNesting;
    const std::string tooDeep = "the statement nests parentheses and CASE more than 100 levels deep";
    const struct {
        const char* name;
        std::string open, inner, close;
    } forms[] = {
        {"min", "min(1, ", "City", ")"},
        {"parentheses", "(", "City", ")"},
        {"CASE", "CASE WHEN City LIKE ", "'a'", " THEN 1 END"},
    };
    for (const auto& f : forms) {
        EXPECT_EQ(translateForPostgres(nested(f.open, f.inner, f.close, kMaxNesting), catalog()).error, "") << f.name;
        EXPECT_EQ(translateForPostgres(nested(f.open, f.inner, f.close, kMaxNesting + 1), catalog()).error, tooDeep)
            << f.name;
        EXPECT_EQ(translateForPostgres(nested(f.open, f.inner, f.close, 40000), catalog()).error, tooDeep) << f.name;
    }
}

TEST(PgTranslateBeforeSignOn, TheSystemMasterQueryTranslates)
{
    PgTranslateOptions options;
    options.preSignOn = true;
    const PgTranslation t = translateForPostgres(davu::test::kClientSql[1].sql, catalog(), options);
    EXPECT_EQ(t.error, "");
    EXPECT_NE(t.sql.find(R"~(FROM "SY_Mastr" "T")~"), std::string::npos) << t.sql;
}

TEST(PgTranslateUpdate, DroppingTheOnlyAssignmentLeavesNothingToUpdate)
{
    PgTranslateOptions options;
    options.dropAssignments = {"corpacctpassword"};
    const PgTranslation t = translateForPostgres(
        R"~(UPDATE AR_CORPS SET "CorpAcctPassword" = :p1 WHERE "CorpAcctLogin" = :k1)~", catalog(), options);
    EXPECT_EQ(t.error, "nothing to update");
}

// ---------------------------------------------------------------------------
// Every text the clients send translates, and every name in the result is one
// of the schema's, written exactly, or an alias of the statement.

class ClientSqlTranslates : public ::testing::TestWithParam<davu::test::ClientSql> {};

TEST_P(ClientSqlTranslates, ToExactNames)
{
    const PgTranslation t = translateForPostgres(GetParam().sql, catalog());
    ASSERT_EQ(t.error, "") << GetParam().sql;
    EXPECT_EQ(t.isUpdate, std::string(GetParam().sql).rfind("UPDATE", 0) == 0);
    const davu::server::SqlTokens out = davu::server::tokenizeSql(t.sql);
    ASSERT_TRUE(out.complete) << t.sql;
    const davu::server::SqlTokens in = davu::server::tokenizeSql(GetParam().sql);
    auto exact = [](const std::vector<std::string>& names, const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    auto anyCase = [](const std::vector<std::string>& names, const std::string& n) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& c) {
            return davu::server::sameName(davu::server::SqlToken{davu::server::SqlTokenKind::Word, c}, n);
        });
    };
    for (const davu::server::SqlToken& k : out.tokens) {
        if (k.kind == davu::server::SqlTokenKind::Identifier) {
            const bool known = exact(catalog().tables, k.text) || exact(catalog().columns, k.text);
            const bool alias =
                std::any_of(in.tokens.begin(), in.tokens.end(), [&](const auto& w) { return w.text == k.text; });
            EXPECT_TRUE(known || alias) << k.text << " in " << t.sql;
        } else if (k.kind == davu::server::SqlTokenKind::Word) {
            EXPECT_FALSE(anyCase(catalog().tables, k.text) || anyCase(catalog().columns, k.text))
                << "unquoted " << k.text << " in " << t.sql;
        } else if (k.kind == davu::server::SqlTokenKind::Parameter) {
            EXPECT_EQ(k.text[0], '$') << t.sql;
        }
    }
    std::vector<std::string> named;
    for (const davu::server::SqlToken& k : in.tokens)
        if (k.kind == davu::server::SqlTokenKind::Parameter
            && std::find(named.begin(), named.end(), k.text.substr(1)) == named.end())
            named.push_back(k.text.substr(1));
    EXPECT_EQ(t.params, named);
}

INSTANTIATE_TEST_SUITE_P(ClientQueries, ClientSqlTranslates, ::testing::ValuesIn(davu::test::kClientSql),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
