/*
 * Checks the table's sort against hand-traced small tables and large generated ones. Most cases
 * build a fresh locations() table, call sort with a semicolon-separated field list and one
 * descending flag per key, and compare the visible Id order read by column0. They pin down where
 * nulls go, case-insensitive text, stability within equal keys across repeated sorts, and the
 * cursor and filter after a sort. The last test calls detail::sortRows on a ColumnStore directly
 * and compares two calls that differ only in their last argument.
 */
#include "dataset/table.h"

#include "dataset/tablestore.h"
#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using testing::column0;

// Rows named by their first field so that the expected order reads directly.
std::unique_ptr<Table> locations()
{
    // Every key has ties. r1 and r3 differ only in case, as do r2 and r5. r1, r4 and r6 share
    // YTDQty, date and budget, and r2 and r3 share Invoice 10. Each column's null sits in a
    // different row.
    return testing::makeTable(
        {{"Id", FieldType::String, 4},
         {"LocationName", FieldType::String, 35},
         {"Invoice", FieldType::String, 10},
         {"YTDQty", FieldType::Float, 0},
         {"InvoiceDate", FieldType::Date, 0},
         {"Budget", FieldType::Currency, 0}},
        {
            {"r1", "store b", "9", 5.0, QDate(2004, 1, 2), testing::money("10")},
            {"r2", "Store A", "10", Value(), QDate(2004, 1, 1), Value()},
            {"r3", "STORE B", "10", 7.5, Value(), testing::money("-3")},
            {"r4", Value(), "2", 5.0, QDate(2004, 1, 2), testing::money("10")},
            {"r5", "store a", "1", -2.0, QDate(2003, 12, 31), testing::money("0")},
            {"r6", QString::fromUtf8("\xC3\xA9tal"), "3", 5.0, QDate(2004, 1, 2), testing::money("10")},
        });
}

struct SortCase {
    const char* name;
    const char* fields;
    // One flag per field, in order; an empty vector sorts every key ascending.
    std::vector<bool> descending;
    const char* order;
};

TEST(TableSort, OrdersStablyOnEachKeyAndDirection)
{
    // Worked case, second key breaks ties: LocationName gives r4 (null), then r2,r5 (store a),
    // then r1,r3 (store b), then r6. Invoice then reorders each tie as text, 1 before 10 and 10
    // before 9, giving r4,r5,r2,r3,r1,r6.
    const SortCase cases[] = {
        {"text ignores case, equal names keep their order, null first", "LocationName", {}, "r4,r2,r5,r1,r3,r6"},
        {"descending reverses the key but not the ties", "LocationName", {true}, "r6,r1,r3,r2,r5,r4"},
        {"second key breaks ties", "LocationName;Invoice", {}, "r4,r5,r2,r3,r1,r6"},
        {"mixed directions", "LocationName;Invoice", {false, true}, "r4,r2,r5,r1,r3,r6"},
        {"numbers in text sort as text: 10 before 9", "Invoice", {}, "r5,r2,r3,r4,r6,r1"},
        {"float with an empty value first", "YTDQty", {}, "r2,r5,r1,r4,r6,r3"},
        {"float descending puts the empty value last", "YTDQty", {true}, "r3,r1,r4,r6,r5,r2"},
        {"dates, empty first", "InvoiceDate", {}, "r3,r5,r2,r1,r4,r6"},
        {"currency with negatives and zero", "Budget", {}, "r2,r3,r5,r1,r4,r6"},
        {"newest first then name", "InvoiceDate;LocationName", {true, false}, "r4,r1,r6,r2,r5,r3"},
        {"three keys as the product grid sorts",
         "YTDQty;InvoiceDate;LocationName",
         {true, false, false},
         "r3,r4,r1,r6,r5,r2"},
    };
    for (const auto& c : cases) {
        // A fresh table per case, since a stable sort starts from whatever order the previous sort
        // left.
        auto t = locations();
        t->sort(QString::fromLatin1(c.fields), c.descending);
        EXPECT_EQ(column0(*t), c.order) << c.name;
    }
}

TEST(TableSort, SortingAgainOnEqualKeysKeepsTheCurrentOrder)
{
    auto t = locations();
    t->sort("Invoice");
    const std::string before = column0(*t);
    // Budget gives r2,r3,r5,r4,r6,r1. Sorting on Invoice again must restore the saved order,
    // because its only tie, r2 and r3, is still in that order.
    t->sort("Budget");
    t->sort("Invoice");
    EXPECT_EQ(column0(*t), before);
    // Starting from r5,r2,r3,r4,r6,r1: null r2 comes first, then -2 r5, then the 5.0 tie r4,r6,r1
    // as it stood, then 7.5 r3.
    t->sort("YTDQty");
    EXPECT_EQ(column0(*t), "r2,r5,r4,r6,r1,r3") << "ties keep the previous (invoice) order";
}

TEST(TableSort, MovesToTheFirstRowAndKeepsTheFilter)
{
    auto t = locations();
    t->setFilter("YTDQty = 5");
    t->setFiltered(true);
    t->last();
    t->sort("Invoice", {true});
    EXPECT_EQ(column0(*t), "r1,r6,r4");
    EXPECT_EQ(t->currentRow(), 0);
    t->setFiltered(false);
    // The hidden rows were sorted too: descending text puts 9, 3 and 2 before 10, 10 and 1.
    EXPECT_EQ(column0(*t), "r1,r6,r4,r2,r3,r5");
}

TEST(TableSort, UnknownFieldIsAnErrorAndAnEmptyTableSortsQuietly)
{
    auto t = locations();
    EXPECT_THROW(t->sort("Nope"), DataError);
    auto empty = testing::makeTable(testing::invoiceFields(), {});
    EXPECT_NO_THROW(empty->sort("Invoice"));
}

// Many rows with few distinct keys, as the product history is sorted: every
// row lands after all rows with smaller keys and after the earlier rows with
// equal keys, whether the keys are narrow (names, dates) or wide (any float).
TEST(TableSort, ManyRowsWithRepeatedKeysKeepTheirOrderWithinEqualKeys)
{
    const struct {
        const char* name;
        const char* fields;
        std::vector<bool> descending;
    } cases[] = {
        {"name and date", "LocationName;InvoiceDate", {false, true}},
        {"date, then float with both signs", "InvoiceDate;YTDQty", {false, false}},
        {"float descending then name", "YTDQty;LocationName", {true, false}},
    };
    std::vector<std::vector<Value>> rows;
    // Every 11th name and every 13th quantity is null, and each key takes few values, so ties are
    // common; Id is the index as text. Example, i = 13: name Store 11, null quantity.
    for (int i = 0; i < 3000; ++i) {
        const Value name = i % 11 == 0 ? Value() : Value(QString("Store %1").arg((i * 7) % 40));
        const Value qty = i % 13 == 0 ? Value() : Value(double((i * 31) % 17) - 8.5);
        rows.push_back({QString::number(i), name, "1", qty, QDate(2004, 1, 1).addDays((i * 17) % 90), Value()});
    }
    for (const auto& c : cases) {
        auto t = testing::makeTable(locations()->fields(), rows);
        t->sort(QString::fromLatin1(c.fields), c.descending);
        const QStringList names = QString::fromLatin1(c.fields).split(u';');
        const int f0 = t->fieldIndex(names[0]), f1 = t->fieldIndex(names[1]);
        // Reference comparison. Nulls tie with each other and come first ascending, last
        // descending; text ignores case; the result is negated for a descending key.
        const auto cmp = [&](const Value& a, const Value& b, bool desc) {
            if (a.isNull() || b.isNull())
                return a.isNull() == b.isNull() ? 0 : ((a.isNull() != desc) ? -1 : 1);
            int r = 0;
            if (a.type() == ValueType::Text)
                r = a.toText().compare(b.toText(), Qt::CaseInsensitive);
            else if (a.type() == ValueType::Date)
                r = a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
            else
                r = a.toDouble() < b.toDouble() ? -1 : (b.toDouble() < a.toDouble() ? 1 : 0);
            return desc ? -r : r;
        };
        for (int r = 1; r < t->visibleCount(); ++r) {
            const int a = cmp(t->valueAt(r - 1, f0), t->valueAt(r, f0), c.descending[0]);
            const int b = a != 0 ? a : cmp(t->valueAt(r - 1, f1), t->valueAt(r, f1), c.descending[1]);
            // Rows were appended in Id order, so where both keys tie, a stable sort leaves the
            // smaller Id first.
            ASSERT_LE(b, 0) << c.name << ", row " << r;
            if (b == 0) {
                ASSERT_LT(t->valueAt(r - 1, 0).toInt(), t->valueAt(r, 0).toInt()) << c.name << ", row " << r;
            }
        }
    }
}

// From a given size on, the sort shares its work between two threads; the order
// must be the one a single thread gives, whether the keys fit one word per row
// (names ranked, days) or not (any float), in either direction.
TEST(TableSort, TwoThreadsGiveTheOrderOfOne)
{
    detail::ColumnStore store;
    store.setFields({{"Name", FieldType::String, 20},
                     {"Description", FieldType::Memo, 0},
                     {"Day", FieldType::Date, 0},
                     {"Qty", FieldType::Float, 0}});
    for (int i = 0; i < 700; ++i) {
        const std::uint32_t id = store.appendRow();
        // Names repeat in runs and apart, in both cases, so that equal texts
        // are stored both once and more than once.
        store.set(id, 0, i % 11 == 0 ? Value() : Value(QString(i % 3 ? "Store %1" : "STORE %1").arg((i / 4) % 40)));
        store.set(id, 1, Value(QString::fromUtf8(i % 5 ? "Item %1" : "\xC3\x89tui %1").arg((i * 13) % 97)));
        store.set(id, 2, i % 17 == 0 ? Value() : Value(QDate(2004, 1, 1).addDays((i * 7) % 120)));
        store.set(id, 3, Value(double((i * 31) % 23) / 7.0 - 1.5));
    }
    const struct {
        const char* name;
        std::vector<SortKey> keys;
    } cases[] = {
        {"name, description, newest first", {{0, false}, {1, false}, {2, true}}},
        {"name descending, then day", {{0, true}, {2, false}}},
        {"description alone", {{1, false}}},
        {"float descending, then name (keys too wide for one word)", {{3, true}, {0, false}}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> one, two;
        for (std::uint32_t id = 0; id < store.rowCount(); ++id)
            one.push_back((id * 37) % store.rowCount());  // not in storage order
        two = one;
        // Same input order and keys for both calls; only the last argument differs, the largest
        // size_t against 2.
        detail::sortRows(store, one, c.keys, std::numeric_limits<std::size_t>::max());
        detail::sortRows(store, two, c.keys, 2);
        EXPECT_EQ(one, two) << c.name;
    }
}

}  // namespace
}  // namespace davu
