/*
 * Tests the raw cell access of a table, which reads and appends rows as RawCell values: a null
 * flag plus a number, a real or UTF-8 bytes, depending on field type. Dates travel as Julian day
 * numbers, currency as ten-thousandths, and text as bytes cut to the field's size in characters;
 * empty values and empty text read back as null. An append can also name, per field, an earlier
 * row or a stored text place to share. The tests check that shared texts stay per row through
 * later edits, deletes and refused appends.
 */
#include "dataset/table.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

std::vector<FieldDef> lineFields()
{
    return {{"Invoice", FieldType::String, 4}, {"Qty", FieldType::Float, 0},      {"Max", FieldType::SmallInt, 0},
            {"Day", FieldType::Date, 0},       {"Price", FieldType::Currency, 0}, {"Note", FieldType::Memo, 0}};
}

TEST(TableRawCells, ReadBackWhatTheEditProtocolStored)
{
    auto t = testing::makeTable(
        lineFields(), {
                          {"A1", 2.5, 7, QDate(2004, 3, 1), testing::money("-1.25"), QString::fromUtf8("caf\xC3\xA9")},
                          {Value(), Value(), Value(), Value(), Value(), ""},
                      });
    // Reads the first row one cell at a time.
    const Table::RawCell full[] = {t->rawAt(0, 0), t->rawAt(0, 1), t->rawAt(0, 2),
                                   t->rawAt(0, 3), t->rawAt(0, 4), t->rawAt(0, 5)};
    EXPECT_EQ(full[0].bytes, "A1");
    EXPECT_EQ(full[1].real, 2.5);
    EXPECT_EQ(full[2].num, 7);
    // A date reads as its Julian day number.
    EXPECT_EQ(full[3].num, QDate(2004, 3, 1).toJulianDay());
    // The currency -1.25 reads as -12500, counted in ten-thousandths.
    EXPECT_EQ(full[4].num, -12500);
    EXPECT_EQ(full[5].bytes, "caf\xC3\xA9");
    for (int f = 0; f < 6; ++f) {
        EXPECT_FALSE(full[f].null) << f;
        EXPECT_TRUE(t->rawAt(1, f).null) << "empty values and empty text are null: field " << f;
        EXPECT_TRUE(t->rawAt(2, f).null) << "past the last row: field " << f;
    }
    // Field 6 is one past the six fields and throws, whereas rows past the end read as null.
    EXPECT_THROW(t->rawAt(0, 6), DataError);
}

// A whole row at once reads as its cells one by one, past the last row too.
TEST(TableRawCells, ARowReadsAsItsCells)
{
    auto t = testing::makeTable(
        lineFields(), {
                          {"A1", 2.5, 7, QDate(2004, 3, 1), testing::money("-1.25"), QString::fromUtf8("caf\xC3\xA9")},
                          {Value(), Value(), Value(), Value(), Value(), ""},
                      });
    for (int row = 0; row < 3; ++row) {
        Table::RawCell cells[6];
        cells[0].null = false;  // overwritten even past the last row
        // rawRow fills all six cells of the array in one call and must agree with rawAt for every
        // row, including row 2 past the end.
        t->rawRow(row, cells);
        for (int f = 0; f < 6; ++f) {
            const Table::RawCell one = t->rawAt(row, f);
            EXPECT_EQ(cells[f].null, one.null) << row << "/" << f;
            EXPECT_EQ(cells[f].num, one.num) << row << "/" << f;
            EXPECT_EQ(cells[f].real, one.real) << row << "/" << f;
            EXPECT_EQ(cells[f].bytes, one.bytes) << row << "/" << f;
        }
    }
}

TEST(TableRawCells, AppendedCellsReadAsValues)
{
    struct Case {
        const char* name;
        Table::RawCell cell;
        int field;
        Value expected;
    };
    // Each helper builds one non-null cell that carries a single kind of payload.
    auto text = [](std::string_view s) {
        Table::RawCell c;
        c.null = false;
        c.bytes = s;
        return c;
    };
    auto num = [](std::int64_t n) {
        Table::RawCell c;
        c.null = false;
        c.num = n;
        return c;
    };
    Table::RawCell real;
    real.null = false;
    real.real = -0.75;
    // Field 0 holds 4 characters, so the five-character, eight-byte "éééxy" is cut to "éééx",
    // counting characters rather than bytes.
    const Case cases[] = {
        {"short text as is", text("B7"), 0, Value(QString("B7"))},
        {"text longer than the field is cut to its characters", text("\xC3\xA9\xC3\xA9\xC3\xA9xy"), 0,
         Value(QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9x"))},
        {"empty text is null", text(""), 0, Value()},
        {"float", real, 1, Value(-0.75)},
        {"small integer", num(-3), 2, Value(std::int64_t(-3))},
        {"date from its day number", num(QDate(2010, 12, 31).toJulianDay()), 3, Value(QDate(2010, 12, 31))},
        {"currency from ten-thousandths", num(1234500), 4, Value(Currency::fromUnits(1234500))},
        {"memo has no size", text("a longer note, with a comma"), 5, Value(QString("a longer note, with a comma"))},
        {"null cell", Table::RawCell(), 4, Value()},
    };
    for (const Case& c : cases) {
        auto t = testing::makeTable(lineFields(), {});
        // Every field except the tested one is a default RawCell, which the null-cell case shows
        // reads as null.
        std::vector<Table::RawCell> row(6);
        row[std::size_t(c.field)] = c.cell;
        t->appendRawCells(row.data());
        ASSERT_EQ(t->rowCount(), 1) << c.name;
        EXPECT_EQ(t->valueAt(0, c.field), c.expected) << c.name;
    }
    // A default-constructed table with only its fields set refuses raw appends with a DataError.
    Table closed;
    closed.setFields(lineFields());
    std::vector<Table::RawCell> row(6);
    EXPECT_THROW(closed.appendRawCells(row.data()), DataError);
}

// Texts repeated across many rows share their stored bytes; every row still
// reads its own value after other rows holding the same text are changed.
TEST(TableRawCells, RepeatedTextsStayPerRowThroughEditsAndDeletes)
{
    auto t = testing::makeTable({{"Key", FieldType::Integer, 0}, {"Name", FieldType::String, 35}}, {});
    // Names repeat across rows: multiples of 7 use i % 3 and the other rows use (i / 5) % 40, so
    // rows 12 and 14 both read Store 2.
    const auto nameOf = [](int i) { return QString("Store %1").arg(i % 7 == 0 ? i % 3 : (i / 5) % 40); };
    for (int i = 0; i < 6000; ++i)
        testing::addRow(*t, {i, nameOf(i)});
    struct Step {
        const char* name;
        int every;
        QString text;
    };
    const Step steps[] = {
        {"a shared name rewritten in some rows", 9, "Renamed"},
        {"a shared name emptied in others", 13, ""},
        {"a name rewritten to one other rows hold", 17, "Store 2"},
    };
    // The expected text of every row, updated alongside each edit.
    std::vector<QString> want(6000);
    for (int i = 0; i < 6000; ++i)
        want[std::size_t(i)] = nameOf(i);
    for (const Step& s : steps) {
        // Every ninth, thirteenth or seventeenth row is rewritten, then all 6000 rows are
        // compared, so an edit that changed a shared text for other rows would show.
        for (int i = 0; i < 6000; i += s.every) {
            t->setCurrentRow(i);
            t->edit();
            t->setValue(1, s.text);
            t->post();
            want[std::size_t(i)] = s.text;
        }
        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ(t->valueAt(i, 1).toText(), want[std::size_t(i)]) << s.name << ", row " << i;
    }
    // Deleting most rows rebuilds the storage; the survivors keep their names.
    t->first();
    // Starting at row 0, the cursor steps past each row whose original index is a multiple of 4
    // and deletes the rest. That leaves 1500 rows, and survivor r was original row r * 4.
    for (int i = 0; i < 6000; ++i) {
        if (i % 4 == 0)
            t->next();
        else
            t->deleteRow();
    }
    ASSERT_EQ(t->rowCount(), 1500);
    for (int r = 0; r < 1500; ++r)
        ASSERT_EQ(t->valueAt(r, 1).toText(), want[std::size_t(r * 4)]) << "after deletes, row " << r;
}

// Texts given by where they lie (storedText) read as the cells given; where no
// text lies there (an empty cell's place, a place past the column's text) the
// cell's own bytes are stored instead.
TEST(TableRawCells, TextsSharedByWhereTheyLieReadAsGiven)
{
    auto t = testing::makeTable(lineFields(), {});
    Table::RawCell first[6] = {};
    first[0].null = false;
    first[0].bytes = "A1";
    // With a null second argument the row is appended from its cells alone; the returned number
    // identifies the row to storedText and rawAt.
    const std::uint32_t a = t->appendRawCells(first, nullptr);
    EXPECT_EQ(t->storedText(a, 5), Table::kNoRow) << "an empty cell has no text";

    const struct {
        const char* name;
        std::uint32_t at;
    } cases[] = {
        {"the_first_rows_text", t->storedText(a, 0)},
        {"an_empty_cells_place", t->storedText(a, 5)},
        {"past_the_columns_text", 1u << 30},
    };
    for (const auto& c : cases) {
        Table::RawCell row[6] = {};
        row[0].null = false;
        row[0].bytes = "A1";
        row[5].null = false;
        row[5].bytes = "note";
        // Only field 0 is given a place; kNoRow for the other fields stores their bytes as given.
        const std::uint32_t at[6] = {c.at, Table::kNoRow, Table::kNoRow, Table::kNoRow, Table::kNoRow, Table::kNoRow};
        // In every case the row reads back A1 and note: shared where a text lies at the given
        // place, taken from the cell otherwise.
        const std::uint32_t b = t->appendRawCells(row, nullptr, at);
        EXPECT_EQ(t->rawAt(int(b), 0).bytes, "A1") << c.name;
        EXPECT_EQ(t->rawAt(int(b), 5).bytes, "note") << c.name;
    }
}

// A row appended with texts taken from earlier rows reads as the cells given,
// and keeps them when the earlier row is edited afterwards.
TEST(TableRawCells, TextsSharedWithEarlierRowsReadAsGiven)
{
    auto t = testing::makeTable(lineFields(), {});
    const auto cell = [](const char* text) {
        Table::RawCell c;
        c.null = text == nullptr;
        if (text)
            c.bytes = text;
        return c;
    };
    // Field 5 of the first row is null, so the second row has no text to take from it there.
    Table::RawCell first[6] = {cell("A1"), {}, {}, {}, {}, cell(nullptr)};
    first[2].null = false;
    first[2].num = 7;
    const std::uint32_t a = t->appendRawCells(first, nullptr);
    // The invoice from the first row; the note has no text there, so it is
    // stored as given; the number is not text and is stored as given.
    Table::RawCell second[6] = {cell("A1"), {}, {}, {}, {}, cell("note")};
    second[2].null = false;
    second[2].num = 9;
    // Fields 0, 2 and 5 name row a. The invoice text is shared, while the number and the note,
    // which row a lacks as text, come from the cells.
    const std::uint32_t from[6] = {a, Table::kNoRow, a, Table::kNoRow, Table::kNoRow, a};
    const std::uint32_t b = t->appendRawCells(second, from);
    EXPECT_NE(a, b);
    // b + 1 names no appended row, so the append throws and adds nothing.
    const std::uint32_t unknown[6] = {b + 1, Table::kNoRow, Table::kNoRow, Table::kNoRow, Table::kNoRow, Table::kNoRow};
    EXPECT_THROW(t->appendRawCells(second, unknown), DataError);
    ASSERT_EQ(t->visibleCount(), 2) << "a refused row is not half appended";

    t->first();
    t->edit();
    // Editing row a afterwards must not change the text that row b took from it.
    t->setValue(0, Value(u"Z9"_qs));
    t->post();
    EXPECT_EQ(t->rawAt(0, 0).bytes, "Z9");
    EXPECT_EQ(t->rawAt(1, 0).bytes, "A1");
    EXPECT_EQ(t->rawAt(1, 2).num, 9);
    EXPECT_EQ(t->rawAt(1, 5).bytes, "note");
}

}  // namespace
}  // namespace davu
