// The libpq layer: URIs, masking, errors with PostgreSQL's message, parameters
// (NULL, text, bytea) against a real cluster.
#include "core/errors.h"
#include "pgcluster.h"
#include "server/backend/postgres/pgconn.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

struct UriCase {
    const char* name;
    const char* uri;
    bool postgres;
    const char* masked;
};

class Uris : public ::testing::TestWithParam<UriCase> {};

TEST_P(Uris, AreRecognisedAndMasked)
{
    const UriCase& c = GetParam();
    EXPECT_EQ(isPostgresUri(QString::fromUtf8(c.uri)), c.postgres);
    EXPECT_EQ(maskedUri(QString::fromUtf8(c.uri)), QString::fromUtf8(c.masked));
}

INSTANTIATE_TEST_SUITE_P(
    Pg, Uris,
    ::testing::Values(
        UriCase{"SocketWithoutPassword", "postgresql:///postgres?host=/tmp/x&user=davu", true,
                "postgresql:///postgres?host=/tmp/x&user=davu"},
        UriCase{"ShortScheme", "postgres://db.example/davu", true, "postgres://db.example/davu"},
        UriCase{"UpperCaseScheme", "PostgreSQL://h/d", true, "PostgreSQL://h/d"},
        UriCase{"UserInfoPassword", "postgresql://app:s3cr%40t@db:5432/davu", true,
                "postgresql://app:***@db:5432/davu"},
        UriCase{"PasswordWithAt", "postgresql://app:a@b@db/davu", true, "postgresql://app:***@db/davu"},
        UriCase{"PasswordWithSlash", "postgresql://app:a/b@db/davu", true, "postgresql://app:***@db/davu"},
        UriCase{"PasswordWithQuestionMark", "postgresql://app:a?b@db/davu", true, "postgresql://app:***@db/davu"},
        UriCase{"MultipleHosts", "postgresql://app:pw@h1:5432,h2:5433/davu", true,
                "postgresql://app:***@h1:5432,h2:5433/davu"},
        UriCase{"PortsWithoutUser", "postgresql://h1:5432,h2:5433/davu", true, "postgresql://h1:5432,h2:5433/davu"},
        UriCase{"UserWithoutPassword", "postgresql://app@db/davu", true, "postgresql://app@db/davu"},
        UriCase{"PasswordParameter", "postgresql://db/davu?user=a&password=x%26y&sslmode=require", true,
                "postgresql://db/davu?user=a&password=***&sslmode=require"},
        UriCase{"PasswordParameterFirst", "postgresql://db/davu?Password=x", true, "postgresql://db/davu?Password=***"},
        UriCase{"SqliteFile", "/var/lib/davu/davu.db", false, "/var/lib/davu/davu.db"},
        UriCase{"RelativeFile", "postgresql.db", false, "postgresql.db"}),
    [](const auto& info) { return std::string(info.param.name); });

class PgConnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uri_ = test::PgCluster::shared().createDatabase(); }
    static QString uri_;
};
QString PgConnTest::uri_;

TEST_F(PgConnTest, ErrorsCarryPostgresMessage)
{
    PgConn c(uri_);
    try {
        c.exec(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("no_such_table"))) << e.text().toStdString();
    }
    // The connection stays usable after a failed statement.
    EXPECT_EQ(c.exec(QStringLiteral("SELECT 41 + 1")).text(0, 0), QStringLiteral("42"));
}

TEST_F(PgConnTest, ParametersRoundTripNullTextAndBytes)
{
    PgConn c(uri_);
    QByteArray blob;
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    const PgResult r =
        c.exec(QStringLiteral("SELECT $1::text, $2::text, $3::bytea, length($3::bytea)"),
               {PgParam::null(), PgParam::text(QStringLiteral("Grüße 'x' \"y\"")), PgParam::bytes(blob)});
    ASSERT_EQ(r.ntuples(), 1);
    ASSERT_EQ(r.nfields(), 4);
    EXPECT_TRUE(r.isNull(0, 0));
    EXPECT_FALSE(r.isNull(0, 1));
    EXPECT_EQ(r.text(0, 1), QStringLiteral("Grüße 'x' \"y\""));
    EXPECT_EQ(r.bytea(0, 2), blob);
    EXPECT_EQ(r.text(0, 3), QStringLiteral("256"));
    EXPECT_EQ(r.fname(3), QStringLiteral("length"));
}

TEST_F(PgConnTest, ColumnTypesAndModifiers)
{
    PgConn c(uri_);
    c.exec(QStringLiteral("CREATE TABLE \"Mixed Case\" (\"P.O. Number\" varchar(20), amt numeric(19,4))"));
    c.exec(QStringLiteral("INSERT INTO \"Mixed Case\" VALUES ('A1', 0.0001)"));
    const PgResult r = c.exec(QStringLiteral("SELECT * FROM \"Mixed Case\""));
    EXPECT_EQ(r.fname(0), QStringLiteral("P.O. Number"));
    EXPECT_EQ(r.ftype(0), 1043u);  // varchar
    EXPECT_EQ(r.fmod(0), 20 + 4);  // length plus the header
    EXPECT_EQ(r.ftype(1), 1700u);  // numeric
    EXPECT_EQ(r.text(0, 1), QStringLiteral("0.0001"));
    EXPECT_EQ(c.exec(QStringLiteral("UPDATE \"Mixed Case\" SET amt = 1")).affectedRows(), 1);
}

TEST_F(PgConnTest, CopyFromStdinReportsBadData)
{
    PgConn c(uri_);
    c.exec(QStringLiteral("CREATE TABLE copied (n integer NOT NULL, t text)"));
    c.exec(QStringLiteral("COPY copied FROM STDIN"));
    c.putCopyData("1\ttab\\there\n2\t\\N\n");
    EXPECT_EQ(c.putCopyEnd(), 2);
    const PgResult r = c.exec(QStringLiteral("SELECT t FROM copied ORDER BY n"));
    EXPECT_EQ(r.text(0, 0), QStringLiteral("tab\there"));
    EXPECT_TRUE(r.isNull(1, 0));

    c.exec(QStringLiteral("COPY copied FROM STDIN"));
    c.putCopyData("x\ty\n");
    EXPECT_THROW(c.putCopyEnd(), Error);
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM copied")).text(0, 0), QStringLiteral("2"));
}

TEST(PgConnFailure, UnreachableServerNamesTheMaskedUri)
{
    const QString uri = QStringLiteral("postgresql://davu:topsecret@127.0.0.1:1/postgres");
    try {
        PgConn c(uri, 2);
        FAIL() << "connected";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("davu:***@127.0.0.1:1"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QLatin1String("topsecret")));
    }
}

}  // namespace
