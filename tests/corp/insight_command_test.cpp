// `davu --release-preview` and `davu --forecast` end to end: the real program
// against a real zelmarcd with the fixture of session.sql plus a few held orders
// and their lines, signed on as BUYER (all departments of ACME) with --as-of
// 2024-03-15. The location and product figures are those worked out in
// export_test.cpp: YF 0.2027;
//   L001 North Store: YTD 1500.25, to date 2432.40, annual 12000, max 250;
//        Widget P1 EA max 10, YTD 7, to date 41; Gadget P2 (no size) max 0, YTD 2, to date 1.
//   L002 West Store: YTD 750.50, to date 405.40, annual 2000, max 500; Widget without limits.
//   L004 Credit Only: YTD -40, to date 0.0020, annual 0.01, max 250.
#include "corpsession.h"
#include "programrun.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace davu::test {
namespace {

ServerOptions fixture()
{
    ServerOptions o = sessionFixture();
    o.fixtureSql += QStringLiteral(R"(
INSERT INTO OB_ORCTL ("Order #", "Cust Acct", Customer, "Date", "P.O. Number", "Order Source", "Merch Total",
                      Trx_Type, "Status Code", Status, "Locked?")
VALUES ('O4', 'L001', 'North Store', '2024-03-14', 'D', 'WEB', 200, 'OR', 'H', 'Davu Hold', 'N'),
       ('O5', 'L004', 'Credit Only', '2024-03-14', 'E', 'WEB', 100, 'OR', 'H', 'Davu Hold', 'N'),
       ('O6', 'L002', 'West Store',  '2024-03-14', 'F', 'WEB', 900, 'OR', 'H', 'Davu Hold', 'N'),
       ('OX', 'X001', 'Other Shop',  '2024-03-14', 'G', 'WEB', 10,  'OR', 'H', 'Davu Hold', 'N');
INSERT INTO OB_ORDET ("Order #", "Line #", "Line Type", "Prod Code", "Size Code", "## Ordered")
VALUES ('O1', 1, 'I', 'P1', 'EA', 12),
       ('O1', 2, 'C', 'P1', 'EA', 50),
       ('O1', 3, 'R', 'P2', NULL, 1),
       ('O4', 1, 'I', 'P1', 'EA', 5),
       ('O6', 1, 'I', 'P1', 'EA', 3);
)");
    return o;
}

class InsightCommand : public testing::Test {
protected:
    TestServer server{fixture()};
    QTemporaryDir dir;
    void SetUp() override { server.setPassword(u"BUYER"_qs, u"pw-buyer"_qs); }

    ProgramRun run(const QStringList& more, const QString& password = u"pw-buyer"_qs)
    {
        return runProgram(QStringLiteral(DAVU_BINARY),
                          QStringList{u"127.0.0.1:%1"_qs.arg(server.port()), u"--ca"_qs, server.caFile(), u"--user"_qs,
                                      u"buyer"_qs, u"--password-stdin"_qs, u"--as-of"_qs, u"2024-03-15"_qs}
                              + more,
                          password);
    }
};

struct PreviewCase {
    const char* name;
    const char* order;
    const char* expected;
};

const PreviewCase kPreviews[] = {
    // 300 > 250; 1500.25 + 300 = 1800.25 <= 2432.40; Widget 12 > 10 (7 + 12 = 19 <= 41);
    // Gadget has no maximum, 2 + 1 = 3 > 1; the comment line of 50 is no item.
    {"max_order_total_and_both_product_limits", "O1",
     "location\tL001\tNorth Store\n"
     "order total\t300.00\n"
     "ytd purchases\t1500.25\n"
     "ytd after release\t1800.25\n"
     "ytd budget\t2432.40\n"
     "annual budget\t12000.00\n"
     "max order total\t250.00\n"
     "over\tmax order total\t300.00\t250.00\n"
     "over\tproduct max order qty\tP1\tEA\t12\t10\n"
     "over\tproduct ytd budget qty\tP2\t\t3\t1\n"},
    // 200 <= 250; 1700.25 <= 2432.40; Widget 5 <= 10, 7 + 5 = 12 <= 41.
    {"within_every_limit", "O4",
     "location\tL001\tNorth Store\n"
     "order total\t200.00\n"
     "ytd purchases\t1500.25\n"
     "ytd after release\t1700.25\n"
     "ytd budget\t2432.40\n"
     "annual budget\t12000.00\n"
     "max order total\t250.00\n"},
    // -40 + 100 = 60 > 0.0020 and > 0.01; 100 <= 250.
    {"ytd_and_annual_budget", "O5",
     "location\tL004\tCredit Only\n"
     "order total\t100.00\n"
     "ytd purchases\t-40.00\n"
     "ytd after release\t60.00\n"
     "ytd budget\t0.00\n"
     "annual budget\t0.01\n"
     "max order total\t250.00\n"
     "over\tytd budget\t60.00\t0.00\n"
     "over\tannual budget\t60.00\t0.01\n"},
    // 900 > 500; 750.50 + 900 = 1650.50 > 405.40, <= 2000; Widget of L002 has no limits.
    {"max_order_total_and_ytd_budget", "O6",
     "location\tL002\tWest Store\n"
     "order total\t900.00\n"
     "ytd purchases\t750.50\n"
     "ytd after release\t1650.50\n"
     "ytd budget\t405.40\n"
     "annual budget\t2000.00\n"
     "max order total\t500.00\n"
     "over\tmax order total\t900.00\t500.00\n"
     "over\tytd budget\t1650.50\t405.40\n"},
};

TEST_F(InsightCommand, ReleasePreviewPrintsTheFiguresAndEveryLimitPassed)
{
    for (const PreviewCase& c : kPreviews) {
        const ProgramRun o = run({u"--release-preview"_qs, QString::fromLatin1(c.order)});
        EXPECT_EQ(o.exitCode, 0) << c.name << ": " << o.err.toStdString();
        EXPECT_EQ(o.out.toStdString(), std::string(c.expected)) << c.name;
    }
    // Nothing was released: O1 is still held on the server.
    const ProgramRun again = run({u"--release-preview"_qs, u"O1"_qs});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

TEST_F(InsightCommand, ReleasePreviewRefusesWhatThisLoginMayNotRelease)
{
    const struct {
        const char* name;
        const char* order;
    } cases[] = {
        {"released_already", "O2"},  // "New Order"
        {"locked", "O3"},            // held, but locked on the server
        {"other_account", "OX"},     // held, of a location of another account
        {"unknown", "NOPE"},
    };
    for (const auto& c : cases) {
        const ProgramRun o = run({u"--release-preview"_qs, QString::fromLatin1(c.order)});
        EXPECT_EQ(o.exitCode, 3) << c.name << ": " << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty()) << c.name;
        EXPECT_TRUE(o.err.contains(u"is not an order in \"Davu Hold\""_qs)) << c.name << ": " << o.err.toStdString();
    }
    EXPECT_EQ(run({u"--release-preview"_qs, u"O1"_qs}, u"wrong"_qs).exitCode, 4);
}

QJsonObject jsonOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

TEST_F(InsightCommand, ForecastOfOneLocation)
{
    const QString png = dir.filePath(u"west.png"_qs), json = dir.filePath(u"west.json"_qs);
    const ProgramRun o = run({u"--forecast"_qs, u"L002"_qs, u"--out"_qs, png, u"--json"_qs, json});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 400);

    const QJsonObject j = jsonOf(json);
    EXPECT_EQ(j[u"location"].toString(), u"L002"_qs);
    EXPECT_EQ(j[u"budget_start"].toString(), u"2024-01-01"_qs);
    EXPECT_EQ(j[u"annual_budget"].toString(), u"2000.0000"_qs);
    EXPECT_EQ(j[u"ytd_purchases"].toString(), u"750.5000"_qs);  // I105 on 29 Feb
    EXPECT_EQ(j[u"ytd_budget"].toString(), u"405.4000"_qs);
    EXPECT_EQ(j[u"year_fraction"].toString(), u"0.2027"_qs);
    // 750.50 / 0.2027 = 3702.5160; 2000 x 365 / 3702.516 = 197.2 -> day 198 = 17 Jul 2024.
    EXPECT_EQ(j[u"forecast_year_end"].toString(), u"3702.5160"_qs);
    EXPECT_EQ(j[u"budget_reached_on"].toString(), u"2024-07-17"_qs);
    const QJsonArray months = j[u"months"].toArray();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[1][u"month"].toString(), u"2024-02"_qs);
    EXPECT_EQ(months[1][u"purchases"].toString(), u"750.5000"_qs);
    EXPECT_EQ(months[2][u"cumulative"].toString(), u"750.5000"_qs);
    EXPECT_TRUE(months[3][u"cumulative"].isNull());
}

TEST_F(InsightCommand, ForecastOfTheWholeAccount)
{
    const QString png = dir.filePath(u"all.png"_qs), json = dir.filePath(u"all.json"_qs);
    const ProgramRun o = run({u"--forecast"_qs, u"all"_qs, u"--out"_qs, png, u"--json"_qs, json});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QJsonObject j = jsonOf(json);
    EXPECT_EQ(j[u"location"].toString(), u"all"_qs);
    EXPECT_EQ(j[u"annual_budget"].toString(), u"15000.0100"_qs);  // 12000 + 2000 + 1000 + 0.01
    EXPECT_EQ(j[u"ytd_budget"].toString(), u"3040.5020"_qs);      // the summary's budget to date
    // I100 1000 + I101 500.25 + I105 750.50 + I106 -40; I107 is after today, I109 another account's.
    EXPECT_EQ(j[u"ytd_purchases"].toString(), u"2210.7500"_qs);
    // 2210.75 / 0.2027 = 10906.5121; 15000.01 x 365 / 10906.5121 = 502 days: after the year's end.
    EXPECT_EQ(j[u"forecast_year_end"].toString(), u"10906.5121"_qs);
    EXPECT_TRUE(j[u"budget_reached_on"].isNull());
    const struct {
        int index;
        const char* purchases;
        const char* last;
        const char* cumulative;
    } rows[] = {
        {0, "1000.0000", "-100.0000", "1000.0000"},  // I100; last year I104 (CM)
        {1, "710.5000", "0.0000", "1710.5000"},      // I105 750.50 + I106 -40
        {2, "500.2500", "200.0000", "2210.7500"},    // I101; I103; I107 after today
        {11, "0.0000", "300.0000", nullptr},         // I102 on 31 Dec 2023
    };
    const QJsonArray months = j[u"months"].toArray();
    ASSERT_EQ(months.size(), 12);
    for (const auto& r : rows) {
        const QJsonObject m = months[r.index].toObject();
        EXPECT_EQ(m[u"purchases"].toString(), QString::fromLatin1(r.purchases)) << r.index;
        EXPECT_EQ(m[u"last_year_purchases"].toString(), QString::fromLatin1(r.last)) << r.index;
        EXPECT_EQ(m[u"cumulative"].toString(), QString::fromLatin1(r.cumulative ? r.cumulative : "")) << r.index;
    }
    EXPECT_EQ(run({u"--forecast"_qs, u"X001"_qs, u"--out"_qs, png}).exitCode, 3);  // another account's
}

}  // namespace
}  // namespace davu::test
