/*
 * Exercises the table's cursor, edit buffer, row removal, field lookup and memory use through
 * fourInvoices() and makeTable(). Edits follow the order edit or append, then setValue, then post
 * or cancel; value() reads the pending buffer while valueAt() reads stored rows. The cursor tests
 * walk first, next and prior and check bof, eof and currentRow at both ends. The last tests write
 * thousands of rows or rewrites and bound memoryUsage() against the live data.
 */
#include "dataset/table.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using testing::column0;
using testing::fourInvoices;

TEST(TableCursor, WalksTheVisibleRows)
{
    auto t = fourInvoices();
    // A freshly built table sits at bof on row 0, since makeTable ends with first().
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->currentRow(), 0);
    std::string seen;
    for (t->first(); !t->eof(); t->next())
        seen += t->value("Invoice").toText().toStdString();
    EXPECT_EQ(seen, "A1A2A3A4");
    // Reading past the end gives null rather than throwing. prior() from eof returns to the last
    // row, and prior() from the first row sets bof but keeps currentRow at 0.
    EXPECT_TRUE(t->value("Invoice").isNull()) << "past the end reads null";
    t->prior();
    EXPECT_EQ(t->value("Invoice").toText(), "A4");
    t->first();
    t->prior();
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->currentRow(), 0);
}

TEST(TableCursor, EmptyViewIsAtBothEnds)
{
    auto t = testing::makeTable(testing::invoiceFields(), {});
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    // With no rows the cursor index is -1, and edit and delete have no row to act on.
    EXPECT_EQ(t->currentRow(), -1);
    EXPECT_TRUE(t->isEmpty());
    EXPECT_THROW(t->edit(), DataError);
    EXPECT_THROW(t->deleteRow(), DataError);
}

TEST(TableEdit, AppendGoesToTheEndAndBecomesCurrent)
{
    auto t = fourInvoices();
    t->sort("Invoice", {true});
    t->append();
    t->setValue("Invoice", "A0");
    t->post();
    // The appended row stays last after a descending sort; post does not re-sort, so A0 sits at
    // index 4.
    EXPECT_EQ(column0(*t), "A4,A3,A2,A1,A0");
    EXPECT_EQ(t->currentRow(), 4);
}

TEST(TableEdit, EditChangesOnlyTheCurrentRow)
{
    auto t = fourInvoices();
    t->setCurrentRow(1);
    t->edit();
    t->setValue("OrderTotal", "12.3456");
    // Currency units are ten-thousandths, so 12.3456 is 123456 units. value() reads the edit
    // buffer while valueAt() still sees the stored 80 until post.
    EXPECT_EQ(t->value("OrderTotal").toCurrency(), Currency::fromUnits(123456)) << "reads the edit buffer";
    EXPECT_EQ(t->valueAt(1, 3).toCurrency(), Currency::fromWhole(80)) << "stored row unchanged before post";
    t->post();
    EXPECT_EQ(t->valueAt(1, 3).toCurrency(), Currency::fromUnits(123456));
    EXPECT_EQ(t->valueAt(0, 3).toCurrency(), Currency::fromWhole(150));
}

TEST(TableEdit, CancelDropsTheBuffer)
{
    auto t = fourInvoices();
    t->edit();
    t->setValue("Type", "XX");
    t->cancel();
    EXPECT_EQ(t->value("Type").toText(), "IN");
    t->append();
    t->setValue("Invoice", "Z9");
    t->cancel();
    EXPECT_EQ(t->rowCount(), 4);
}

TEST(TableEdit, MovingTheCursorPostsThePendingEdit)
{
    auto t = fourInvoices();
    t->edit();
    t->setValue("Type", "XX");
    // Moving the cursor posts the pending edit rather than discarding it.
    t->next();
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(t->valueAt(0, 4).toText(), "XX");
}

TEST(TableEdit, ValuesAreConvertedToTheFieldType)
{
    auto t = fourInvoices();
    t->edit();
    // Invoice is a String of size 10, so twelve digits keep only the first ten.
    t->setValue("Invoice", "123456789012");
    EXPECT_EQ(t->value("Invoice").toText(), "1234567890") << "cut to the field's size";
    t->setValue("OrderDate", "2004-06-05");
    EXPECT_EQ(t->value("OrderDate").toDate(), QDate(2004, 6, 5));
    t->setValue("Lines", "7");
    EXPECT_EQ(t->value("Lines").type(), ValueType::Int);
    t->setValue("PONumber", "");
    EXPECT_TRUE(t->isNull(2)) << "empty text is stored as null";
    // 40000 lies outside the SmallInt range of -32768 to 32767.
    EXPECT_THROW(t->setValue("Lines", 40000), DataError) << "small integers are 16-bit";
    EXPECT_THROW(t->setValue("OrderTotal", "lots"), DataError);
    EXPECT_THROW(t->setValue("NoSuchField", 1), DataError);
}

TEST(TableEdit, EveryFieldTypeReadsBackAsStored)
{
    // The stamp carries milliseconds, so the round trip must keep sub-second precision.
    const QDateTime stamp(QDate(2004, 3, 5), QTime(14, 30, 15, 250), Qt::UTC);
    const struct {
        const char* name;
        FieldDef field;
        Value in, out;
    } cases[] = {
        {"string", {"F", FieldType::String, 5}, "abc", "abc"},
        {"accented string",
         {"F", FieldType::String, 5},
         QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
         QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
        {"small integer", {"F", FieldType::SmallInt, 0}, -32768, std::int64_t(-32768)},
        {"integer", {"F", FieldType::Integer, 0}, 2147483647, std::int64_t(2147483647)},
        {"float", {"F", FieldType::Float, 0}, 0.1, 0.1},
        {"currency", {"F", FieldType::Currency, 0}, "-0.0001", Currency::fromUnits(-1)},
        {"date", {"F", FieldType::Date, 0}, QDate(1899, 12, 30), QDate(1899, 12, 30)},
        {"date and time", {"F", FieldType::DateTime, 0}, stamp, stamp},
        {"memo", {"F", FieldType::Memo, 0}, QString(300, 'm'), QString(300, 'm')},
        {"binary", {"F", FieldType::Binary, 0}, QByteArray("\0\1\2", 3), QByteArray("\0\1\2", 3)},
        {"boolean", {"F", FieldType::Boolean, 0}, "Y", true},
        {"null", {"F", FieldType::Integer, 0}, Value(), Value()},
    };
    for (const auto& c : cases) {
        auto t = testing::makeTable({c.field}, {{c.in}});
        EXPECT_EQ(t->value(0), c.out) << c.name;
    }
}

TEST(TableEdit, SettingAValueOutsideAnEditIsAnError)
{
    auto t = fourInvoices();
    EXPECT_THROW(t->setValue("Type", "CM"), DataError);
}

struct DeleteCase {
    const char* name;
    int at;
    const char* left;
    int cursorAfter;
};

TEST(TableEdit, DeleteKeepsTheCursorIndex)
{
    const DeleteCase cases[] = {
        {"first row", 0, "A2,A3,A4", 0},
        {"middle row", 1, "A1,A3,A4", 1},
        {"last row moves to the new last", 3, "A1,A2,A3", 2},
    };
    for (const auto& c : cases) {
        auto t = fourInvoices();
        t->setCurrentRow(c.at);
        t->deleteRow();
        EXPECT_EQ(column0(*t), c.left) << c.name;
        EXPECT_EQ(t->currentRow(), c.cursorAfter) << c.name;
    }
}

TEST(TableEdit, DeletingUnderAFilterRemovesTheRowFromTheTable)
{
    auto t = fourInvoices();
    // Type 'IN' also matches A3's lowercase 'in', so the visible rows are A1, A3 and A4, and row 1
    // is A3. Deleting it removes it from the table, not just from the view.
    t->setFilter("Type = 'IN'");
    t->setFiltered(true);
    t->setCurrentRow(1);  // A3
    t->deleteRow();
    EXPECT_EQ(column0(*t), "A1,A4");
    t->setFiltered(false);
    EXPECT_EQ(column0(*t), "A1,A2,A4");
}

TEST(TableEdit, DeletingAnAppendCancelsIt)
{
    auto t = fourInvoices();
    t->append();
    t->deleteRow();
    EXPECT_EQ(t->rowCount(), 4);
}

TEST(TableRows, RemoveAllAndReopenEmptyTheTable)
{
    auto t = fourInvoices();
    t->removeAll();
    EXPECT_EQ(t->rowCount(), 0);
    testing::addRow(*t, {"B1"});
    // Opening an already open table empties it again: B1, added after removeAll, is gone.
    t->open();
    EXPECT_EQ(t->rowCount(), 0);
    t->close();
    EXPECT_FALSE(t->isOpen());
    EXPECT_THROW(t->append(), DataError);
}

TEST(TableStructure, FieldsAreFoundWithoutRegardToCase)
{
    auto t = fourInvoices();
    EXPECT_EQ(t->fieldIndex(u"ordertotal"), 3);
    EXPECT_EQ(t->fieldIndex(u"Nope"), -1);
    try {
        t->requireField(u"Nope");
        ADD_FAILURE();
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), "Field 'Nope' not found");
    }
    EXPECT_THROW(t->setFields({}), DataError) << "fields change only while closed";
}

TEST(TableRows, HoldsRowsInAtMostTwiceTheirRawBytes)
{
    // Raw bytes: the text's UTF-8 bytes plus eight per number or date.
    auto t = testing::makeTable(testing::invoiceFields(), {});
    std::size_t raw = 0;
    for (int i = 0; i < 5000; ++i) {
        const QString invoice = QString::number(100000 + i), po = QString("PO-%1").arg(i * 7919 % 100000);
        const QString name = QString("Store %1 Springfield").arg(i % 300);
        testing::addRow(*t, {invoice, QDate(2004, 1, 1).addDays(i % 365), po, Currency::fromUnits(i * 1234), "IN",
                             Currency::fromWhole(1000), 1.5, i % 100, name, "XL"});
        // Row 0's allowance: 6 invoice bytes, 4 for PO-0, 2 for IN, 19 for the name, 2 for XL and
        // 48 for the numbers, 81 in all.
        raw += invoice.toUtf8().size() + po.toUtf8().size() + 2 + name.toUtf8().size() + 2 + 6 * 8;
    }
    EXPECT_LE(t->memoryUsage(), 2 * raw);
}

TEST(TableRows, RewritingTextManyTimesDoesNotGrowWithoutBound)
{
    auto t = testing::makeTable({{"Key", FieldType::Integer, 0}, {"Note", FieldType::Memo, 0}}, {{1, "x"}, {2, "y"}});
    const QString note(4000, 'n');
    for (int i = 0; i < 2000; ++i) {
        t->setCurrentRow(i % 2);
        t->edit();
        t->setValue(1, note + QString::number(i));
        t->post();
    }
    // Row 0 was last written at i = 1998 and row 1 at 1999. Memory must follow the live text, not
    // the total ever written.
    EXPECT_EQ(t->valueAt(0, 1).toText(), note + "1998");
    EXPECT_EQ(t->valueAt(1, 1).toText(), note + "1999");
    EXPECT_LT(t->memoryUsage(), std::size_t(4) << 20) << "8 MB of text was written, 8 KB is live";
}

TEST(TableRows, ManyDeletesAndEditsKeepValuesAndMemoryBounded)
{
    auto t = testing::makeTable({{"Key", FieldType::Integer, 0}, {"Name", FieldType::Memo, 0}}, {});
    for (int i = 0; i < 20000; ++i)
        testing::addRow(*t, {i, QString("name %1").arg(i)});
    const std::size_t full = t->memoryUsage();
    // Delete every row but each tenth, and rewrite the names of those left.
    t->first();
    // deleteRow keeps the cursor index, so after a delete the current row is the next original
    // one. The loop index therefore always equals the current row's Key, and only kept rows call
    // next().
    for (int i = 0; i < 20000; ++i) {
        if (i % 10 == 0) {
            t->edit();
            t->setValue(1, QString("renamed %1 with a longer text than before").arg(i));
            t->post();
            t->next();
        } else {
            t->deleteRow();
        }
    }
    ASSERT_EQ(t->rowCount(), 2000);
    for (int r = 0; r < 2000; ++r) {
        ASSERT_EQ(t->valueAt(r, 0).toInt(), r * 10);
        ASSERT_EQ(t->valueAt(r, 1).toText(), QString("renamed %1 with a longer text than before").arg(r * 10));
    }
    EXPECT_LT(t->memoryUsage(), full) << "deleted rows do not stay in memory";
}

}  // namespace
}  // namespace davu
