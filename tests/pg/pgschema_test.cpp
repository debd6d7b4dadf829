// The schema on PostgreSQL: tables and types from db/schema.sql, keys and
// indexes, and a second run that changes nothing.
#include "core/errors.h"
#include "pgcluster.h"
#include "server/backend/postgres/pgconn.h"
#include "server/sql/sqlfunctions.h"
#include "server/backend/postgres/pgschema.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

QString schemaDatabase()
{
    static const QString uri = test::PgCluster::shared().databaseFrom("schema", [](const QString& u) {
        PgConn c(u);
        createPostgresSchema(c);
    });
    return uri;
}

struct TypeCase {
    const char* name;
    const char* table;
    const char* column;
    const char* type;  // format_type() of the column
    bool notNull;
};

class ColumnTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ColumnTypes, FollowTheDeclaredTypes)
{
    PgConn c(schemaDatabase());
    const PgResult r = c.exec(
        QStringLiteral("SELECT format_type(a.atttypid, a.atttypmod), a.attnotnull FROM pg_attribute a "
                       "WHERE a.attrelid = ('public.' || quote_ident($1))::regclass AND a.attname = $2"),
        {PgParam::text(QString::fromUtf8(GetParam().table)), PgParam::text(QString::fromUtf8(GetParam().column))});
    ASSERT_EQ(r.ntuples(), 1) << GetParam().table << "." << GetParam().column;
    EXPECT_EQ(r.text(0, 0).toStdString(), GetParam().type);
    EXPECT_EQ(r.text(0, 1) == QLatin1String("t"), GetParam().notNull);
}

INSTANTIATE_TEST_SUITE_P(
    Pg, ColumnTypes,
    ::testing::Values(TypeCase{"VarcharKeepsLength", "AR_CUSTS", "Cust Acct", "character varying(8)", true},
                      TypeCase{"MixedCaseNameKept", "SY_Mastr", "Comp_Name", "character varying(30)", false},
                      TypeCase{"PunctuationInName", "OB_ORDET", "## Ordered", "double precision", false},
                      TypeCase{"SmallInt", "OB_ORDET", "Line #", "smallint", true},
                      TypeCase{"Currency", "AR_CORPS", "CACurrentBudget", "numeric(19,4)", false},
                      TypeCase{"Double", "GL_ACHST", "Entry #", "double precision", true},
                      TypeCase{"Date", "OB_ORCTL", "Date", "date", false},
                      TypeCase{"Memo", "SY_Mastr", "CSRNewsMemo", "text", false},
                      TypeCase{"Blob", "OB_SIGNS", "SignBlob", "bytea", false},
                      TypeCase{"PasswordHashColumn", "AR_CORPS", "CorpAcctPassword", "character varying(128)", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PgSchemaTypes, DeclaredTypesMapAsListed)
{
    EXPECT_EQ(postgresType(QStringLiteral("VARCHAR(12)")), QStringLiteral("varchar(12)"));
    EXPECT_EQ(postgresType(QStringLiteral("INTEGER")), QStringLiteral("bigint"));
    EXPECT_EQ(postgresType(QStringLiteral("TIMESTAMP")), QStringLiteral("timestamp"));
    EXPECT_THROW(postgresType(QStringLiteral("GEOMETRY")), Error);
}

TEST(PgSchema, EveryTableAndColumnOfTheDescription)
{
    PgConn c(schemaDatabase());
    for (const SchemaTable& t : schemaTables()) {
        const PgResult r = c.exec(
            QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = ('public.' || quote_ident($1))::regclass "
                           "AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
            {PgParam::text(t.name)});
        ASSERT_EQ(r.ntuples(), int(t.columns.size())) << t.name.toStdString();
        for (int i = 0; i < r.ntuples(); ++i)
            EXPECT_EQ(r.text(i, 0), t.columns[std::size_t(i)].name);
    }
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")).text(0, 0).toInt(),
              int(schemaTables().size()));
}

// Every name the translator is told about exists in davu_fn, and every
// SQLite function a client may call is either there or PostgreSQL's own.
TEST(PgSchema, FunctionNamesExist)
{
    PgConn c(schemaDatabase());
    for (const QString& name : postgresFunctionNames())
        EXPECT_GT(
            c.exec(QStringLiteral(
                       "SELECT count(*) FROM pg_proc WHERE pronamespace = 'davu_fn'::regnamespace AND proname = $1"),
                   {PgParam::text(name)})
                .text(0, 0)
                .toInt(),
            0)
            << name.toStdString();
    // PostgreSQL's grammar has these itself rather than as functions.
    const QStringList grammar = {QStringLiteral("coalesce"), QStringLiteral("nullif"), QStringLiteral("trim")};
    for (const std::string_view n : allowedSqlFunctions()) {
        const QString name = QString::fromLatin1(n.data(), qsizetype(n.size()));
        if (postgresFunctionNames().contains(name) || grammar.contains(name))
            continue;
        EXPECT_GT(
            c.exec(QStringLiteral(
                       "SELECT count(*) FROM pg_proc WHERE pronamespace = 'pg_catalog'::regnamespace AND proname = $1"),
                   {PgParam::text(name)})
                .text(0, 0)
                .toInt(),
            0)
            << name.toStdString();
    }
}

TEST(PgSchema, KeysAndIndexes)
{
    PgConn c(schemaDatabase());
    const auto indexOf = [&](const char* name) {
        const PgResult r =
            c.exec(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname = 'public' AND indexname = $1"),
                   {PgParam::text(QString::fromUtf8(name))});
        return r.ntuples() == 1 ? r.text(0, 0) : QString();
    };
    EXPECT_TRUE(indexOf("AR_CPROD_Key").contains(QLatin1String("(\"Cust Acct\", \"Prod Code\", \"Size Code\")")));
    EXPECT_TRUE(indexOf("OB_INHST_CustDate").contains(QLatin1String("(\"Cust Acct\", \"Invoice Date\")")));
    EXPECT_TRUE(indexOf("OB_ORDET_pkey").contains(QLatin1String("(\"Order #\", \"Line #\")")));
    // A second line 1 of the same order breaks the key.
    c.exec(QStringLiteral("BEGIN"));
    c.exec(QStringLiteral("INSERT INTO \"OB_ORDET\" (\"Order #\", \"Line #\") VALUES ('1', 1)"));
    EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO \"OB_ORDET\" (\"Order #\", \"Line #\") VALUES ('1', 1)")), Error);
    c.exec(QStringLiteral("ROLLBACK"));
}

// Everything the schema makes, as text: tables, columns, indexes, views,
// policies, privileges, functions.
QString catalogue(PgConn& c)
{
    const char* rows[] = {
        "SELECT table_schema || '.' || table_name || '.' || column_name || ':' || data_type "
        "FROM information_schema.columns WHERE table_schema IN ('public', 'davu_client')",
        "SELECT indexdef FROM pg_indexes WHERE schemaname = 'public'",
        "SELECT tablename || policyname || array_to_string(roles, '+') || cmd || coalesce(qual, '') || "
        "coalesce(with_check, '') FROM pg_policies",
        "SELECT grantee || table_schema || table_name || column_name || privilege_type "
        "FROM information_schema.column_privileges WHERE grantee LIKE 'davu\\_%'",
        "SELECT p.oid::regprocedure::text FROM pg_proc p WHERE p.pronamespace = 'davu_fn'::regnamespace",
        "SELECT relname || relrowsecurity::text FROM pg_class WHERE relnamespace = 'public'::regnamespace",
    };
    QString out;
    for (const char* q : rows)
        out +=
            c.exec(QStringLiteral("SELECT string_agg(x, ',' ORDER BY x) FROM (%1) AS s(x)").arg(QString::fromUtf8(q)))
                .text(0, 0)
            + QLatin1Char('\n');
    return out;
}

TEST(PgSchema, RunningTwiceChangesNothing)
{
    const QString uri = test::PgCluster::shared().createDatabase();
    PgConn c(uri);
    createPostgresSchema(c);
    c.exec(QStringLiteral("INSERT INTO \"AR_CORPS\" (\"CorpAcctLogin\") VALUES ('KEEPME')"));
    const QString before = catalogue(c);
    createPostgresSchema(c);
    EXPECT_EQ(catalogue(c).toStdString(), before.toStdString());
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM \"AR_CORPS\"")).text(0, 0), QStringLiteral("1"));
}

TEST(PgSchema, FailureLeavesNothingBehind)
{
    const QString uri = test::PgCluster::shared().createDatabase();
    PgConn c(uri);
    // A table of the schema's name with another shape makes an index fail.
    c.exec(QStringLiteral("CREATE TABLE \"AR_CPROD\" (x int)"));
    EXPECT_THROW(createPostgresSchema(c), Error);
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")).text(0, 0),
              QStringLiteral("1"));
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'davu\\_%'")).text(0, 0),
              QStringLiteral("0"));
}

}  // namespace
