// Confinement on PostgreSQL: a corporate session (role davu_corporate with
// its login, account and department set for the transaction) sees exactly the
// rows the SQLite views of server/backend/sqlite/confine.cpp give, cannot read a password
// column, and writes only what the INSTEAD OF triggers allow; staff see all.
#include "core/errors.h"
#include "pgcluster.h"
#include "pgfixture.h"
#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgschema.h"
#include "server/backend/sqlite/confine.h"
#include "server/sql/sqlvalues.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace davu;
using namespace davu::server;

namespace {

// More than the server fixture: the account defaults of the Harbor account
// for all departments and for another one, and ordinary customers whose
// account code is empty or NULL.
const char* kMoreRows = R"SQL(
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctCode, CorpDeptCode, CorpAcctPassword)
  VALUES ('HARBDFLT', 'HARB', '', '$argon2id$secret'), ('HARBICU', 'HARB', 'ICU', NULL), ('HARBNULL', 'HARB', NULL, NULL);
UPDATE AR_CORPS SET CorpAcctPassword = '$argon2id$harbor' WHERE CorpAcctLogin = 'HARBORHQ';
INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", CorpAcctCode, CorpDeptCode)
  VALUES ('C1', 'Walk-in', '', ''), ('C2', 'Cash sale', NULL, NULL);
INSERT INTO OB_ORCTL ("Order #", "Cust Acct", "Status Code", Status) VALUES ('600001', 'C1', 'H', 'Davu Hold');
INSERT INTO EM_USERS ("Mail ID", "Mail Address") VALUES ('GREENVAL', 'gv@kestrel.example');
)SQL";

struct Fixture {
    QTemporaryDir dir;
    QString sqlite;
    QString pg;
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture x;
        x.sqlite = test::fixtureSqlite(x.dir.path(), QString::fromUtf8(kMoreRows));
        x.pg = test::postgresCopyOf(x.sqlite);
        return x;
    }();
    return f;
}

// The columns whose text is the same on both: texts, dates, small integers.
QStringList comparableColumns(const SchemaTable& t)
{
    QStringList out;
    for (const SchemaColumn& c : t.columns)
        if (!isPasswordColumn(c.name)
            && (c.declType.startsWith(QLatin1String("VARCHAR")) || c.declType == QLatin1String("DATE")
                || c.declType == QLatin1String("SMALLINT")))
            out << c.name;
    return out;
}

QList<QStringList> sorted(QList<QStringList> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<QStringList> sqliteConfinedRows(const Identity& who, const SchemaTable& t)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture().sqlite.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    char* message = nullptr;
    if (sqlite3_exec(db, confinementSql(who, "0123456789abcdef").constData(), nullptr, nullptr, &message)
        != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        sqlite3_close(db);
        throw Error(text);
    }
    QStringList cols;
    for (const QString& c : comparableColumns(t))
        cols << pgIdent(c);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), pgIdent(t.name)).toUtf8().constData(),
        -1, &st, nullptr);
    QList<QStringList> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row << (p ? QString::fromUtf8(p) : QStringLiteral("<null>"));
        }
        out << row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sorted(out);
}

// A transaction as a session of `who` runs it: the role, the search path and
// the settings the policies read.
class Session {
public:
    explicit Session(const Identity& who) : c_(fixture().pg)
    {
        c_.exec(QStringLiteral("BEGIN"));
        const PgStatement setup = sessionSetup(who);
        c_.exec(setup.sql, setup.params);
    }
    ~Session()
    {
        try {
            c_.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {}
    }
    PgConn& conn() { return c_; }

    QList<QStringList> rows(const SchemaTable& t)
    {
        QStringList cols;
        for (const QString& c : comparableColumns(t))
            cols << pgIdent(c) + QLatin1String("::text");
        return sorted(
            test::pgRows(c_, QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), pgIdent(t.name))));
    }
    // Rows changed, or -1 when PostgreSQL refuses the statement for want of a
    // right or by a row-level security policy. Any other error (a misspelt name,
    // a lost connection) fails the test and gives -2, which no case expects.
    int update(const QString& sql)
    {
        c_.exec(QStringLiteral("SAVEPOINT s"));
        try {
            const int n = int(c_.exec(sql).affectedRows());
            c_.exec(QStringLiteral("RELEASE s"));
            return n;
        } catch (const Error& e) {
            c_.exec(QStringLiteral("ROLLBACK TO s"));
            if (e.text().contains(QLatin1String("permission denied"))
                || e.text().contains(QLatin1String("row-level security")))
                return -1;
            ADD_FAILURE() << sql.toStdString() << ": not a refusal: " << e.text().toStdString();
            return -2;
        }
    }

private:
    PgConn c_;
};

Identity corporate(const char* login, const char* acct, const char* dept)
{
    Identity who;
    who.corporate = true;
    who.user = QString::fromLatin1(login);
    who.corpAcct = QString::fromLatin1(acct);
    who.corpDept = QString::fromLatin1(dept);
    return who;
}

Identity staff()
{
    Identity who;
    who.user = QStringLiteral("ADMIN");
    return who;
}

struct WhoCase {
    const char* name;
    Identity who;
};

class CorporateRows : public ::testing::TestWithParam<WhoCase> {};

TEST_P(CorporateRows, AreThoseOfTheSqliteViews)
{
    const Identity& who = GetParam().who;
    Session s(who);
    int seen = 0;
    for (const SchemaTable& t : schemaTables()) {
        if (!isConfinedTable(t.name) && !isSharedTable(t.name))
            continue;
        const auto pg = s.rows(t);
        // Shared tables have no views: SQLite reads the table itself.
        EXPECT_EQ(test::lines(pg), test::lines(sqliteConfinedRows(who, t))) << t.name.toStdString();
        seen += int(pg.size());
    }
    if (who.user == QLatin1String("HARBORHQ")) {
        EXPECT_GT(seen, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Pg, CorporateRows,
                         ::testing::Values(WhoCase{"HarborSurgicalDepartment", corporate("HARBORHQ", "HARB", "SURG")},
                                           WhoCase{"GreenValleyAllDepartments", corporate("GREENVAL", "GRNV", "")},
                                           WhoCase{"AccountWithoutLocations", corporate("NOPASS", "NOPA", "")},
                                           WhoCase{"LoginWithoutAccount", corporate("LONER", "", "")},
                                           WhoCase{"AccountNobodyHas", corporate("GHOST", "NONE", "X")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PgConfinement, StaffSeeEveryRow)
{
    PgConn owner(fixture().pg);
    Session s(staff());
    for (const SchemaTable& t : schemaTables()) {
        const QString count = QStringLiteral("SELECT count(*) FROM public.%1").arg(pgIdent(t.name));
        EXPECT_EQ(s.conn().exec(count).text(0, 0), owner.exec(count).text(0, 0)) << t.name.toStdString();
    }
}

TEST(PgConfinement, SettingsEndWithTheTransaction)
{
    PgConn c(fixture().pg);
    c.exec(QStringLiteral("BEGIN"));
    const PgStatement setup = sessionSetup(corporate("HARBORHQ", "HARB", "SURG"));
    c.exec(setup.sql, setup.params);
    EXPECT_EQ(c.exec(QStringLiteral("SELECT current_user, count(*) FROM \"AR_CUSTS\" GROUP BY 1")).text(0, 1),
              QStringLiteral("1"));
    c.exec(QStringLiteral("COMMIT"));
    // Back to the owner, with its own search path, and the settings are gone:
    // a later corporate transaction without them sees no location.
    EXPECT_EQ(c.exec(QStringLiteral("SELECT current_user = session_user, current_setting('search_path')")).text(0, 0),
              QStringLiteral("t"));
    EXPECT_EQ(c.exec(QStringLiteral("SELECT coalesce(current_setting('davu.acct', true), '')")).text(0, 0), QString());
    c.exec(QStringLiteral("BEGIN; SET LOCAL ROLE davu_corporate"));
    EXPECT_EQ(c.exec(QStringLiteral("SELECT count(*) FROM public.\"AR_CUSTS\"")).text(0, 0), QStringLiteral("0"));
    c.exec(QStringLiteral("ROLLBACK"));
}

TEST(PgConfinement, StaffSetupCarriesNoAccount)
{
    Identity who = staff();
    who.corpAcct = QStringLiteral("HARB");  // never set for staff, whatever the identity holds
    const PgStatement setup = sessionSetup(who);
    ASSERT_EQ(setup.params.size(), 4u);
    EXPECT_EQ(*setup.params[0].value, QByteArray("davu_staff"));
    EXPECT_EQ(*setup.params[2].value, QByteArray());
}

TEST(PgConfinement, PasswordColumnsCannotBeRead)
{
    for (const Identity& who : {corporate("HARBORHQ", "HARB", "SURG"), staff()}) {
        Session s(who);
        EXPECT_EQ(s.update(QStringLiteral("SELECT \"CorpAcctPassword\" FROM public.\"AR_CORPS\"")), -1);
        EXPECT_EQ(
            s.update(QStringLiteral("SELECT count(*) FROM public.\"AR_CORPS\" WHERE \"CorpAcctPassword\" LIKE '$%'")),
            -1);
        EXPECT_EQ(s.update(QStringLiteral("SELECT \"UserPassword\" FROM public.\"SY_USERS\"")), -1);
        // Through the client schema SELECT * works and the column is NULL.
        const PgResult r =
            s.conn().exec(QStringLiteral("SELECT * FROM \"AR_CORPS\" WHERE \"CorpAcctLogin\" = 'HARBORHQ'"));
        ASSERT_EQ(r.ntuples(), 1);
        EXPECT_EQ(r.fname(1), QStringLiteral("CorpAcctPassword"));
        EXPECT_TRUE(r.isNull(0, 1));
        EXPECT_EQ(s.conn()
                      .exec(QStringLiteral("SELECT count(*) FROM \"AR_CORPS\" WHERE \"CorpAcctPassword\" IS NOT NULL"))
                      .text(0, 0),
                  QStringLiteral("0"));
    }
}

struct WriteCase {
    const char* name;
    bool staff;
    const char* sql;
    int rows;  // -1: refused
};

class WriteRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteRules, FollowTheConfinementTriggers)
{
    Session s(GetParam().staff ? staff() : corporate("HARBORHQ", "HARB", "SURG"));
    EXPECT_EQ(s.update(QString::fromUtf8(GetParam().sql)), GetParam().rows) << GetParam().sql;
}

INSTANTIATE_TEST_SUITE_P(
    Pg, WriteRules,
    ::testing::Values(
        WriteCase{"OwnLocationBudget", false,
                  "UPDATE \"AR_CUSTS\" SET \"CorpCurrentBudget\" = 1 WHERE \"Cust Acct\" = 'H100'", 1},
        WriteCase{"OtherDepartmentsBudget", false,
                  "UPDATE \"AR_CUSTS\" SET \"CorpCurrentBudget\" = 1 WHERE \"Cust Acct\" = 'H200'", 0},
        WriteCase{"EveryBudgetMeansOwnOnly", false, "UPDATE \"AR_CUSTS\" SET \"CorpMaxOrderTotal\" = 7", 1},
        WriteCase{"NonWritableColumn", false,
                  "UPDATE \"AR_CUSTS\" SET \"Customer Name\" = 'x' WHERE \"Cust Acct\" = 'H100'", -1},
        WriteCase{"KeyColumn", false, "UPDATE \"OB_ORCTL\" SET \"Cust Acct\" = 'H100' WHERE \"Order #\" = '500002'",
                  -1},
        WriteCase{
            "ReleaseOwnHeldOrder", false,
            "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'N', \"Status\" = 'New Order' WHERE \"Order #\" = '500001'", 1},
        WriteCase{
            "ReleaseAnothersOrder", false,
            "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'N', \"Status\" = 'New Order' WHERE \"Order #\" = '500002'", 0},
        WriteCase{
            "ReleaseOtherDepartmentsOrder", false,
            "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'N', \"Status\" = 'New Order' WHERE \"Order #\" = '500004'", 0},
        WriteCase{
            "ReleaseLockedOrder", false,
            "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'N', \"Status\" = 'New Order' WHERE \"Order #\" = '500003'", 0},
        WriteCase{
            "ReleaseOrdinaryCustomersOrder", false,
            "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'N', \"Status\" = 'New Order' WHERE \"Order #\" = '600001'", 0},
        WriteCase{"ReleaseToAnotherStatus", false,
                  "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'S', \"Status\" = 'Shipped' WHERE \"Order #\" = '500001'",
                  -1},
        WriteCase{"ReleaseHalfway", false,
                  "UPDATE \"OB_ORCTL\" SET \"Status\" = 'New Order' WHERE \"Order #\" = '500001'", -1},
        WriteCase{"OwnAccountRecord", false,
                  "UPDATE \"AR_CORPS\" SET \"CACurrentBudget\" = 5 WHERE \"CorpAcctLogin\" = 'HARBORHQ'", 1},
        WriteCase{"AccountDefaultsOfAnotherLogin", false,
                  "UPDATE \"AR_CORPS\" SET \"CACurrentBudget\" = 5 WHERE \"CorpAcctLogin\" = 'HARBDFLT'", -1},
        WriteCase{"OwnPasswordHash", false,
                  "UPDATE public.\"AR_CORPS\" SET \"CorpAcctPassword\" = '$argon2id$new' WHERE \"CorpAcctLogin\" = "
                  "'HARBORHQ'",
                  1},
        WriteCase{"OwnContractQuantities", false,
                  "UPDATE \"AR_CPROD\" SET \"CorpMaxOrderQty\" = 3 WHERE \"Cust Acct\" = 'H100'", 1},
        WriteCase{"AnothersContractQuantities", false,
                  "UPDATE \"AR_CPROD\" SET \"CorpMaxOrderQty\" = 3 WHERE \"Cust Acct\" = 'G100'", 0},
        WriteCase{"StatementCommentsAreStaffs", false, "UPDATE \"AR_OPTS\" SET \"Statement Comments 1\" = 'x'", -1},
        WriteCase{"StaffStatementComments", true, "UPDATE \"AR_OPTS\" SET \"Statement Comments 1\" = 'x'", 1},
        WriteCase{"StaffReleaseAnyOrder", true,
                  "UPDATE \"OB_ORCTL\" SET \"Status Code\" = 'N' WHERE \"Order #\" = '500002'", 1},
        WriteCase{"StaffNonWritableColumn", true, "UPDATE \"AR_CUSTS\" SET \"Customer Name\" = 'x'", -1},
        WriteCase{"NoDelete", false, "DELETE FROM \"OB_ORCTL\"", -1},
        WriteCase{"NoInsert", true, "INSERT INTO \"EM_USERS\" (\"Mail ID\") VALUES ('X')", -1},
        WriteCase{"NoDdl", true, "CREATE TABLE public.x (y int)", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
