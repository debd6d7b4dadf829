// The demo database: the same options give the same rows, and the small demo
// holds what the demonstrations rely on.
#include "server/db/demodata.h"
#include "server/db/demomodel.h"
#include "server/db/demorandom.h"
#include "server/db/password.h"
#include "server/db/schema.h"
#include "server/db/tests/memorydb.h"

#include "core/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

using davu::server::DemoOptions;

using davu::test::Db;

const QDate kAnchor(2026, 3, 18);

Db demoDatabase(quint64 seed, const QString& filesDir = {})
{
    sqlite3* raw = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a Db; a failed open is recorded and the build goes on.
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    Db db(raw);
    davu::server::createSchema(db.get());
    DemoOptions options;
    options.seed = seed;
    // The anchor is fixed so that every build compared by the seed tests shares it, and the
    // promise SQL below hard-codes the same day, so changing it means changing those texts too.
    options.anchor = kAnchor;
    options.filesDir = filesDir;
    davu::server::loadDemoData(db.get(), options);
    return db;
}

// A digest of every row of every table. Password columns are left out: their
// hashes are salted afresh on every run.
QByteArray digest(sqlite3* db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    sqlite3_stmt* tables = nullptr;
    // Tables are read in name order, so the digest does not depend on the order in which
    // sqlite_master lists them.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QByteArray table(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
        // The table name goes into the hash as well, so the same rows under a different table give
        // a different digest.
        hash.addData(table);
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").constData(), -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                // The name is lowered before the match, so CorpAcctPassword and UserPassword are
                // both skipped.
                if (QByteArray(sqlite3_column_name(rows, c)).toLower().contains("password"))
                    continue;
                // The storage type is read before sqlite3_column_blob, which may convert the
                // value. Hashing the type keeps the integer 1 apart from the text "1", and NULL
                // apart from an empty string, although each pair yields the same bytes.
                const char type = char(sqlite3_column_type(rows, c));
                hash.addData(QByteArrayView(&type, 1));
                const void* bytes = sqlite3_column_blob(rows, c);
                hash.addData(QByteArrayView(static_cast<const char*>(bytes), sqlite3_column_bytes(rows, c)));
            }
        }
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(tables);
    return hash.result();
}

// Steps once and returns the first column of the first row as an integer, or -1 when preparing
// fails (recorded as a failure) or no row comes back. SQLite turns a NULL result into 0, so MIN
// over no rows gives 0. It truncates a real, so a julianday difference of 729.5 gives 729.
qint64 scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
        return -1;
    }
    const qint64 value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
}

// The seed-1 demo that most cases read; its files folder receives the logo.
const QTemporaryDir& smallDemoFiles()
{
    // A function-local static gives one folder for the whole process. smallDemo's build and the
    // logo test both read this path, and the folder is removed when the process exits.
    static const QTemporaryDir dir;
    return dir;
}

sqlite3* smallDemo()
{
    // Built on the first call and reused by every later one. The folder static is constructed
    // during this initializer, so the database is destroyed before the folder. Tests that share
    // this connection must leave its rows as they found them.
    static Db db = demoDatabase(1, smallDemoFiles().path());
    return db.get();
}

// The second build has no files folder, so equal digests also show that writing the logo leaves no
// trace in the rows.
TEST(DemoData, SameSeedGivesTheSameRows) { EXPECT_EQ(digest(smallDemo()), digest(demoDatabase(1).get())); }

TEST(DemoData, AnotherSeedGivesOtherRows) { EXPECT_NE(digest(smallDemo()), digest(demoDatabase(2).get())); }

// A named query with inclusive bounds that the seed-1 demo must meet.
struct Promise {
    const char* name;
    const char* sql;  // yields one number
    // Both bounds are inclusive, checked with GE and LE; equal bounds ask for an exact value, as
    // {3, 3} does for the corporate accounts.
    qint64 min;
    qint64 max;
};

// Wide upper bounds such as 1000 or 100000 only rule out zero, so a bound sized like that asks for
// at least one row. The two location promises share one subquery: it pairs each login with the
// locations of its account, limited to the login's department unless CorpDeptCode is empty, and
// both the fewest and the most must fall in 20 to 60. Dates in these texts must match kAnchor.
const Promise kPromises[] = {
    {"one distributor", "SELECT COUNT(*) FROM SY_Mastr", 1, 1},
    {"remote access allowed and system not locked",
     R"(SELECT COUNT(*) FROM SY_Mastr WHERE SysAllowRemoteAccessFlag = 'Y' AND "System Locked?" = 'N')", 1, 1},
    {"faxes go through the relay", R"(SELECT COUNT(*) FROM SY_Mastr WHERE "Fax Ctrl" = 'RELAY')", 1, 1},
    {"company telephone keeps trailing blanks",
     "SELECT COUNT(*) FROM SY_Mastr WHERE Comp_Telephone LIKE '% ' AND CompanyWebAddress <> ''", 1, 1},
    {"three corporate accounts", "SELECT COUNT(*) FROM AR_CORPS", 3, 3},
    {"one account limited to a department", "SELECT COUNT(*) FROM AR_CORPS WHERE CorpDeptCode = 'SURG'", 1, 1},
    {"two accounts over all departments", "SELECT COUNT(*) FROM AR_CORPS WHERE CorpDeptCode = ''", 2, 2},
    {"one budget year starting in July", "SELECT COUNT(*) FROM AR_CORPS WHERE CABudgetStartMonth = 7", 1, 1},
    {"fewest locations a login sees",
     R"(SELECT MIN(n) FROM (SELECT COUNT(*) AS n FROM AR_CORPS A JOIN AR_CUSTS C ON C.CorpAcctCode = A.CorpAcctCode
        AND (A.CorpDeptCode = '' OR C.CorpDeptCode = A.CorpDeptCode) GROUP BY A.CorpAcctLogin))",
     20, 60},
    {"most locations a login sees",
     R"(SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM AR_CORPS A JOIN AR_CUSTS C ON C.CorpAcctCode = A.CorpAcctCode
        AND (A.CorpDeptCode = '' OR C.CorpDeptCode = A.CorpDeptCode) GROUP BY A.CorpAcctLogin))",
     20, 60},
    {"the department account has locations of other departments",
     "SELECT COUNT(*) FROM AR_CUSTS WHERE CorpAcctCode = 'HARBOR' AND CorpDeptCode <> 'SURG'", 1, 1000},
    {"locations left to the default budget", "SELECT COUNT(*) FROM AR_CUSTS WHERE IFNULL(CorpCurrentBudget, 0) = 0", 1,
     1000},
    {"locations with their own budget", "SELECT COUNT(*) FROM AR_CUSTS WHERE CorpCurrentBudget > 0", 1, 1000},
    {"two locations share a name",
     R"(SELECT COUNT(*) FROM (SELECT "Customer Name" FROM AR_CUSTS GROUP BY CorpAcctCode, "Customer Name"
        HAVING COUNT(*) > 1))",
     1, 1000},
    {"a customer without a billing row",
     R"(SELECT COUNT(*) FROM AR_CUSTS C WHERE NOT EXISTS (SELECT 1 FROM AR_CBILL B WHERE B."Cust Acct" = C."Cust Acct"))",
     1, 1000},
    {"invoice history reaches back two years",
     R"(SELECT julianday('2026-03-18') - julianday(MIN("Invoice Date")) FROM OB_INHST)", 700, 730},
    {"invoices dated on the anchor day", R"(SELECT COUNT(*) FROM OB_INHST WHERE "Invoice Date" = '2026-03-18')", 3,
     1000},
    {"credit memos", "SELECT COUNT(*) FROM OB_INHST WHERE Trx_Type = 'CM' AND \"Merch Total\" < 0", 1, 100000},
    {"every invoice has lines",
     R"(SELECT COUNT(*) FROM OB_INHST H WHERE NOT EXISTS (SELECT 1 FROM OB_LNHST L WHERE L."Invoice #" = H."Invoice #"))",
     0, 0},
    {"merchandise totals add up",
     R"(SELECT COUNT(*) FROM OB_INHST H WHERE ABS("Merch Total" -
        (SELECT SUM(Amount) FROM OB_LNHST L WHERE L."Invoice #" = H."Invoice #")) > 0.005)",
     0, 0},
    {"lines that do not print", R"(SELECT COUNT(*) FROM OB_LNHST WHERE "Invc_Prnt_Line?" = 'N')", 1, 100000},
    {"contracted products without a size code", R"(SELECT COUNT(*) FROM AR_CPROD WHERE "Size Code" IS NULL)", 1,
     100000},
    {"contracted products off the order form", R"(SELECT COUNT(*) FROM AR_CPROD WHERE "Print On Order Form?" = 'N')", 1,
     100000},
    {"contracted products last sold from the history", R"(SELECT COUNT(*) FROM AR_CPROD WHERE "Last Sale" IS NOT NULL)",
     1, 100000},
    {"orders held for approval", R"(SELECT COUNT(*) FROM OB_ORCTL WHERE Status = 'Davu Hold' AND "Status Code" = 'H')",
     3, 1000},
    {"held orders that are locked", R"(SELECT COUNT(*) FROM OB_ORCTL WHERE Status = 'Davu Hold' AND "Locked?" = 'Y')",
     1, 1000},
    {"every order has its ship-to record",
     R"(SELECT COUNT(*) FROM OB_ORCTL T LEFT JOIN OB_ORCUS C ON T."Order #" = C."Order #" WHERE C."Order #" IS NULL)",
     0, 0},
    {"every order has lines",
     R"(SELECT COUNT(*) FROM OB_ORCTL T WHERE NOT EXISTS (SELECT 1 FROM OB_ORDET D WHERE D."Order #" = T."Order #"))",
     0, 0},
    {"open invoices", "SELECT COUNT(*) FROM AR_INCTL", 1, 100000},
    {"balances equal the open invoices",
     R"(SELECT COUNT(*) FROM AR_CUSTS C WHERE ABS(IFNULL("Cur Balance", 0) -
        IFNULL((SELECT SUM("Amt Due") FROM AR_INCTL I WHERE I."Cust Acct" = C."Cust Acct"), 0)) > 0.005)",
     0, 0},
    {"payments on the receivables account",
     R"(SELECT COUNT(*) FROM GL_ACHST G JOIN AR_OPTS O ON G.Major = O."A/R Major" WHERE "Trans Type" = 'PA')", 1,
     100000},
    {"delivery signatures of invoiced orders",
     R"(SELECT COUNT(*) FROM OB_SIGNS S JOIN OB_INHST H ON H."Order #" = S.OrderNum)", 1, 100000},
    {"signature blobs hold three bytes a point",
     "SELECT COUNT(*) FROM OB_SIGNS WHERE LENGTH(SignBlob) <> 3 * SignPixels OR SignPixels < 2", 0, 0},
    {"signatures end a stroke last", "SELECT COUNT(*) FROM OB_SIGNS WHERE HEX(SUBSTR(SignBlob, -1, 1)) <> '03'", 0, 0},
    // What the receivables views show for every account.
    {"accounts without pending orders",
     R"(SELECT COUNT(*) FROM AR_CORPS A WHERE NOT EXISTS (SELECT 1 FROM OB_ORCTL O JOIN AR_CUSTS C
        ON C."Cust Acct" = O."Cust Acct" WHERE C.CorpAcctCode = A.CorpAcctCode))",
     0, 0},
    {"accounts without open invoices",
     R"(SELECT COUNT(*) FROM AR_CORPS A WHERE NOT EXISTS (SELECT 1 FROM AR_INCTL I JOIN AR_CUSTS C
        ON C."Cust Acct" = I."Cust Acct" WHERE C.CorpAcctCode = A.CorpAcctCode))",
     0, 0},
    {"accounts without payments",
     R"(SELECT COUNT(*) FROM AR_CORPS A WHERE NOT EXISTS (SELECT 1 FROM GL_ACHST G JOIN AR_CUSTS C
        ON C."Cust Acct" = G.Sub WHERE C.CorpAcctCode = A.CorpAcctCode AND G."Trans Type" = 'PA'))",
     0, 0},
    {"accounts without delivery signatures",
     R"(SELECT COUNT(*) FROM AR_CORPS A WHERE NOT EXISTS (SELECT 1 FROM OB_SIGNS S JOIN OB_INHST H
        ON H."Order #" = S.OrderNum JOIN AR_CUSTS C ON C."Cust Acct" = H."Cust Acct"
        WHERE C.CorpAcctCode = A.CorpAcctCode))",
     0, 0},
    {"recent invoices without a signature",
     R"(SELECT COUNT(*) FROM OB_INHST H WHERE H."Invoice Date" >= '2026-01-01' AND Trx_Type = 'IN'
        AND NOT EXISTS (SELECT 1 FROM OB_SIGNS S WHERE S.OrderNum = H."Order #"))",
     1, 100000},
    {"order lines that do not print", R"(SELECT COUNT(*) FROM OB_ORDET WHERE "Invc_Prnt_Line?" = 'N')", 1, 100000},
    {"a version that shows the signature page", R"(SELECT COUNT(*) FROM SY_Mastr WHERE "Version Number" > '5.32')", 1,
     1},
    {"statement comments", R"(SELECT COUNT(*) FROM AR_OPTS WHERE "Statement Comments 1" <> '')", 1, 1},
    {"items with notes", R"(SELECT COUNT(*) FROM IC_ITEMS WHERE "Price List Notes" <> '')", 1, 100000},
    {"a mail address for the first account only",
     "SELECT COUNT(*) FROM EM_USERS E JOIN AR_CORPS C ON C.CorpAcctLogin = E.\"Mail ID\"", 1, 1},
    {"staff users", "SELECT COUNT(*) FROM SY_USERS", 1, 100},
};

// One test over the whole table: the demo takes a second to build, and each
// test may run in a process of its own.
TEST(DemoData, SmallDemoHoldsItsPromises)
{
    for (const Promise& promise : kPromises) {
        // Puts the promise's name on any failure raised inside this iteration.
        SCOPED_TRACE(promise.name);
        const qint64 value = scalar(smallDemo(), promise.sql);
        // A failed prepare gives -1, which falls below every minimum here, since none is negative.
        EXPECT_GE(value, promise.min);
        EXPECT_LE(value, promise.max);
    }
}

TEST(DemoData, TextsFitTheirDeclaredWidths)
{
    sqlite3* db = smallDemo();
    sqlite3_stmt* columns = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT m.name, p.name, p.type FROM sqlite_master m, pragma_table_info(m.name) p "
                                 "WHERE m.type = 'table' AND p.type LIKE 'VARCHAR(%'",
                                 -1, &columns, nullptr),
              SQLITE_OK);
    while (sqlite3_step(columns) == SQLITE_ROW) {
        const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(columns, 0)));
        const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(columns, 1)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(columns, 2)));
        // mid(8) drops the eight characters "VARCHAR(" and chopped(1) drops the ")", so
        // "VARCHAR(6)" gives 6.
        const qint64 width = type.mid(8).chopped(1).toLongLong();
        // LENGTH counts characters for text, and IFNULL maps an empty table's NULL maximum to 0.
        const QByteArray sql =
            QStringLiteral("SELECT IFNULL(MAX(LENGTH(\"%1\")), 0) FROM \"%2\"").arg(column, table).toUtf8();
        EXPECT_LE(scalar(db, sql.constData()), width) << table.toStdString() << "." << column.toStdString();
    }
    sqlite3_finalize(columns);
}

// The large account is too slow to generate in a unit test; its plan alone
// shows whether its locations' department codes fit AR_CUSTS.CorpDeptCode,
// which PostgreSQL holds to its width.
TEST(DemoData, EveryAccountsDepartmentCodesFitTheirColumn)
{
    using namespace davu::server;
    // The catalogue comes from its own generator seeded with 1, and all four account kinds are
    // planned against it.
    DemoRandom catalogRandom(1);
    const std::vector<DemoItem> catalog = makeDemoCatalog(catalogRandom);
    for (const DemoAccountKind kind : {DemoAccountKind::Department, DemoAccountKind::AllDepartments,
                                       DemoAccountKind::JulyYear, DemoAccountKind::Large}) {
        DemoAccount account(7);
        account.code = QStringLiteral("CODE");
        account.prefix = QStringLiteral("X");
        // planDemoAccount fills account.locations without touching a database, which keeps even
        // the Large kind cheap here.
        planDemoAccount(account, kind, catalog);
        ASSERT_FALSE(account.locations.empty());
        // longest starts empty, so an account whose locations all have an empty dept yields size 0
        // and passes.
        QString longest;
        for (const DemoLocation& location : account.locations)
            if (location.dept.size() > longest.size())
                longest = location.dept;
        // 6 is the width this test holds for AR_CUSTS.CorpDeptCode.
        EXPECT_LE(longest.size(), 6) << longest.toStdString();
    }
}

TEST(DemoData, SignaturePointsStayOnTheCanvas)
{
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(smallDemo(), "SELECT SignBlob FROM OB_SIGNS", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
        // The blob is walked in triples, and the loop stops once fewer than three bytes remain. A
        // 7-byte blob is read at offsets 0 and 3, and its last byte is skipped.
        for (int i = 0; i + 2 < sqlite3_column_bytes(st, 0); i += 3) {
            // The first two bytes of each triple must lie under 144 and 126, and the third must be
            // at most 3. The promise table separately asks that the final byte be 03.
            ASSERT_LT(p[i], 144);
            ASSERT_LT(p[i + 1], 126);
            ASSERT_LE(p[i + 2], 3);
        }
    }
    sqlite3_finalize(st);
}

TEST(DemoData, PasswordsAreStoredAsHashesOfTheListedOnes)
{
    struct Row {
        const char* sql;
        const char* password;
    };
    // Each row pairs a query for one stored hash with the plain password the demo lists for that
    // login.
    const Row rows[] = {
        {"SELECT CorpAcctPassword FROM AR_CORPS WHERE CorpAcctLogin = 'HARBORHQ'", "harbor-demo"},
        {"SELECT UserPassword FROM SY_USERS WHERE \"User Name\" = 'ADMIN'", "admin-demo"},
    };
    for (const Row& row : rows) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(smallDemo(), row.sql, -1, &st, nullptr), SQLITE_OK);
        // ASSERT ends the test on a missing row, so the value is read only after a row was stepped
        // to.
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << row.sql;
        const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The statement is finalized right after the text is copied into stored, before any check.
        sqlite3_finalize(st);
        // "$argon2id$" opens the PHC string form of an Argon2id hash. Its salt differs on every
        // run, which is why digest skips these columns.
        EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$"))) << row.sql;
        EXPECT_TRUE(davu::server::verifyPassword(QString::fromLatin1(row.password), stored)) << row.sql;
    }
}

TEST(DemoData, WritesTheInvoiceLogoAsJpeg)
{
    // Called first so the logo exists even when this test runs alone in its process.
    smallDemo();
    QImageReader reader(QDir(smallDemoFiles().path()).filePath(QStringLiteral("InvcLogo.jpg")));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // A null image means the file did not decode, and the reader's error text is printed.
    EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
}

TEST(DemoData, RefusesADatabaseThatHoldsData)
{
    // The shared demo already holds rows, so the call must throw before writing anything; other
    // tests in the same process go on reading this database.
    EXPECT_THROW(davu::server::loadDemoData(smallDemo(), DemoOptions{}), davu::Error);
}

TEST(DemoData, RefusesAnUnknownSize)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    Db db(raw);
    // The database is fresh and empty, so the refusal can only come from the size "medium".
    davu::server::createSchema(db.get());
    DemoOptions options;
    options.size = QStringLiteral("medium");
    EXPECT_THROW(davu::server::loadDemoData(db.get(), options), davu::Error);
}

TEST(DemoData, RefusesTooFewCorporateLogins)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("logins.tsv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One corp line and one staff line, tab-separated. The seed-1 demo has three corporate
    // accounts, and a file with one corporate login must be refused.
    file.write("corp\tONE\tpw\tOnly account\nstaff\tADMIN\tpw\tAdmin\n");
    file.close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    Db db(raw);
    davu::server::createSchema(db.get());
    DemoOptions options;
    options.loginsFile = path;
    EXPECT_THROW(davu::server::loadDemoData(db.get(), options), davu::Error);
    // The refusal leaves SY_Mastr without a row.
    EXPECT_EQ(scalar(db.get(), "SELECT COUNT(*) FROM SY_Mastr"), 0);
}

}  // namespace
