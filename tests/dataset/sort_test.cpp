#include "dataset/table.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using testing::column0;

// Rows named by their first field so that the expected order reads directly.
std::unique_ptr<Table> locations()
{
    return testing::makeTable(
        {{"Id", FieldType::String, 4}, {"LocationName", FieldType::String, 35}, {"Invoice", FieldType::String, 10},
         {"YTDQty", FieldType::Float, 0}, {"InvoiceDate", FieldType::Date, 0}, {"Budget", FieldType::Currency, 0}},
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
    std::vector<bool> descending;
    const char* order;
};

TEST(TableSort, OrdersStablyOnEachKeyAndDirection)
{
    const SortCase cases[] = {
        {"text ignores case, equal names keep their order, null first", "LocationName", {},
         "r4,r2,r5,r1,r3,r6"},
        {"descending reverses the key but not the ties", "LocationName", {true}, "r6,r1,r3,r2,r5,r4"},
        {"second key breaks ties", "LocationName;Invoice", {}, "r4,r5,r2,r3,r1,r6"},
        {"mixed directions", "LocationName;Invoice", {false, true}, "r4,r2,r5,r1,r3,r6"},
        {"numbers in text sort as text: 10 before 9", "Invoice", {}, "r5,r2,r3,r4,r6,r1"},
        {"float with an empty value first", "YTDQty", {}, "r2,r5,r1,r4,r6,r3"},
        {"float descending puts the empty value last", "YTDQty", {true}, "r3,r1,r4,r6,r5,r2"},
        {"dates, empty first", "InvoiceDate", {}, "r3,r5,r2,r1,r4,r6"},
        {"currency with negatives and zero", "Budget", {}, "r2,r3,r5,r1,r4,r6"},
        {"newest first then name", "InvoiceDate;LocationName", {true, false}, "r4,r1,r6,r2,r5,r3"},
        {"three keys as the product grid sorts", "YTDQty;InvoiceDate;LocationName", {true, false, false},
         "r3,r4,r1,r6,r5,r2"},
    };
    for (const auto& c : cases) {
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
    t->sort("Budget");
    t->sort("Invoice");
    EXPECT_EQ(column0(*t), before);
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
    EXPECT_EQ(column0(*t), "r1,r6,r4,r2,r3,r5");
}

TEST(TableSort, UnknownFieldIsAnErrorAndAnEmptyTableSortsQuietly)
{
    auto t = locations();
    EXPECT_THROW(t->sort("Nope"), DataError);
    auto empty = testing::makeTable(testing::invoiceFields(), {});
    EXPECT_NO_THROW(empty->sort("Invoice"));
}

}  // namespace
}  // namespace davu
