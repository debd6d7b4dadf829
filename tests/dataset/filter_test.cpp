/*
 * Checks the row filter of a table: expressions are compiled against the table's fields, and
 * turning filtering on shows only the rows that pass. column0 lists those rows by their first
 * field, in table order. Table-driven cases cover comparisons for each field type, null tests,
 * date formats, operator precedence and quoting, then the error text for malformed or mistyped
 * expressions and for nesting too deep to compile. The later tests fix the order of calls:
 * setFilter only stores text while filtering is off, setFiltered(true) compiles it, a rejected
 * expression leaves the earlier filter in force, and posted or appended rows are filtered again.
 */
#include "dataset/filter.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using testing::column0;
using testing::fourInvoices;

// One accepted expression, with the comma-separated invoices that column0 should list once it
// applies.
struct Passes {
    const char* name;
    const char* expression;
    const char* visible;  // invoices that pass, in table order
};

TEST(Filter, ExpressionsSelectRows)
{
    // Going by these cases, A3's empty OrderTotal compares as zero, so "OrderTotal < 100" lists
    // it. "Type = 'CM' or Lines = 3 and Invoice = 'A4'" groups as CM or (Lines = 3 and A4). Only
    // A1 has three lines, so the second part fails for every row and only A2 is left.
    const Passes cases[] = {
        {"equal number", "OrderTotal = 150", "A1"},
        {"equal with decimals", "OrderTotal = 150.00", "A1"},
        {"not equal text", "Type <> 'CM'", "A1,A3,A4"},
        {"less than", "OrderTotal < 100", "A2,A3"},
        {"greater than", "OrderTotal > 100", "A1"},
        {"at most", "OrderTotal <= 100", "A2,A3,A4"},
        {"at least", "OrderTotal >= 100", "A1,A4"},
        {"field with field", "OrderTotal > MaxOrderTotal", "A1"},
        {"constant on the left", "100 < OrderTotal", "A1"},
        {"negative constant", "Qty < -0.5", "A2"},
        {"float field with decimal", "Qty = 0.5", "A4"},
        {"small integer", "Lines = 3", "A1"},
        {"integer with currency field", "Lines < OrderTotal", "A1,A2,A4"},
        {"empty number equals zero", "OrderTotal = 0", "A3"},
        {"empty numbers equal each other", "OrderTotal = MaxOrderTotal", "A3,A4"},
        {"text ignores case", "Type = 'in'", "A1,A3,A4"},
        {"text constant ignores case", "LocationName = 'STORE 12'", "A1,A2"},
        {"text field with text field", "Invoice < LocationName", "A1,A2,A3,A4"},
        {"doubled quote in text", "PONumber = 'o''brien'", "A4"},
        {"empty text equals ''", "PONumber = ''", "A3"},
        {"text order ignores case", "PONumber < 'PO-2'", "A1,A3,A4"},
        {"is null in any case", "SizeCode IS NULL", "A2,A3"},
        {"is Null as written by the modules", "SizeCode is Null", "A2,A3"},
        {"is not null", "SizeCode is not null", "A1,A4"},
        {"short date format", "OrderDate < '3/07/2004'", "A1,A3"},
        {"short date without leading zero", "OrderDate < '3/7/2004'", "A1,A3"},
        {"ISO date", "OrderDate >= '2004-03-07'", "A2,A4"},
        {"date on the left", "'2004-03-07' = OrderDate", "A2"},
        {"empty date before every date", "OrderDate < '1/1/1900'", "A3"},
        {"and binds tighter than or", "Type = 'CM' or Lines = 3 and Invoice = 'A4'", "A2"},
        {"parentheses", "(Type = 'CM' or Lines >= 3) and not Invoice = 'A1'", "A2"},
        {"not", "not Type = 'IN'", "A2"},
        {"keywords in any case", "Type = 'CM' OR Type = 'x' AnD NOT Lines = 1", "A2"},
        {"field names ignore case", "ordertotal > MAXORDERTOTAL", "A1"},
        {"double-quoted field name", "\"Type\" = 'CM'", "A2"},
        {"bracketed field name", "[OrderTotal] > 100", "A1"},
        {"no spaces needed", "OrderTotal>100", "A1"},
        {"blank expression passes everything", "   ", "A1,A2,A3,A4"},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so no filter or cursor from an earlier case carries over.
        auto t = fourInvoices();
        t->setFilter(QString::fromUtf8(c.expression));
        t->setFiltered(true);
        EXPECT_EQ(column0(*t), c.visible) << c.name << ": " << c.expression;
    }
}

// A malformed or mistyped expression, with a fragment that its FilterError text must contain; the
// fragments name the field, constant or token the message is about.
struct Rejects {
    const char* name;
    const char* expression;
    const char* says;  // part of the message
};

TEST(Filter, BadExpressionsNameTheFault)
{
    const Rejects cases[] = {
        {"text field with a number", "Type = 5", "Cannot compare text field 'Type' with the number 5"},
        {"number field with text", "OrderTotal > 'abc'", "Cannot compare number field 'OrderTotal'"},
        {"date field with a number", "OrderDate > 5", "Cannot compare date field"},
        {"text field with date field", "Invoice = OrderDate", "Cannot compare"},
        {"unknown field", "Nope = 1", "Unknown field 'Nope'"},
        {"unknown quoted field", "[Order Total] = 1", "Unknown field 'Order Total'"},
        {"missing close parenthesis", "(Type = 'CM'", "missing ')'"},
        {"extra close parenthesis", "Type = 'CM')", "Unbalanced parentheses"},
        {"unterminated text", "Type = 'CM", "Unterminated text constant"},
        {"unterminated bracket", "[Type = 'CM'", "Unterminated field name"},
        {"unterminated double quote", "\"Type = 'CM'", "Unterminated field name"},
        {"not a date", "OrderDate < '13/45/2004'", "'13/45/2004' is not a valid date"},
        {"words are not dates", "OrderDate < 'soon'", "is not a valid date"},
        {"trailing garbage", "Type = 'CM' Invoice", "Unexpected 'Invoice'"},
        {"nothing after the operator", "Type =", "nothing follows '='"},
        {"a field alone", "Type", "is not compared with anything"},
        {"dangling and", "Type = 'CM' and", "Expected a comparison"},
        {"empty parentheses", "()", "Expected a comparison, found ')'"},
        {"operator first", "= 5", "Expected a comparison"},
        {"two operators", "Type == 'CM'", "Expected a field name or a constant after '='"},
        {"is without null", "SizeCode is 5", "Expected 'null' after 'is'"},
        {"is null on a constant", "5 is null", "needs a field"},
        {"unknown character", "Type ! 'CM'", "Unexpected character '!'"},
        {"number glued to a word", "Lines = 3x", "'3x' is not a number"},
    };
    for (const auto& c : cases) {
        try {
            // Compiling alone is enough to reject; no table is needed, only the invoice field list
            // that gives each field's type.
            Filter::compile(QString::fromUtf8(c.expression), testing::invoiceFields());
            // Reached only when compile returned normally, which counts as a failure of the case.
            ADD_FAILURE() << c.name << ": accepted " << c.expression;
        } catch (const FilterError& e) {
            EXPECT_NE(e.text().indexOf(QString::fromUtf8(c.says)), -1) << c.name << ": " << e.text().toStdString();
        }
    }
}

// Each runaway input goes 100000 levels deep and must end in a FilterError saying it is nested too
// deeply, not exhaust the stack. A chain of 201 terms still compiles, so the limit lies between
// these sizes.
TEST(Filter, RunawayExpressionsAreRejectedNotOverflowed)
{
    const auto repeat = [](const QString& piece, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    const struct {
        const char* name;
        QString expression;
    } cases[] = {
        {"deep parentheses", repeat("(", 100000) + "Lines = 1" + repeat(")", 100000)},
        {"long chain of not", repeat("not ", 100000) + "Lines = 1"},
        {"long chain of and", "Lines = 1" + repeat(" and Lines = 1", 100000)},
    };
    for (const auto& c : cases) {
        try {
            Filter::compile(c.expression, testing::invoiceFields());
            ADD_FAILURE() << c.name;
        } catch (const FilterError& e) {
            EXPECT_TRUE(e.text().contains("nested too deeply")) << c.name << ": " << e.text().toStdString();
        }
    }
    auto t = fourInvoices();
    // Lines = 3 repeated as 201 alternatives; each is true only for A1, so A1 alone is listed.
    t->setFilter("Lines = 3" + repeat(" or Lines = 3", 200));
    t->setFiltered(true);
    EXPECT_EQ(column0(*t), "A1") << "a long but reasonable expression works";
}

TEST(Filter, OtherFieldTypes)
{
    // Two rows over field types the invoices lack; column0 shows each row's Stamp date-time in ISO
    // form, which identifies the row.
    auto t = testing::makeTable(
        {{"Stamp", FieldType::DateTime, 0},
         {"Note", FieldType::Memo, 0},
         {"Picture", FieldType::Binary, 0},
         {"Paid", FieldType::Boolean, 0},
         {"Due", FieldType::Date, 0}},
        {{QDateTime(QDate(2004, 3, 5), QTime(9, 0), Qt::UTC), "First Note", QByteArray("x"), true, QDate(2004, 3, 5)},
         {QDateTime(QDate(2004, 3, 4), QTime(23, 59), Qt::UTC), Value(), Value(), false, QDate(2004, 3, 6)}});
    // "Stamp < Due" picks the second row, because 23:59 on March 4 is before March 6. The first
    // row's 09:00 on March 5 is not before its Due date of March 5.
    const Passes cases[] = {
        {"date-time after a date's midnight", "Stamp > '3/05/2004'", "2004-03-05T09:00:00Z"},
        {"date-time in ISO form", "Stamp < '2004-03-05T00:00:00'", "2004-03-04T23:59:00Z"},
        {"date-time with a date field", "Stamp < Due", "2004-03-04T23:59:00Z"},
        {"memo text ignores case", "Note = 'first note'", "2004-03-05T09:00:00Z"},
        {"flag as a number", "Paid = 1", "2004-03-05T09:00:00Z"},
        {"binary tested for null", "Picture is null", "2004-03-04T23:59:00Z"},
    };
    for (const auto& c : cases) {
        t->setFilter(QString::fromUtf8(c.expression));
        t->setFiltered(true);
        EXPECT_EQ(column0(*t), c.visible) << c.name;
    }
    // Filtering is still on from the loop, so setFilter compiles at once. A binary field compared
    // with text is refused there, although "is null" on it passed above.
    try {
        t->setFilter("Picture = 'x'");
        ADD_FAILURE() << "binary data compared";
    } catch (const FilterError& e) {
        EXPECT_TRUE(e.text().contains("binary field 'Picture'")) << e.text().toStdString();
    }
}

TEST(Filter, DateFormatIsTheTablesSetting)
{
    auto t = fourInvoices();
    // The format set on the table decides how text constants read as dates. Under d.M.yyyy,
    // "7.3.2004" is March 7, the same day as "3/07/2004" in the first test, so the same rows pass.
    t->setDateFormat("d.M.yyyy");
    t->setFilter("OrderDate < '7.3.2004'");
    t->setFiltered(true);
    EXPECT_EQ(column0(*t), "A1,A3");
    EXPECT_THROW(t->setFilter("OrderDate < '3/07/2004'"), FilterError) << "the old format no longer reads";
}

TEST(Filter, RejectedExpressionLeavesThePreviousFilterInForce)
{
    auto t = fourInvoices();
    t->setFilter("Type = 'CM'");
    t->setFiltered(true);
    // Filtering is on, so the unterminated constant fails while compiling, and neither the stored
    // text nor the visible rows change.
    EXPECT_THROW(t->setFilter("Type = 'CM"), FilterError);
    EXPECT_EQ(t->filter(), "Type = 'CM'");
    EXPECT_EQ(column0(*t), "A2");
}

TEST(Filter, ParsedOnlyWhenFilteringIsOn)
{
    auto t = fourInvoices();
    t->setFilter("Nope = 1");  // stored, not parsed while filtering is off
    EXPECT_EQ(t->visibleCount(), 4);
    // Compiling happens here; the failure keeps filtering off and every row visible.
    EXPECT_THROW(t->setFiltered(true), FilterError);
    EXPECT_FALSE(t->filtered());
    EXPECT_EQ(t->visibleCount(), 4);
}

TEST(Filter, SwitchingOffShowsAllRowsAndKeepsTheText)
{
    auto t = fourInvoices();
    t->setFilter("Type = 'CM'");
    t->setFiltered(true);
    // Switching off brings back all four rows without clearing the stored expression.
    t->setFiltered(false);
    EXPECT_EQ(t->visibleCount(), 4);
    EXPECT_EQ(t->filter(), "Type = 'CM'");
}

TEST(Filter, PostedEditsAreFilteredAgain)
{
    auto t = fourInvoices();
    t->setFilter("Type = 'IN'");
    t->setFiltered(true);
    ASSERT_EQ(column0(*t), "A1,A3,A4");
    // Row 1 of the view is A3; once it is posted as CM it no longer passes.
    t->setCurrentRow(1);
    t->edit();
    t->setValue("Type", "CM");
    t->post();
    EXPECT_EQ(column0(*t), "A1,A4") << "a row that no longer passes leaves the view";
    EXPECT_EQ(t->currentRow(), 1) << "the cursor keeps its index, now on A4";
    t->append();
    t->setValue("Invoice", "A5");
    // Lower-case "in" still passes because text comparisons ignore case. A6 is stored but hidden,
    // so rowCount counts six rows while the view lists three.
    t->setValue("Type", "in");
    t->post();
    t->append();
    t->setValue("Invoice", "A6");
    t->setValue("Type", "CM");
    t->post();
    EXPECT_EQ(column0(*t), "A1,A4,A5") << "appended rows pass the filter or stay hidden";
    EXPECT_EQ(t->rowCount(), 6);
}

}  // namespace
}  // namespace davu
