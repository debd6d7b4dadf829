/*
 * Tests the free helpers over tables and query text. They locate the WHERE line of a query, build
 * WHERE clauses with quoted constants, copy rows between tables by field position, count visible
 * rows and sum a field as currency. The copy, count and sum helpers walk the source's visible
 * rows. The tests therefore check where these helpers leave the cursor afterwards, and that
 * neither table is left with its controls disabled, even when a helper throws.
 */
#include "dataset/helpers.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using testing::column0;

// A line matches when it starts with WHERE in any case. Leading spaces stop a match, a longer word
// such as WHEREVER still matches, and the first matching index is returned, or -1 when none
// matches.
TEST(FindWhereLine, Cases)
{
    const struct {
        const char* name;
        QStringList lines;
        int index;
    } cases[] = {
        {"lower-case where found", {"SELECT *", "FROM T", "where X = 1"}, 2},
        {"indented where not found", {"SELECT *", "FROM T", "  WHERE X = 1"}, -1},
        {"first of two", {"WHERE A", "WHERE B"}, 0},
        {"a longer word counts", {"SELECT *", "WHEREVER"}, 1},
        {"no lines", {}, -1},
        {"short line", {"WHER"}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindWhereLine(c.lines), c.index) << c.name;
}

// Single quotes inside a constant are doubled, an empty department drops its clause, and an empty
// size becomes an IS NULL test.
TEST(BuildWhere, Lines)
{
    const struct {
        const char* name;
        QString line, expected;
    } cases[] = {
        {"account and department", BuildCorpWhere("ACME", "D1"), "Where CorpAcctCode = 'ACME' and CorpDeptCode = 'D1'"},
        {"empty department", BuildCorpWhere("ACME", ""), "Where CorpAcctCode = 'ACME'"},
        {"quote in the account", BuildCorpWhere("O'NEIL", ""), "Where CorpAcctCode = 'O''NEIL'"},
        {"item with a size", BuildItemWhere("P100", "XL"), "Where T.\"Prod Code\" = 'P100' and T.\"Size Code\" = 'XL'"},
        {"item without a size", BuildItemWhere("P100", ""),
         "Where T.\"Prod Code\" = 'P100' and T.\"Size Code\" IS NULL"},
        {"quote in the product", BuildItemWhere("12'X", ""),
         "Where T.\"Prod Code\" = '12''X' and T.\"Size Code\" IS NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected) << c.name;
}

// A source shaped like a query result: fewer, looser fields than the table.
std::unique_ptr<Table> querySource(const std::vector<std::vector<Value>>& rows)
{
    // Four fields in the same order as the first four invoice fields but of looser types, so
    // copying by position has to convert each value.
    return testing::makeTable({{"Invoice #", FieldType::Memo, 0},
                               {"Order Date", FieldType::DateTime, 0},
                               {"P.O. Number", FieldType::String, 0},
                               {"Merch Total", FieldType::Float, 0}},
                              rows, "qryObInHst");
}

TEST(CopyDataSetRows, CopiesByPositionConvertingTypes)
{
    auto src = querySource({
        {"A1", QDateTime(QDate(2004, 3, 1), QTime(10, 30), Qt::UTC), "a purchase order number too long", 12.34567},
        {"A2", Value(), Value(), Value()},
    });
    auto dst = testing::makeTable(testing::invoiceFields(), {{"OLD"}}, "dbInvoices");
    // Rows are appended after OLD; field i of the source goes to field i of the destination.
    CopyDataSetRows(*src, *dst);
    ASSERT_EQ(column0(*dst), "OLD,A1,A2") << "appended, not replaced";
    EXPECT_EQ(dst->valueAt(1, 1).type(), ValueType::Date);
    EXPECT_EQ(dst->valueAt(1, 1).toDate(), QDate(2004, 3, 1));
    // The date-time loses its time and the text is cut to the 20 characters the destination field
    // holds. 12.34567 rounds to 12.3457, which is held as 123457 ten-thousandths.
    EXPECT_EQ(dst->valueAt(1, 2).toText(), "a purchase order num") << "cut to 20 characters";
    EXPECT_EQ(dst->valueAt(1, 3).toCurrency(), Currency::fromUnits(123457)) << "four decimals, halves to even";
    EXPECT_TRUE(dst->valueAt(1, 4).isNull()) << "fields after the source's stay empty";
    for (int f = 1; f < 4; ++f)
        EXPECT_TRUE(dst->valueAt(2, f).isNull()) << "nulls stay null, field " << f;
    EXPECT_EQ(dst->currentRow(), 0);
    EXPECT_TRUE(src->eof()) << "the source ends past its last row";
}

TEST(CopyDataSetRows, EmptySourceLeavesTheDestinationOnItsFirstRow)
{
    auto src = querySource({});
    auto dst = testing::makeTable(testing::invoiceFields(), {{"X1"}, {"X2"}}, "dbInvoices");
    dst->last();
    // The destination cursor was moved to its last row, yet the copy leaves it on row 0 even when
    // nothing is copied.
    CopyDataSetRows(*src, *dst);
    EXPECT_EQ(column0(*dst), "X1,X2");
    EXPECT_EQ(dst->currentRow(), 0);
}

TEST(CopyDataSetRows, CopiesOnlyTheVisibleRowsInTheirOrder)
{
    auto src = querySource({{"A1"}, {"B2"}, {"A3"}});
    src->setFilter("[Invoice #] < 'B'");
    src->setFiltered(true);
    // The filter keeps A1 and A3, and the sort with true puts them in descending order, so the
    // copy follows the view: A3, then A1.
    src->sort("Invoice #", {true});
    auto dst = testing::makeTable(testing::invoiceFields(), {}, "dbInvoices");
    CopyDataSetRows(*src, *dst);
    EXPECT_EQ(column0(*dst), "A3,A1");
}

TEST(CopyDataSetRows, ConversionFailureMidwayKeepsEarlierRows)
{
    // 70000 does not fit the SmallInt destination field, so the second row fails to convert. A1
    // was already appended and stays, both tables end with controls enabled, and the destination
    // is on row 0.
    auto src = testing::makeTable({{"Invoice", FieldType::String, 10}, {"Lines", FieldType::Integer, 0}},
                                  {{"A1", 5}, {"A2", 70000}, {"A3", 1}});
    auto dst = testing::makeTable({{"Invoice", FieldType::String, 10}, {"Lines", FieldType::SmallInt, 0}}, {});
    EXPECT_THROW(CopyDataSetRows(*src, *dst), DataError);
    EXPECT_EQ(column0(*dst), "A1");
    EXPECT_EQ(dst->currentRow(), 0);
    EXPECT_FALSE(dst->controlsDisabled());
    EXPECT_FALSE(src->controlsDisabled());
}

TEST(CopyDataSetRows, TooFewDestinationFieldsIsAnError)
{
    auto src = querySource({{"A1"}});
    auto dst = testing::makeTable({{"Invoice", FieldType::String, 10}}, {});
    // The source has four fields and the destination one, which cannot receive them by position.
    EXPECT_THROW(CopyDataSetRows(*src, *dst), DataError);
}

TEST(CountRecords, CountsVisibleRowsAndReturnsToTheFirst)
{
    auto t = testing::fourInvoices();
    t->setFilter("Type = 'IN'");
    t->setFiltered(true);
    t->last();
    // Three IN invoices are visible; counting walks them and leaves the cursor on the first, not
    // on the last row where it started.
    EXPECT_EQ(CountRecords(*t), 3);
    EXPECT_EQ(t->currentRow(), 0);
    EXPECT_FALSE(t->controlsDisabled());
}

TEST(SumCurrencyField, Cases)
{
    const struct {
        const char* name;
        const char* filter;
        const char* field;
        const char* sum;
    } cases[] = {
        {"all rows, empty adds nothing", "", "OrderTotal", "330.0000"},
        {"filtered rows only", "Type = 'IN'", "OrderTotal", "250.0000"},
        {"float field with four decimals", "", "Qty", "2.0000"},
        {"field name without regard to case", "", "ordertotal", "330.0000"},
        {"nothing visible: zero, field not looked up", "Type = 'ZZ'", "NoSuchField", "0.0000"},
    };
    for (const auto& c : cases) {
        auto t = testing::fourInvoices();
        t->setFilter(c.filter);
        t->setFiltered(true);
        t->last();
        EXPECT_EQ(SumCurrencyField(*t, QString::fromLatin1(c.field)).toString(), c.sum) << c.name;
        // The cursor returns to the first visible row, or stays at -1 when no row is visible.
        EXPECT_EQ(t->currentRow(), t->isEmpty() ? -1 : 0) << c.name;
    }
}

TEST(SumCurrencyField, UnknownFieldIsAnErrorAndLinksResume)
{
    auto t = testing::fourInvoices();
    // An unknown field throws a DataError, and the table is not left with its controls disabled.
    EXPECT_THROW(SumCurrencyField(*t, u"NoSuchField"), DataError);
    EXPECT_FALSE(t->controlsDisabled());
}

}  // namespace
}  // namespace davu
