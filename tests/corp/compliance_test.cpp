// The compliance table and its texts, on local tables built like the account's:
// five locations, a product two of them bought, and the awkward cases (an empty
// size code, a location missing from the location table, filtered tables left
// as they were found).
#include "corp/compliance.h"
#include "corp/corptables.h"
#include "dataset/helpers.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A fixed US English locale, so quantities and month names come out the same on any machine, e.g.
// "5-Mar-2004" and "12.5".
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// Three tables named like the account's: locations and products are opened with the corporate
// field lists, while prodComp only gets the product fields and a slash date format and is left
// unopened for GetProdCompInfo to fill.
struct Account {
    Table locations{QStringLiteral("dbLocations")};
    Table products{QStringLiteral("dbProducts")};
    Table prodComp{QStringLiteral("dbProdComp")};

    Account()
    {
        locations.setFields(corp::locationFields());
        locations.open();
        products.setFields(corp::productFields());
        products.open();
        prodComp.setFields(corp::productFields());
        prodComp.setDateFormat(complianceDateFormat(QLatin1Char('/')));
    }
    // Appends and posts one location; every location gets department SURG, which test one expects
    // to find again on the compliance rows. Returns *this so calls chain.
    Account& location(const char* acct, const char* name, const char* city, const char* state)
    {
        locations.append();
        locations.setValue(u"CustAcct", Value(acct));
        locations.setValue(u"LocationName", Value(name));
        locations.setValue(u"City", Value(city));
        locations.setValue(u"State", Value(state));
        locations.setValue(u"CorpDeptCode", Value("SURG"));
        locations.post();
        return *this;
    }
    // Appends and posts one product row. LastOrderQty 4 and MaxOrderQty 10 are the same on every
    // row, and the compliance rows are expected not to carry them (null and 0).
    Account& bought(const char* acct, const char* name, const char* code, const char* size, double ytdQty, QDate last)
    {
        products.append();
        products.setValue(u"CustAcct", Value(acct));
        products.setValue(u"ProductCode", Value(code));
        products.setValue(u"SizeCode", Value(size));
        products.setValue(u"Description", Value("Surgical Gloves"));
        products.setValue(u"LastOrderDate", Value(last));
        products.setValue(u"LastOrderQty", Value(4.0));
        products.setValue(u"MaxOrderQty", Value(10));
        products.setValue(u"LocationName", Value(name));
        products.setValue(u"YTDQty", Value(ytdQty));
        products.post();
        return *this;
    }
    // Five locations; Dayton and Toledo bought GLV-100 M.
    void fiveLocations()
    {
        Account& a = *this;
        // Appended out of name order (Toledo first, Erie last), so the sorted-by-name checks below
        // prove a sort and not the append order.
        a.location("L5", "Toledo Clinic", "Toledo", "OH")
            .location("L1", "Dayton Clinic", "Dayton", "OH")
            .location("L4", "Lansing Clinic", "Lansing", "MI")
            .location("L2", "Akron Clinic", "Akron", "OH")
            .location("L3", "Erie Clinic", "Erie", "PA");
        // Only the first two rows match GLV-100 M; Dayton's L row and Akron's MSK-7 row with an
        // empty size code must be ignored for kGloves.
        a.bought("L1", "Dayton Clinic", "GLV-100", "M", 12.5, QDate(2004, 3, 5))
            .bought("L5", "Toledo Clinic", "GLV-100", "M", 12, QDate(2004, 3, 8))
            .bought("L1", "Dayton Clinic", "GLV-100", "L", 3, QDate(2004, 1, 2))
            .bought("L2", "Akron Clinic", "MSK-7", "", 1, QDate(2004, 2, 2));
        a.locations.first();
        a.products.first();
    }
    // Reads visible rows only, so a filtered prodComp gives just the rows passing its filter.
    QStringList column(Table& t, const char* field)
    {
        QStringList out;
        for (int r = 0; r < t.visibleCount(); ++r)
            out << t.valueAt(r, t.requireField(QString::fromLatin1(field))).toText();
        return out;
    }
};

// Code, size code and description of the item used by most tests.
const ComplianceItem kGloves{"GLV-100", "M", "Surgical Gloves"};

TEST(ComplianceTable, HoldsEveryLocationOnceSortedByName)
{
    Account a;
    a.fiveLocations();
    EXPECT_EQ(GetProdCompInfo(a.products, a.locations, a.prodComp, kGloves), 5);
    EXPECT_EQ(a.column(a.prodComp, "LocationName"),
              (QStringList{"Akron Clinic", "Dayton Clinic", "Erie Clinic", "Lansing Clinic", "Toledo Clinic"}));
    // Never-ordered locations have an empty date and a YTDQty of 0; Dayton shows 12.5 from its M
    // row, not the 3 of its L row.
    EXPECT_EQ(a.column(a.prodComp, "LastOrderDate"), (QStringList{"", "2004-03-05", "", "", "2004-03-08"}));
    EXPECT_EQ(a.column(a.prodComp, "YTDQty"), (QStringList{"0", "12.5", "0", "0", "12"}));
    // Row 0 is Akron, which never bought GLV-100, so its product, size and description must come
    // from the item and its department from the location row.
    a.prodComp.setCurrentRow(0);  // an added row
    EXPECT_EQ(a.prodComp.value(u"ProductCode").toText(), "GLV-100");
    EXPECT_EQ(a.prodComp.value(u"SizeCode").toText(), "M");
    EXPECT_EQ(a.prodComp.value(u"Description").toText(), "Surgical Gloves");
    EXPECT_EQ(a.prodComp.value(u"CorpDeptCode").toText(), "SURG");
    // Nothing supplies these four fields for an added row: the price and last quantity stay null,
    // and the maximum and last budget quantity read as 0.
    EXPECT_TRUE(a.prodComp.value(u"CurrentPrice").isNull());
    EXPECT_TRUE(a.prodComp.value(u"LastOrderQty").isNull());
    EXPECT_EQ(a.prodComp.value(u"MaxOrderQty").toInt(), 0);
    EXPECT_EQ(a.prodComp.value(u"LastYTDBudgetQty").toInt(), 0);
}

TEST(ComplianceTable, AnEmptySizeCopiesOnlyEmptySizesAndAddsNoDuplicates)
{
    Account a;
    a.fiveLocations();
    // Erie gets MSK-7 rows with an empty size (2) and with size BX (9); for an item with an empty
    // size only the empty-size row may count, and Erie must still appear once.
    a.bought("L3", "Erie Clinic", "MSK-7", "", 2, QDate(2004, 1, 9));
    a.bought("L3", "Erie Clinic", "MSK-7", "BX", 9, QDate(2004, 1, 9));
    EXPECT_EQ(GetProdCompInfo(a.products, a.locations, a.prodComp, {"MSK-7", "", "Masks"}), 5);
    // In name order Akron 1, Dayton 0, Erie 2, Lansing 0, Toledo 0; the BX quantity 9 appears
    // nowhere.
    EXPECT_EQ(a.column(a.prodComp, "YTDQty"), (QStringList{"1", "0", "2", "0", "0"}));
    EXPECT_EQ(a.column(a.prodComp, "SizeCode"), (QStringList{"", "", "", "", ""}));
}

TEST(ComplianceTable, QuotesInTheProductCodeAreQuotedInTheFilter)
{
    // The single quote is doubled inside the literal, and an empty size code becomes "is Null"
    // rather than = ''.
    EXPECT_EQ(productRowsFilter("O'X", "M"), "ProductCode = 'O''X' and SizeCode = 'M'");
    EXPECT_EQ(productRowsFilter("P1", ""), "ProductCode = 'P1' and SizeCode is Null");
    Account a;
    a.fiveLocations();
    a.bought("L4", "Lansing Clinic", "O'X", "M", 7, QDate(2004, 1, 1));
    EXPECT_EQ(GetProdCompInfo(a.products, a.locations, a.prodComp, {"O'X", "M", "Odd"}), 5);
    // Lansing is fourth in name order and gets its 7.
    EXPECT_EQ(a.column(a.prodComp, "YTDQty"), (QStringList{"0", "0", "0", "7", "0"}));
}

TEST(ComplianceTable, LeavesProductsAndLocationsAsFound)
{
    Account a;
    a.fiveLocations();
    // In append order row 4 is Erie (L3), so the checks at the end expect L3 at row 4 again.
    a.locations.last();  // the main window's location grid on its last row
    a.products.setFilter("YTDQty > 2");
    a.products.setFiltered(true);
    // Moves the product cursor to Dayton's L row, which passes YTDQty > 2 (3); the call must leave
    // the cursor on it.
    ASSERT_TRUE(a.products.locate(u"CustAcct;ProductCode;SizeCode", {Value("L1"), Value("GLV-100"), Value("L")}));
    a.locations.setFilter("State = 'OH'");  // written but not switched on
    GetProdCompInfo(a.products, a.locations, a.prodComp, kGloves);
    EXPECT_EQ(a.products.filter(), "YTDQty > 2");
    EXPECT_TRUE(a.products.filtered());
    EXPECT_EQ(a.products.value(u"SizeCode").toText(), "L") << "the current row, not a row of the compliance item";
    EXPECT_EQ(a.locations.filter(), "State = 'OH'");
    EXPECT_FALSE(a.locations.filtered());
    EXPECT_EQ(a.locations.value(u"CustAcct").toText(), "L3");
    EXPECT_EQ(a.locations.currentRow(), 4);
}

TEST(ComplianceTable, AFilteredLocationTableStillGivesEveryLocation)
{
    Account a;
    a.fiveLocations();
    // Only Lansing is visible, yet all five locations must reach prodComp and the filter must
    // still hide four afterwards.
    a.locations.setFilter("State = 'MI'");
    a.locations.setFiltered(true);
    EXPECT_EQ(GetProdCompInfo(a.products, a.locations, a.prodComp, kGloves), 5);
    EXPECT_EQ(a.locations.visibleCount(), 1);
}

TEST(ComplianceFilter, NinetyDaysBeforeTheFifthOfJune)
{
    // 5 June back 30 days is 6 May, back 60 is 6 April, back 90 is 7 March. The month has no
    // leading zero, the day has two digits, and the separator is the one passed in.
    EXPECT_EQ(noPurchasesFilter(QDate(2004, 6, 5), 90, QLatin1Char('/')), "LastOrderDate < '3/07/2004'");
    EXPECT_EQ(noPurchasesFilter(QDate(2004, 6, 5), 0, QLatin1Char('.')), "LastOrderDate < '6.05.2004'");
    EXPECT_EQ(noPurchasesFilter(QDate(2004, 12, 31), 0, QLatin1Char('-')), "LastOrderDate < '12-31-2004'");
}

TEST(ComplianceFilter, KeepsEarlierOrdersAndLocationsThatNeverOrdered)
{
    Account a;
    a.fiveLocations();
    GetProdCompInfo(a.products, a.locations, a.prodComp, kGloves);
    // Toledo last ordered on 8 March, not before 7 March, so it is the only location dropped;
    // Dayton's 5 March stays, and so do the three with no order.
    a.prodComp.setFilter(noPurchasesFilter(QDate(2004, 6, 5), 90, QLatin1Char('/')));
    a.prodComp.setFiltered(true);
    EXPECT_EQ(a.column(a.prodComp, "LocationName"),
              (QStringList{"Akron Clinic", "Dayton Clinic", "Erie Clinic", "Lansing Clinic"}));
}

TEST(ComplianceFilter, DaysThatAreNotAWholeNumberCountAsZero)
{
    struct Row {
        const char* text;
        int days;
    };
    // Only a whole number, signed or not, parses; "1.5", "9x", "abc" and the empty text all give
    // 0, while "-3" stays -3.
    for (Row r : {Row{"90", 90}, Row{"0", 0}, Row{"", 0}, Row{"abc", 0}, Row{"9x", 0}, Row{"1.5", 0}, Row{"-3", -3}})
        EXPECT_EQ(nonComplianceDays(r.text), r.days) << r.text;
}

TEST(ComplianceTexts, QuantitiesAndDates)
{
    struct Row {
        double qty;
        const char* text;
    };
    // Up to four decimals with trailing zeros dropped: 1.23456 rounds to 1.2346, 1.00004 to 1,
    // -0.00001 to "0" with no sign, and 1234567 has no group separators.
    for (Row r : {Row{12, "12"}, Row{12.5, "12.5"}, Row{0, "0"}, Row{-0.00001, "0"}, Row{1.23456, "1.2346"},
                  Row{1.00004, "1"}, Row{-3.25, "-3.25"}, Row{1234567, "1234567"}})
        EXPECT_EQ(complianceQtyText(r.qty, kUs), r.text) << r.qty;
    EXPECT_EQ(complianceDateText(QDate(2004, 3, 5), kUs), "5-Mar-2004");
    EXPECT_EQ(complianceDateText(QDate(2004, 12, 25), kUs), "25-Dec-2004");
    // An invalid date stands for a location that never ordered.
    EXPECT_EQ(complianceDateText(QDate(), kUs), "(Never Ordered)");
}

TEST(ComplianceList, IsWrittenByteForByte)
{
    Account a;
    a.fiveLocations();
    // Added after the five, so GetProdCompInfo gives Zanesville a sixth compliance row.
    a.location("L6", "Zanesville Clinic", "Zanesville", "OH");
    GetProdCompInfo(a.products, a.locations, a.prodComp, kGloves);
    // Zanesville's location row goes away before the list is built; Lansing is
    // hidden by the location page's filter, which does not matter here.
    ASSERT_TRUE(a.locations.locate(u"CustAcct", {Value("L6")}));
    // With its location row gone, the list line keeps the name from prodComp but has an empty city
    // and state: "Zanesville Clinic  in  ".
    a.locations.deleteRow();
    a.locations.setFilter("State = 'OH'");
    a.locations.setFiltered(true);
    // Toledo's 8 March drops out, so five of the six rows reach the list.
    a.prodComp.setFilter(noPurchasesFilter(QDate(2004, 6, 5), 90, QLatin1Char('/')));
    a.prodComp.setFiltered(true);
    // The list starts at the first row whatever the grid's position, and afterwards the row is 0,
    // as checked below.
    a.prodComp.last();  // the grid on its last row
    // Header lines are label, tab, value and CRLF; each location takes a name line, a YTD line and
    // a blank line, and one more CRLF ends the list.
    const QString list = BuildNonComplianceList(a.prodComp, a.locations, kGloves, "Kestrel Supply", kUs);
    EXPECT_EQ(list.toStdString(),
              "Product:  \tSurgical Gloves\r\n"
              "Code:     \tGLV-100 M\r\n"
              "Supplier: \tKestrel Supply\r\n"
              "\r\n"
              "Akron Clinic  in  Akron, OH\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n"
              "Dayton Clinic  in  Dayton, OH\r\nYTD Qty: 12.5     Last Order Date: 5-Mar-2004\r\n\r\n"
              "Erie Clinic  in  Erie, PA\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n"
              "Lansing Clinic  in  Lansing, MI\r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n"
              "Zanesville Clinic  in  \r\nYTD Qty: 0     Last Order Date: (Never Ordered)\r\n\r\n"
              "\r\n");
    EXPECT_EQ(a.prodComp.currentRow(), 0) << "left on its first row";
    EXPECT_TRUE(a.locations.filtered());
    // Akron, Dayton and Toledo: the OH locations left after Zanesville's row was deleted.
    EXPECT_EQ(a.locations.visibleCount(), 3);
}

TEST(ComplianceList, AnEmptySizeLeavesABlankAfterTheCode)
{
    Account a;
    a.fiveLocations();
    GetProdCompInfo(a.products, a.locations, a.prodComp, {"MSK-7", "", "Masks"});
    const QString list = BuildNonComplianceList(a.prodComp, a.locations, {"MSK-7", "", "Masks"}, "K", kUs);
    // The Code line joins code and size with a space, so an empty size leaves "MSK-7 ".
    EXPECT_TRUE(list.startsWith("Product:  \tMasks\r\nCode:     \tMSK-7 \r\n"));
}

TEST(ComplianceMail, TheDaysSentenceOnlyForOptionOne)
{
    const QString opening =
        "The following is a list of locations to be contacted regarding Product Non-Compliance.\r\n\r\n";
    // Without option one only the opening goes before the list; with it, the days text "90" goes
    // into the sentence as given.
    EXPECT_EQ(complianceMailComments(false, "90", "LIST"), opening + "LIST");
    EXPECT_EQ(complianceMailComments(true, "90", "LIST"),
              opening + "These locations have not purchased the specified product in the last 90 days.\r\n\r\nLIST");
}

}  // namespace
}  // namespace davu
