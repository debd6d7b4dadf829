// The cells and quoting of the export's CSV files.
#include "davu/csvwriter.h"
#include "core/errors.h"
#include "dataset/table.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace davu {
namespace {

// Currency is stored in units of 1/10000: 12345000 units print as 1234.5000 and -1 unit as
// -0.0001. Floats take their shortest form, and a null prints empty whatever its type.
TEST(CsvCell, EachTypeInItsExportForm)
{
    const struct {
        const char* name;
        Value value;
        FieldType type;
        const char* text;
    } cases[] = {
        {"currency_four_places", Value(Currency::fromUnits(12345000)), FieldType::Currency, "1234.5000"},
        {"negative_currency", Value(Currency::fromUnits(-1)), FieldType::Currency, "-0.0001"},
        {"date_iso", Value(QDate(2024, 2, 29)), FieldType::Date, "2024-02-29"},
        {"float_shortest", Value(1.5), FieldType::Float, "1.5"},
        {"float_whole", Value(-1.0), FieldType::Float, "-1"},
        {"small_integer", Value(41), FieldType::SmallInt, "41"},
        {"text_as_is", Value(u"North Store"_qs), FieldType::String, "North Store"},
        {"null_is_empty", Value(), FieldType::Currency, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvCellText(c.value, c.type).toStdString(), c.text) << c.name;
}

// Quoting is triggered only by a comma, a double quote, a line feed or a carriage return; inner
// double quotes are doubled, and an empty cell stays empty rather than "".
TEST(CsvCell, QuotedOnlyWhenNeeded)
{
    const struct {
        const char* name;
        const char* cell;
        const char* quoted;
    } cases[] = {
        {"plain", "PO-1", "PO-1"},
        {"comma", "PO,3", "\"PO,3\""},
        {"double_quote_doubled", "PO \"2\"", "\"PO \"\"2\"\"\""},
        {"line_feed", "a\nb", "\"a\nb\""},
        {"carriage_return", "a\rb", "\"a\rb\""},
        {"single_quote_left_alone", "O'Brien", "O'Brien"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvQuoted(QString::fromUtf8(c.cell)).toStdString(), c.quoted) << c.name;
}

// The header is the field names, lines end in a line feed alone, non-ASCII text is written as
// UTF-8, and whole currency 1 prints 1.0000.
TEST(CsvTable, HeaderThenVisibleRowsWithLineFeeds)
{
    Table t(u"dbSample"_qs);
    t.setFields({{u"Name"_qs, FieldType::String, 20}, {u"Total"_qs, FieldType::Currency, 0}});
    t.open();
    for (const auto& [name, total] : {std::pair{"Åsa, AB", 1}, std::pair{"Bo", 2}}) {
        t.append();
        t.setValue(0, Value(QString::fromUtf8(name)));
        t.setValue(1, Value(Currency::fromWhole(total)));
        t.post();
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeTableCsv(t, out);
    EXPECT_EQ(QString::fromUtf8(out.data()).toStdString(), "Name,Total\n\"Åsa, AB\",1.0000\nBo,2.0000\n");
}

// The table writer reads stored cells directly; each must come out exactly as
// the cell functions above give it, and, where the file's rules fix the form,
// as written here by hand (nullptr: no rule names the form).
TEST(CsvTable, StoredCellsInTheSameFormAsTheCellFunctions)
{
    // 987654321012345 units print as 98765432101.2345 and -5 units as -0.0005.
    const struct {
        const char* name;
        FieldType type;
        Value value;
        const char* line;
    } cases[] = {
        {"negative_currency_below_one", FieldType::Currency, Value(Currency::fromUnits(-5)), "-0.0005"},
        {"large_currency", FieldType::Currency, Value(Currency::fromUnits(987654321012345)), "98765432101.2345"},
        {"date", FieldType::Date, Value(QDate(1999, 12, 31)), "1999-12-31"},
        {"float_fraction", FieldType::Float, Value(0.1), "0.1"},
        {"float_negative_whole", FieldType::Float, Value(-42.0), "-42"},
        {"float_huge", FieldType::Float, Value(1e20), nullptr},
        {"integer_negative", FieldType::Integer, Value(-70000), "-70000"},
        {"text_with_quote_and_comma", FieldType::String, Value(u"A \"B\", C"_qs), "\"A \"\"B\"\", C\""},
        {"text_with_line_feed", FieldType::Memo, Value(u"two\nlines"_qs), "\"two\nlines\""},
        {"text_not_ascii", FieldType::String, Value(QString::fromUtf8("K\xC3\xB6ln")), "K\xC3\xB6ln"},
        // Outgrows the text's first buffer after the header is in it.
        {"memo_longer_than_a_buffer_quoted", FieldType::Memo, Value(QString(100000, u'x') + u"\""_qs), nullptr},
        {"boolean", FieldType::Boolean, Value(true), nullptr},
        {"empty", FieldType::Float, Value(), ""},
    };
    for (const auto& c : cases) {
        Table t(u"dbCell"_qs);
        t.setFields({{u"Cell"_qs, c.type, 0}});
        t.open();
        t.append();
        t.setValue(0, c.value);
        t.post();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeTableCsv(t, out);
        // The expected line is the stored value passed through csvCellText and then csvQuoted,
        // under the header "Cell".
        const QByteArray want = "Cell\n" + csvQuoted(csvCellText(t.valueAt(0, 0), c.type)).toUtf8() + "\n";
        EXPECT_EQ(out.data().toStdString(), want.toStdString()) << c.name;
        if (c.line) {
            EXPECT_EQ(out.data().toStdString(), "Cell\n" + std::string(c.line) + "\n") << c.name;
        }
    }
}

// Each date row must print its own day, even when a day repeats after a different one.
TEST(CsvTable, EachRowGetsItsOwnDay)
{
    Table t(u"dbDays"_qs);
    t.setFields({{u"Day"_qs, FieldType::Date, 0}});
    t.open();
    const QDate first(2001, 5, 6);
    // Days 4096 apart, repeated, and the year's edges.
    for (const QDate& d :
         {first, first.addDays(4096), first, first.addDays(1), QDate(1999, 12, 31), QDate(2000, 1, 1)}) {
        t.append();
        t.setValue(0, Value(d));
        t.post();
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeTableCsv(t, out);
    EXPECT_EQ(out.data().toStdString(),
              "Day\n2001-05-06\n2012-07-23\n2001-05-06\n2001-05-07\n1999-12-31\n2000-01-01\n");
}

// A large table is made into text a block of rows at a time on two threads; the
// file must be the one a single thread writes, with as many blocks as rows and
// with a block longer than the rest.
TEST(CsvTable, BlocksOnTwoThreadsWriteTheSameBytes)
{
    Table t(u"dbLines"_qs);
    t.setFields({{u"Invoice"_qs, FieldType::String, 10},
                 {u"Description"_qs, FieldType::Memo, 0},
                 {u"InvoiceDate"_qs, FieldType::Date, 0},
                 {u"OrderTotal"_qs, FieldType::Currency, 0},
                 {u"OrderQty"_qs, FieldType::Float, 0}});
    t.open();
    // 97 rows: every seventh leaves Description null, the others alternate quoted, comma-holding
    // text with non-ASCII text; totals start at -40.0000 and cross zero; quantities alternate odd
    // whole numbers and eighths.
    for (int i = 0; i < 97; ++i) {
        t.append();
        t.setValue(0, Value(QString::number(1000 + i)));
        if (i % 7)
            t.setValue(1, Value(i % 3 ? u"Paper, %1 \"A4\""_qs.arg(i) : QString::fromUtf8("K\xC3\xB6ln %1").arg(i)));
        t.setValue(2, Value(QDate(2003, 1, 1).addDays(i * 5)));
        t.setValue(3, Value(Currency::fromUnits(i * 12345 - 400000)));
        t.setValue(4, Value(i % 2 ? double(i) : i / 8.0));
        t.post();
    }
    QBuffer single;
    single.open(QIODevice::WriteOnly);
    // The last argument is rows per block; all 97 in one block gives the reference bytes.
    writeTableCsv(t, single, t.visibleCount());
    // The header plus 97 rows; no cell holds a line feed, so each line feed ends one line.
    ASSERT_EQ(single.data().count('\n'), 98);
    // One row a block gives 97 blocks, as many as rows; four gives 24 full blocks and a one-row
    // block; 64 gives a 64-row block longer than the 33-row rest.
    for (const int perBlock : {1, 4, 64}) {
        QBuffer blocks;
        blocks.open(QIODevice::WriteOnly);
        writeTableCsv(t, blocks, perBlock);
        EXPECT_EQ(blocks.data().toStdString(), single.data().toStdString()) << perBlock << " rows a block";
    }
}

// A device that takes a few writes and then fails.
class FailingDevice final : public QIODevice {
public:
    // Each write succeeds until writes_ runs out; from then on every write sets "disk full" and
    // returns -1.
    explicit FailingDevice(int writes) : writes_(writes) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        if (writes_-- > 0)
            return size;
        setErrorString(u"disk full"_qs);
        return -1;
    }

private:
    int writes_;
};

TEST(CsvTable, AFailedWriteIsAnErrorNamingTheDeviceAtAnyBlock)
{
    Table t(u"dbLines"_qs);
    t.setFields({{u"Invoice"_qs, FieldType::String, 10}});
    t.open();
    for (int i = 0; i < 50; ++i) {
        t.append();
        t.setValue(0, Value(QString::number(i)));
        t.post();
    }
    // One write on a single thread; the header and 13 blocks of 4 rows on two.
    const struct {
        int writes;
        int perBlock;
    } cases[] = {{0, 1000}, {0, 4}, {1, 4}, {5, 4}, {13, 4}};
    for (const auto& c : cases) {
        FailingDevice out(c.writes);
        try {
            writeTableCsv(t, out, c.perBlock);
            // Reached only when writeTableCsv returned without throwing.
            ADD_FAILURE() << c.writes << " writes, " << c.perBlock << " rows a block: no error";
        } catch (const Error& e) {
            // The error text must carry the device's own error string.
            EXPECT_TRUE(e.text().contains(u"disk full"_qs)) << e.text().toStdString();
        }
    }
}

}  // namespace
}  // namespace davu
