// `davu --export` end to end: the real program against a real zelmarcd with the
// fixture of session.sql, signed on as BUYER (all departments of ACME) with
// --as-of 2024-03-15. Every expected figure is worked out by hand beside it.
#include "corpsession.h"
#include "programrun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace davu::test {
namespace {

ProgramRun runExport(const TestServer& server, const QString& dir, const QString& user, const QString& password,
                     const QStringList& more = {})
{
    return runProgram(QStringLiteral(DAVU_BINARY),
                      QStringList{u"127.0.0.1:%1"_qs.arg(server.port()), u"--ca"_qs, server.caFile(), u"--export"_qs,
                                  dir, u"--user"_qs, user, u"--password-stdin"_qs}
                          + more,
                      password);
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing %1>").arg(path);
}

class ExportTest : public testing::Test {
protected:
    TestServer server{sessionFixture()};
    QTemporaryDir out;
    void SetUp() override { server.setPassword(u"BUYER"_qs, u"pw-buyer"_qs); }
};

// Budget year from January; today 15 Mar 2024: this year 1 Jan..15 Mar 2024,
// last year 1 Jan..15 Mar 2023, YF = 74/365 = 0.20274 -> 0.2027.
// History from 15 Mar 2024 - 500 days = 1 Nov 2022.
TEST_F(ExportTest, WholeSessionFiguresMatchTheHandCalculation)
{
    const ProgramRun r = runExport(server, out.path(), u"buyer"_qs, u"pw-buyer"_qs, {u"--as-of"_qs, u"2024-03-15"_qs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QDir d(out.path());

    // Defaults of ACME's account row: 1000 / 800 / 250; department WEST: 2000 / 1500 / none.
    // L004: own 0.01 stays; last 0 -> 800; max 0 -> 250. YTD: CM -40 (not an order).
    //       YTDBudget 0.01 x 0.2027 = 0.002027 -> 0.0020; LastYTDBudget 800 x 0.2027 = 162.16.
    // L001: 12000 / 10000 own, max -> 250. YTD: I100 1000 (on 1 Jan) + I101 500.25 (today) = 1500.25, 2 orders;
    //       I102 (31 Dec) in neither window. Last: I103 200 (15 Mar 2023) + I104 -100 CM (1 Jan 2023) = 100, 1 order.
    //       YTDBudget 12000 x 0.2027 = 2432.40; LastYTDBudget 10000 x 0.2027 = 2027.00.
    // L003: department EAST has no row -> account row: own -5 -> 1000, null -> 800, null -> 250.
    //       I107 is dated after today: nothing. 1000 x 0.2027 = 202.70; 800 x 0.2027 = 162.16.
    // L002: WEST row: 0 -> 2000, 0 -> 1500, own max 500. YTD: I105 750.50 on 29 Feb, 1 order.
    //       2000 x 0.2027 = 405.40; 1500 x 0.2027 = 304.05.
    EXPECT_EQ(
        fileText(d.filePath(u"locations.csv"_qs)),
        u"CustAcct,LocationName,City,State,Zip,CorpDeptCode,CustAnnualBudget,CustLastBudget,"
        u"CustMaxOrderTotal,AnnualBudget,LastYearBudget,MaxOrderTotal,YTDNumOrders,YTDPurchases,"
        u"YTDBudget,LastYTDNumOrders,LastYTDPurchases,LastYTDBudget\n"
        u"L004,Credit "
        u"Only,Turku,TX,75001,,0.0100,0.0000,0.0000,0.0100,800.0000,250.0000,0,-40.0000,0.0020,0,0.0000,162.1600\n"
        u"L001,North "
        u"Store,Oslo,OH,44001,,12000.0000,10000.0000,0.0000,12000.0000,10000.0000,250.0000,2,1500.2500,2432.4000,1,100."
        u"0000,2027.0000\n"
        u"L003,North "
        u"Store,Aarhus,ME,04001,EAST,-5.0000,,,1000.0000,800.0000,250.0000,0,0.0000,202.7000,0,0.0000,162.1600\n"
        u"L002,West Store,Bergen,WA,98001,WEST,0.0000,0.0000,500.0000,2000.0000,1500.0000,500.0000,1,750.5000,405.4000,0,0.0000,304.0500\n"_qs);

    // By location name, then invoice number; each with its location's department and maximum.
    EXPECT_EQ(fileText(d.filePath(u"invoices.csv"_qs)),
              u"Invoice,OrderDate,InvoiceDate,PONumber,OrderSource,OrderTotal,Type,CustAcct,LocationName,"
              u"CorpDeptCode,MaxOrderTotal\n"
              u"I106,2024-02-10,2024-02-10,,WEB,-40.0000,CM,L004,Credit Only,,250.0000\n"
              u"I100,2023-12-28,2024-01-01,PO-1,WEB,1000.0000,IN,L001,North Store,,250.0000\n"
              u"I101,2024-03-14,2024-03-15,\"PO \"\"2\"\"\",PHONE,500.2500,IN,L001,North Store,,250.0000\n"
              u"I102,2023-12-30,2023-12-31,\"PO,3\",WEB,300.0000,IN,L001,North Store,,250.0000\n"
              u"I103,2023-03-10,2023-03-15,,WEB,200.0000,IN,L001,North Store,,250.0000\n"
              u"I104,2023-01-01,2023-01-01,,WEB,-100.0000,CM,L001,North Store,,250.0000\n"
              u"I107,2024-03-16,2024-03-16,,WEB,999.0000,IN,L003,North Store,EAST,250.0000\n"
              u"I105,2024-02-28,2024-02-29,PO-5,WEB,750.5000,IN,L002,West Store,WEST,500.0000\n"_qs);

    // By location name, then purchase order number.
    EXPECT_EQ(fileText(d.filePath(u"orders.csv"_qs)),
              u"OrderNum,OrderDate,LocationName,TargetShip,PONumber,OrderSource,OrderTotal,Type,OrderStatus,"
              u"CustAcct,CorpDeptCode,MaxOrderTotal\n"
              u"O2,2024-03-13,North Store,2024-03-19,A,WEB,100.0000,OR,New Order,L001,,250.0000\n"
              u"O1,2024-03-14,North Store,2024-03-20,B,WEB,300.0000,OR,Davu Hold,L001,,250.0000\n"
              u"O3,2024-03-12,West Store,,C,WEB,900.0000,OR,Davu Hold,L002,WEST,500.0000\n"_qs);

    // Gadget (L001): max -3 -> 0; budget 7 x 0.2027 = 1.4189 -> 1; I100 line of 2 -> 2, 1 line.
    // Widget (L001): 200 x 0.2027 = 40.54 -> 41, 100 x 0.2027 = 20.27 -> 20;
    //   this year I100 4 + 4 (two lines, two counts) + I101 -1 (no count) = 7, 2 lines;
    //   last year I103 4, 1 line; I102 in neither window.
    // Widget (L002): I105 10, 1 line. Hidden (not on the order form) is not downloaded.
    EXPECT_EQ(fileText(d.filePath(u"products.csv"_qs)),
              u"CustAcct,ProductCode,SizeCode,Description,LastOrderDate,LastOrderQty,CurrentPrice,MaxOrderQty,"
              u"AnnualBudgetQty,LastYearBudgetQty,LocationName,CorpDeptCode,YTDNumOrders,YTDQty,YTDBudgetQty,"
              u"LastYTDNumOrders,LastYTDQty,LastYTDBudgetQty\n"
              u"L001,P2,,Gadget,2024-01-01,2,4.5000,0,7,0,North Store,,1,2,1,0,0,0\n"
              u"L001,P1,EA,Widget,2024-03-15,1.5,9.9900,10,200,100,North Store,,2,7,41,1,4,20\n"
              u"L002,P1,EA,Widget,2024-02-29,10,9.9900,0,0,0,West Store,WEST,1,10,0,0,0,0\n"_qs);

    // By location, description, newest first; P9 (not contracted), P3 (not on the
    // order form) and the comment line are gone.
    EXPECT_EQ(fileText(d.filePath(u"prodhist.csv"_qs)),
              u"Invoice,ProductCode,SizeCode,OrderQty,MaxOrderQty,Description,InvoiceDate,CustAcct,LocationName,"
              u"CorpDeptCode\n"
              u"I100,P2,,2,0,Gadget,2024-01-01,L001,North Store,\n"
              u"I101,P1,EA,-1,10,Widget,2024-03-15,L001,North Store,\n"
              u"I100,P1,EA,4,10,Widget,2024-01-01,L001,North Store,\n"
              u"I100,P1,EA,4,10,Widget,2024-01-01,L001,North Store,\n"
              u"I102,P1,EA,6,10,Widget,2023-12-31,L001,North Store,\n"
              u"I103,P1,EA,4,10,Widget,2023-03-15,L001,North Store,\n"
              u"I105,P1,EA,10,0,Widget,2024-02-29,L002,West Store,WEST\n"_qs);

    const QJsonObject s = QJsonDocument::fromJson(fileText(d.filePath(u"summary.json"_qs)).toUtf8()).object();
    const struct {
        const char* key;
        const char* value;
    } money[] = {
        {"CYTDPurchases", "2210.7500"},                                  // 1500.25 + 750.50 + 0 - 40
        {"CYTDBudget", "3040.5020"},                                     // 2432.40 + 405.40 + 202.70 + 0.0020
        {"CYTDOverUnder", "-829.7520"},                                  // 2210.75 - 3040.502
        {"LYTDPurchases", "100.0000"},                                   // L001 only
        {"LYTDBudget", "2655.3700"},                                     // 2027.00 + 304.05 + 162.16 + 162.16
        {"LYTDOverUnder", "-2555.3700"}, {"CTotBudget", "50000.0000"},   // the account's own budgets
        {"LTotBudget", "40000.0000"},    {"CSumBudgets", "15000.0100"},  // 12000 + 2000 + 1000 + 0.01
        {"LSumBudgets", "13100.0000"},                                   // 10000 + 1500 + 800 + 800
    };
    for (const auto& m : money)
        EXPECT_EQ(s[QLatin1String(m.key)].toString(), QLatin1String(m.value)) << m.key;
    const struct {
        const char* key;
        int value;
    } counts[] = {
        {"CYTDNumOver", 1},   // L002 750.50 > 405.40
        {"CYTDNumUnder", 3},  // L001, L003, and L004 (-40 < 0.0020)
        {"LYTDNumOver", 0},  {"LYTDNumUnder", 4}, {"NumLocations", 4},
    };
    for (const auto& c : counts)
        EXPECT_EQ(s[QLatin1String(c.key)].toInt(-1), c.value) << c.key;
    EXPECT_EQ(s[u"CYTDDateRange"][u"from"].toString(), u"2024-01-01"_qs);
    EXPECT_EQ(s[u"CYTDDateRange"][u"to"].toString(), u"2024-03-15"_qs);
    EXPECT_EQ(s[u"LYTDDateRange"][u"from"].toString(), u"2023-01-01"_qs);
    EXPECT_EQ(s[u"LYTDDateRange"][u"to"].toString(), u"2023-03-15"_qs);
}

TEST_F(ExportTest, FailuresEndWithAClearMessageAndNoFiles)
{
    const struct {
        const char* name;
        const char* password;
        const char* breakSql;  // run on the database before the export
        int exitCode;
        const char* message;
    } cases[] = {
        {"refused_sign_on", "wrong", nullptr, 3, "refused the sign-on"},
        {"failed_query", "pw-buyer", "ALTER TABLE AR_CPROD DROP COLUMN CorpLastBudgetQty", 1, "CorpLastBudgetQty"},
    };
    for (const auto& c : cases) {
        if (c.breakSql)
            server.exec(QString::fromLatin1(c.breakSql));
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out"_qs);
        const ProgramRun r = runExport(server, target, u"buyer"_qs, QString::fromLatin1(c.password));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(target).filePath(u"summary.json"_qs))) << c.name;
    }
}

TEST_F(ExportTest, LostConnectionIsAnError)
{
    server.kill();
    const ProgramRun r = runExport(server, out.filePath(u"x"_qs), u"buyer"_qs, u"pw-buyer"_qs);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.trimmed().isEmpty());
}

// --format xlsx: the same tables and the summary as sheets of DIR/export.xlsx,
// read back from the workbook's XML.
TEST_F(ExportTest, WorkbookHoldsTypedSheets)
{
    qputenv("LC_ALL", "en_US.UTF-8");  // the money format of the run
    const ProgramRun r = runExport(server, out.path(), u"buyer"_qs, u"pw-buyer"_qs,
                                   {u"--as-of"_qs, u"2024-03-15"_qs, u"--format"_qs, u"xlsx"_qs});
    qunsetenv("LC_ALL");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString book = QDir(out.path()).filePath(u"export.xlsx"_qs);
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath(u"locations.csv"_qs)));

    const QString workbook = zipPart(book, u"xl/workbook.xml"_qs);
    QStringList names;
    static const QRegularExpression sheetName(u"<sheet name=\"([^\"]+)\""_qs);
    for (auto it = sheetName.globalMatch(workbook); it.hasNext();)
        names << it.next().captured(1);
    EXPECT_EQ(names.join(u','), u"locations,invoices,orders,products,prodhist,summary"_qs);

    const struct {
        int sheet;
        const char* cell;
        const char* value;  // as stored: numbers plain, dates as day serials
        bool number;
    } cells[] = {
        {1, "A3", "L001", false},
        {1, "N3", "1500.25", true},  // YTDPurchases of L001
        {1, "O2", "0.002", true},    // YTDBudget of L004, 0.0020
        {1, "M3", "2", true},        // YTDNumOrders
        {2, "C2", "45332", true},    // I106 invoiced 10 Feb 2024
        {2, "F2", "-40", true},      // its credit
        {5, "D2", "2", true},        // first product-history line's quantity
        {6, "A4", "Total Purchases YTD", false},
        {6, "B4", "2210.75", true},
        {6, "C4", "100", true},
        {6, "B2", "45292", true},  // this year's window from 1 Jan 2024
        {6, "B11", "4", true},     // locations
    };
    for (const auto& c : cells) {
        const QString sheet = zipPart(book, u"xl/worksheets/sheet%1.xml"_qs.arg(c.sheet));
        const QString xml = sheetCell(sheet, QString::fromLatin1(c.cell));
        EXPECT_TRUE(xml.contains(u">%1<"_qs.arg(QString::fromLatin1(c.value))))
            << c.sheet << c.cell << ": " << xml.toStdString();
        EXPECT_EQ(xml.contains(u" t=\""_qs), !c.number) << c.sheet << c.cell << ": " << xml.toStdString();
    }
    const QString locations = zipPart(book, u"xl/worksheets/sheet1.xml"_qs);
    EXPECT_TRUE(locations.contains(u"<autoFilter ref=\"A1:R5\"/>"_qs));  // 18 fields, 4 locations
    EXPECT_TRUE(locations.contains(u"state=\"frozen\""_qs));
    EXPECT_TRUE(zipPart(book, u"xl/styles.xml"_qs).contains(u"formatCode=\"&quot;$&quot;#,##0.00;"_qs));
}

TEST(ExportArguments, BadCommandLinesAreRefused)
{
    const struct {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"no_user", {u"--export"_qs, u"d"_qs, u"--password-stdin"_qs}, "--user"},
        {"no_password_stdin", {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs}, "--password-stdin"},
        {"bad_date",
         {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs, u"--password-stdin"_qs, u"--as-of"_qs, u"2024-02-30"_qs},
         "--as-of"},
        {"bad_format",
         {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs, u"--password-stdin"_qs, u"--format"_qs, u"ods"_qs},
         "--format"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(QStringLiteral(DAVU_BINARY), c.args);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
        EXPECT_EQ(p.exitCode(), 2) << c.name;
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QLatin1String(c.message))) << c.name;
    }
}

}  // namespace
}  // namespace davu::test
