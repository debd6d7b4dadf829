/*
 * Tests finding rows by key values. findRow returns the first visible row whose named fields equal
 * the given values, and locate moves the cursor there or leaves it where it was. The products
 * table holds repeated keys that differ only in case or in null versus empty size, so the cases
 * check which row counts as first under each option. A brute-force scan serves as the reference
 * after sorts, filters, edits, deletes and appends, to show that lookups keep agreeing with the
 * rows.
 */
#include "dataset/table.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

std::vector<FieldDef> productFields()
{
    return {{"CustAcct", FieldType::String, 10},
            {"ProductCode", FieldType::String, 8},
            {"SizeCode", FieldType::String, 5},
            {"MaxOrderQty", FieldType::SmallInt, 0},
            {"LastOrderDate", FieldType::Date, 0}};
}

// Products of three locations, with repeated keys so that "first" matters.
std::unique_ptr<Table> products()
{
    // Row 3 repeats row 0's key in lower case and row 4 repeats row 1's key. Row 2 stores its size
    // as empty text, while rows 1 and 4 leave it null.
    return testing::makeTable(productFields(),
                              {
                                  {"C1", "P100", "L", 5, QDate(2004, 1, 5)},
                                  {"C2", "P100", Value(), 0, Value()},
                                  {"C1", "P200", "", 3, QDate(2004, 2, 1)},
                                  {"c1", "p100", "l", 9, QDate(2004, 3, 1)},
                                  {"C2", "P100", Value(), 7, QDate(2004, 1, 5)},
                                  {"C3", "P300", "XL", 1, QDate(2004, 1, 5)},
                              },
                              "dbProducts");
}

// The first visible row whose fields equal the values, found by reading rows.
int scan(const Table& t, const std::vector<int>& fields, const std::vector<Value>& values)
{
    // Compares field by field with Value equality, stopping at the first visible row that matches,
    // and returns -1 when none does.
    for (int r = 0; r < t.visibleCount(); ++r) {
        bool same = true;
        for (std::size_t i = 0; i < fields.size(); ++i)
            same = same && t.valueAt(r, fields[i]) == values[i];
        if (same)
            return r;
    }
    return -1;
}

struct LocateCase {
    const char* name;
    const char* fields;
    std::vector<Value> values;
    // Going by the case names, the first flag ignores case and the second matches a prefix.
    LocateOptions options;
    int row;  // expected visible row, -1 for none
};

TEST(TableLocate, FindsTheFirstMatchingRow)
{
    // Taken from the data: "C2" is found at row 1, though row 4 holds it too. "p100" matches only
    // with case ignored, and then row 0 comes first. A null size matches row 2's empty text.
    // "many" cannot become a SmallInt, so it finds nothing rather than throwing.
    const LocateCase cases[] = {
        {"one field", "CustAcct", {"C2"}, {}, 1},
        {"several fields", "CustAcct;ProductCode;SizeCode", {"C1", "P100", "L"}, {}, 0},
        {"exact match minds case", "CustAcct;ProductCode", {"C1", "p100"}, {}, -1},
        {"case-insensitive option", "CustAcct;ProductCode", {"C1", "p100"}, {true, false}, 0},
        {"empty text finds the empty size", "CustAcct;ProductCode;SizeCode", {"C2", "P100", ""}, {}, 1},
        {"null finds the empty size stored as ''", "CustAcct;SizeCode", {"C1", Value()}, {}, 2},
        {"numbers by value", "MaxOrderQty", {7}, {}, 4},
        {"numbers given as text", "MaxOrderQty", {"7"}, {}, 4},
        {"dates", "LastOrderDate;CustAcct", {QDate(2004, 1, 5), "C3"}, {}, 5},
        {"no such row", "CustAcct", {"C9"}, {}, -1},
        {"a value the field cannot hold", "MaxOrderQty", {"many"}, {}, -1},
        {"text longer than the field is not cut to match", "CustAcct", {"C1XXXXXXXXXX"}, {}, -1},
        {"partial key", "ProductCode", {"P3"}, {false, true}, 5},
        {"partial key without case", "ProductCode", {"p2"}, {true, true}, 2},
        {"partial key minds case by default", "ProductCode", {"p1"}, {false, true}, 3},
        {"field names ignore case and spaces", " custacct ; productcode", {"C3", "P300"}, {}, 5},
    };
    for (const auto& c : cases) {
        auto t = products();
        // The cursor starts on row 3, where a miss must leave it.
        t->setCurrentRow(3);
        EXPECT_EQ(t->findRow(QString::fromLatin1(c.fields), c.values, c.options), c.row) << c.name;
        const bool found = t->locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.row >= 0) << c.name;
        EXPECT_EQ(t->currentRow(), found ? c.row : 3) << c.name << ": a miss leaves the cursor alone";
    }
}

TEST(TableLocate, IndexAgreesWithAScanAfterEveryChange)
{
    auto t = products();
    // Fields 0 to 2 are CustAcct, ProductCode and SizeCode, the key findRow is asked for below.
    const std::vector<int> key{0, 1, 2};
    const auto agree = [&](const char* when) {
        for (int r = 0; r < t->visibleCount(); ++r) {
            std::vector<Value> values;
            for (int f : key)
                values.push_back(t->valueAt(r, f));
            // Every visible row's own key must lead findRow to the same row the scan finds, which
            // for a repeated key is the earlier row.
            EXPECT_EQ(t->findRow(u"CustAcct;ProductCode;SizeCode", values), scan(*t, key, values))
                << when << " row " << r;
        }
    };
    agree("as loaded");
    t->sort("MaxOrderQty", {true});
    agree("after a sort");
    t->setFilter("MaxOrderQty < 8");
    t->setFiltered(true);
    agree("under a filter");
    t->first();
    t->edit();
    // Changing CustAcct on the first visible row changes a key field, which later lookups must
    // follow.
    t->setValue("CustAcct", "C3");
    t->post();
    agree("after an edit of a key field");
    t->deleteRow();
    agree("after a delete");
    testing::addRow(*t, {"C1", "P100", "L", 1});
    // The appended row may repeat a key held by an earlier row; findRow and the scan must still
    // agree on the first.
    agree("after appending a key held by an earlier row");
    testing::addRow(*t, {"C9", "P900", "S", 2});
    agree("after appending a new key");
    // A key no other row holds is found at the appended row, the last visible one.
    EXPECT_EQ(t->findRow(u"CustAcct;ProductCode;SizeCode", {"C9", "P900", "S"}), t->visibleCount() - 1);
}

TEST(TableLocate, KeysHiddenByTheFilterAreNotFound)
{
    auto t = products();
    // Only the rows with 9 and 7 pass, c1 and C2, so C3 is hidden and C2 is visible row 1.
    t->setFilter("MaxOrderQty > 5");
    t->setFiltered(true);
    EXPECT_FALSE(t->locate(u"CustAcct", {"C3"}));
    EXPECT_TRUE(t->locate(u"CustAcct", {"C2"}));
    EXPECT_EQ(t->currentRow(), 1) << "visible rows are c1, C2";
}

TEST(TableLocate, WrongNumberOfValuesOrUnknownFieldIsAnError)
{
    auto t = products();
    // Two field names with one value, or an unknown field, throw instead of returning a miss.
    EXPECT_THROW(t->locate(u"CustAcct;ProductCode", {"C1"}), DataError);
    EXPECT_THROW(t->locate(u"Nope", {"C1"}), DataError);
}

TEST(TableLocate, LocateThenAppendWhenMissing)
{
    // The compliance list adds a row for each location that has none yet.
    auto t = testing::makeTable(productFields(), {{"C1", "P100"}});
    // C2, C3 and C4 are appended the first time they are seen; the repeats are found, so the table
    // ends with one row per account.
    for (const char* acct : {"C2", "C1", "C3", "C2", "C4", "C3"}) {
        if (!t->locate(u"CustAcct;ProductCode", {acct, "P100"}))
            testing::addRow(*t, {acct, "P100"});
    }
    EXPECT_EQ(testing::column0(*t), "C1,C2,C3,C4");
}

TEST(TableLocate, EditsOfOtherFieldsKeepFindingTheRow)
{
    // The download loops locate a row, change its totals and post, many times over.
    auto t = products();
    // Each round finds row 1, the first C2/P100 row, not row 4. Row 1's MaxOrderQty goes 0, 1, 2,
    // 3 while row 4 keeps 7.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(t->locate(u"CustAcct;ProductCode", {"C2", "P100"}));
        t->edit();
        t->setValue("MaxOrderQty", t->value("MaxOrderQty").toInt() + 1);
        t->post();
    }
    EXPECT_EQ(t->valueAt(1, 3).toInt(), 3);
    EXPECT_EQ(t->valueAt(4, 3).toInt(), 7);
}

}  // namespace
}  // namespace davu
