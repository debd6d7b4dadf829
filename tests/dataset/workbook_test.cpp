// Excel workbooks read back as a spreadsheet program reads them: the sheet XML
// and the styles out of the zip (unzip -p), checked for typed cells (numbers
// without a text type, dates as day serials under a date format), the frozen
// header row, the autofilter and the column widths.
#include "dataset/workbook.h"
#include "programrun.h"
#include "tablefixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace davu {
namespace {

using test::sheetCell;
using test::zipPart;
using testing::addRow;
using testing::invoiceFields;
using testing::makeTable;
using testing::money;

class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QLocale us{QLocale::English, QLocale::UnitedStates};
};

TEST_F(WorkbookTest, CellsAreTypedAndTheHeaderStaysInView)
{
    auto t = makeTable(invoiceFields(), {});
    // Invoice, OrderDate, PONumber, OrderTotal, Type, MaxOrderTotal, Qty, Lines, LocationName, SizeCode
    addRow(*t, {"I100", QDate(2024, 1, 1), "PO,\"1\"", money("1234.5678"), "IN", money("-40"), 1.5, 3, "North Store",
                Value()});
    addRow(*t, {"I101", QDate(2024, 2, 29), Value(), money("0"), "CM", Value(), -1.0, 0, "A much longer location name",
                "EA"});
    const QString path = dir.filePath(u"t.xlsx"_qs);
    writeWorkbook(path, {tableSheet(u"invoices"_qs, *t)}, us);

    EXPECT_TRUE(zipPart(path, u"xl/workbook.xml"_qs).contains(u"name=\"invoices\""_qs));
    const QString sheet = zipPart(path, u"xl/worksheets/sheet1.xml"_qs);
    // Header frozen, autofilter over the header and both rows of the ten columns.
    EXPECT_TRUE(sheet.contains(u"state=\"frozen\""_qs)) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(u"ySplit=\"1\""_qs));
    EXPECT_TRUE(sheet.contains(u"<autoFilter ref=\"A1:J3\"/>"_qs));
    EXPECT_TRUE(sheet.contains(u"<cols>"_qs));

    const struct {
        const char* ref;
        const char* value;
        bool number;
    } cells[] = {
        {"D2", "1234.5678", true},                                          // money: a number
        {"F2", "-40", true},       {"D3", "0", true}, {"G2", "1.5", true},  // quantity
        {"H2", "3", true},                                                  // small integer
        {"B2", "45292", true},                                              // 1 Jan 2024 as a day serial
        {"B3", "45351", true},                                              // 29 Feb 2024
        {"A2", "I100", false},                                              // text
        {"C2", "PO,\"1\"", false},
    };
    for (const auto& c : cells) {
        const QString xml = sheetCell(sheet, QString::fromLatin1(c.ref));
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.value))) << c.ref << ": " << xml.toStdString();
        EXPECT_EQ(xml.contains(u" t=\""_qs), !c.number) << c.ref << ": " << xml.toStdString();
    }
    // Empty values are no cells at all.
    EXPECT_TRUE(sheetCell(sheet, u"C3"_qs).isEmpty());
    EXPECT_TRUE(sheetCell(sheet, u"J2"_qs).isEmpty());

    // The money and date cells carry the formats of the locale.
    const QString styles = zipPart(path, u"xl/styles.xml"_qs);
    EXPECT_TRUE(styles.contains(u"formatCode=\"&quot;$&quot;#,##0.00;&quot;($&quot;#,##0.00&quot;)&quot;\""_qs))
        << styles.toStdString();
    EXPECT_TRUE(styles.contains(u"formatCode=\"m/d/yyyy\""_qs));
    const QRegularExpression style(u" s=\"(\\d+)\""_qs);
    EXPECT_NE(style.match(sheetCell(sheet, u"D2"_qs)).captured(1), style.match(sheetCell(sheet, u"B2"_qs)).captured(1));
}

TEST(WorkbookFormats, MoneyAndDatesFollowTheLocale)
{
    const struct {
        QLocale locale;
        const char* money;
        const char* date;
    } cases[] = {
        // Negative amounts in parentheses, as the locale writes them: ($1.00).
        {QLocale(QLocale::English, QLocale::UnitedStates), "\"$\"#,##0.00;\"($\"#,##0.00\")\"", "m/d/yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "#,##0.00\"\u00a0€\";\"-\"#,##0.00\"\u00a0€\"", "dd.mm.yyyy"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "\"￥\"#,##0;\"(￥\"#,##0\")\"", "yyyy/mm/dd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moneyNumberFormat(c.locale).toStdString(), c.money) << c.locale.name().toStdString();
        EXPECT_EQ(dateNumberFormat(c.locale).toStdString(), c.date) << c.locale.name().toStdString();
    }
}

TEST_F(WorkbookTest, AnUnwritableFileIsAnErrorAndLeavesNothing)
{
    auto t = makeTable(invoiceFields(), {});
    EXPECT_THROW(writeWorkbook(dir.filePath(u"missing/t.xlsx"_qs), {tableSheet(u"invoices"_qs, *t)}, us), Error);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace davu
