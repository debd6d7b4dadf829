/*
 * Tests TableModel, the item model a DataGrid shows over a Table, together with formatCell, which
 * turns one value into display text for a column format and locale. The model follows the table's
 * filter, sort, edits, deletions and clearing; QAbstractItemModelTester checks every change for
 * consistency. Titles, alignment and formats come from the column list passed to the model. A
 * table whose controls are disabled sends the model nothing until it is enabled again. The grid's
 * current row and the table's cursor move together in both directions.
 */
#include "gridfixture.h"
#include "modal.h"
#include "ui/kit/datagrid.h"
#include "ui/kit/tablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::ui;
using davu::test::fourStores;

namespace {

using davu::test::kUs;
// German locale, used for the decimal comma, the dot grouping and the day-first date.
const QLocale kDe(QLocale::German, QLocale::Germany);

// Reads the display role of one column, top row first, through the model rather than the table.
QStringList columnTexts(const TableModel& m, int column)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, column).data().toString();
    return out;
}

TEST(TableModel, StaysConsistentThroughFilterSortEditAndRemoval)
{
    auto t = fourStores();
    TableModel m(*t, test::storeColumns(), kUs);
    // Fatal mode aborts at the first inconsistency between the model's signals and its data.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The filter matches "oh" regardless of case, leaving two of the four stores.
    t->setFilter(QStringLiteral("State = 'oh'"));
    t->setFiltered(true);
    EXPECT_EQ(m.rowCount(), 2);
    t->sort(u"LocationName");
    EXPECT_EQ(columnTexts(m, 0), (QStringList{"Mill Street", "Store 12"}));
    // After the filter is removed, the first row is edited. Posting must update the model's cell.
    t->setFiltered(false);
    t->first();
    t->edit();
    t->setValue(u"LocationName", Value("Airport Way East"));
    t->post();
    EXPECT_EQ(m.index(0, 0).data().toString(), "Airport Way East");
    // Deletes the current row: 4 becomes 3.
    t->deleteRow();
    EXPECT_EQ(m.rowCount(), 3);
    t->removeAll();
    EXPECT_EQ(m.rowCount(), 0);
}

struct CellCase {
    const char* name;
    Value value;
    CellFormat format;
    QLocale locale;
    QString shown;
};

class CellFormatting : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellFormatting, ShowsValuesInTheUsersLocale)
{
    const CellCase& c = GetParam();
    EXPECT_EQ(formatCell(c.value, c.format, c.locale), c.shown);
}

// Currency units are ten-thousandths: 12345678 is 1234.5678, shown as $1,234.57. 1250 is 0.125,
// which rounds half to even to $0.12. -502500 is -50.25, shown in parentheses. The yen case has no
// decimals: 12345000 is 1234.5, which rounds to the even 1234.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellFormatting,
    ::testing::Values(CellCase{"money_in_the_locales_money_form", Value(Currency::fromUnits(12345678)),
                               CellFormat::Money, kUs, "$1,234.57"},
                      CellCase{"fixed_two_decimals_of_a_float_price", Value(1234.5), CellFormat::Fixed2, kUs,
                               "1,234.50"},
                      CellCase{"money_half_to_even", Value(Currency::fromUnits(1250)), CellFormat::Money, kUs, "$0.12"},
                      CellCase{"money_negative_in_the_locales_form", Value(Currency::fromUnits(-502500)),
                               CellFormat::Money, kUs, "($50.25)"},
                      CellCase{"money_german_form", Value(Currency::fromUnits(150000000)), CellFormat::Money, kDe,
                               "15.000,00\u00a0€"},
                      CellCase{"money_with_the_currencys_decimals", Value(Currency::fromUnits(12345000)),
                               CellFormat::Money, QLocale(QLocale::Japanese, QLocale::Japan), "￥1,234"},
                      CellCase{"date_short_us", Value(QDate(2024, 3, 15)), CellFormat::Date, kUs, "3/15/24"},
                      CellCase{"date_short_german", Value(QDate(2024, 3, 15)), CellFormat::Date, kDe, "15.03.24"},
                      CellCase{"null_is_empty", Value(), CellFormat::Money, kUs, ""},
                      CellCase{"small_integer_without_grouping", Value(12000), CellFormat::Number, kUs, "12000"},
                      CellCase{"float_without_trailing_zeros", Value(2.5), CellFormat::Number, kUs, "2.5"},
                      CellCase{"text_as_is", Value("O'Brien"), CellFormat::Text, kUs, "O'Brien"}),
    [](const auto& info) { return std::string(info.param.name); });

// Column 1 is centred, the money column right-aligned and the text column left-aligned. A null
// money cell shows as empty, and a date shows in the short US form.
TEST(TableModel, TitlesAlignmentAndFormatsFollowTheColumns)
{
    auto t = fourStores();
    TableModel m(*t, test::storeColumns(), kUs);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "LocationName");
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "Purchases YTD");
    EXPECT_EQ(m.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_TRUE(m.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(m.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    EXPECT_EQ(columnTexts(m, 2), (QStringList{"$1,200.50", "$15,000.00", "", "($50.25)"}));
    EXPECT_EQ(m.index(1, 4).data().toString(), "2/14/24");
}

TEST(TableModel, SuspendedTableRepaintsOnceWhenResumed)
{
    auto t = fourStores();
    TableModel m(*t, test::storeColumns(), kUs);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
    // From here on, adds and edits notify the model of nothing.
    t->disableControls();
    for (int i = 0; i < 50; ++i)
        test::addStore(*t, {"Depot", "KY", "1.0000", 1, QDate(2024, 1, 2), 1});
    t->first();
    while (!t->eof()) {
        t->edit();
        t->setValue(u"YTDNumOrders", Value(9));
        t->post();
        t->next();
    }
    // 4 rows, even though the table now holds 54.
    EXPECT_EQ(m.rowCount(), 4) << "the view keeps the rows it was told of until the table resumes";
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    t->enableControls();
    // Resuming sends one model reset instead of a signal per change.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.rowCount(), 54);
}

TEST(DataGrid, CurrentRowAndTableCursorAreOne)
{
    auto t = fourStores();
    TableModel m(*t, test::storeColumns(), kUs);
    DataGrid grid;
    grid.setTableModel(&m);
    // Choosing a cell moves the table cursor to that row.
    grid.setCurrentIndex(m.index(2, 3));
    EXPECT_EQ(t->currentRow(), 2);
    EXPECT_EQ(t->value(u"LocationName").toText(), "Mill Street");
    // Moving the table moves the grid's row, but not its column.
    ASSERT_TRUE(t->locate(u"LocationName", {Value("Harbor Road")}));
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentIndex().column(), 3) << "the grid keeps its column when the table moves";
    // After sorting, the current record lands on row 0 and column 3 stays selected.
    t->sort(u"LocationName");
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.selectedField(), "YTDNumOrders");
}

// An opened table with fields but no rows.
TEST(DataGrid, EmptyTableHasNoCurrentRow)
{
    Table t(QStringLiteral("dbEmpty"));
    t.setFields(test::storeFields());
    t.open();
    TableModel m(t, test::storeColumns(), kUs);
    DataGrid grid;
    grid.setTableModel(&m);
    EXPECT_FALSE(grid.currentIndex().isValid());
    // Even with no current cell, the selected column reads 0.
    EXPECT_EQ(grid.selectedColumn(), 0);
}

}  // namespace
