// The receivables views' rules: application names, version texts, selection
// lines, texts.
#include "corp/arrules.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

// One row per case: the name becomes the test name, version is compared against than, and after is
// the expected result.
struct VersionCase {
    const char* name;
    const char* version;
    const char* than;
    bool after;
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, ComparesByCharacterCode)
{
    const VersionCase& c = GetParam();
    // VersionSortsAfter compares the two texts character by character. For example, 5.3 against
    // 5.20g first differs at the third character, where '3' comes after '2', so 5.3 sorts after
    // even though 3 is less than 20.
    EXPECT_EQ(VersionSortsAfter(QString::fromUtf8(c.version), QString::fromUtf8(c.than)), c.after);
}

// 'G' has a lower character code than 'g', which is why 5.20G sorts before 5.20g. A text that is a
// prefix of the other, such as 5.2 against 5.20g, sorts first.
INSTANTIATE_TEST_SUITE_P(Cases, VersionText,
                         ::testing::Values(VersionCase{"EqualIsNotAfter", "5.20g", "5.20g", false},
                                           VersionCase{"ShorterDigitsSortAfter", "5.3", "5.20g", true},
                                           VersionCase{"TenSortsBeforeFive", "10.0", "5.20g", false},
                                           VersionCase{"ExactlyFiveThirtyTwo", "5.32", "5.32", false},
                                           VersionCase{"LongerWithSamePrefixSortsAfter", "5.321", "5.32", true},
                                           VersionCase{"PrefixSortsFirst", "5.2", "5.20g", false},
                                           VersionCase{"CapitalLetterSortsBeforeSmall", "5.20G", "5.20g", false},
                                           VersionCase{"NextLetter", "5.20h", "5.20g", true},
                                           VersionCase{"DemoVersion", "5.40", "5.32", true},
                                           VersionCase{"EmptyNeverAfter", "", "5.20g", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureRules, FetchAndPageFollowTheTwoVersionsAndTheCustomCode)
{
    // Fetching follows character order against 5.20g: 5.3 sorts after it, while 10.0 (a '1' before
    // a '5') and 5.20g itself do not.
    EXPECT_TRUE(FetchesSignature(u"5.3"_qs));
    EXPECT_FALSE(FetchesSignature(u"10.0"_qs));
    EXPECT_FALSE(FetchesSignature(u"5.20g"_qs));
    // The page is shown when the version sorts after 5.32 or when the custom code is exactly OvS.
    // 10.0 sorts before, so in that case only OvS brings the page.
    EXPECT_TRUE(ShowsSignaturePage(u"5.33"_qs, QString()));
    EXPECT_FALSE(ShowsSignaturePage(u"5.32"_qs, u"STD"_qs));
    EXPECT_TRUE(ShowsSignaturePage(u"5.32"_qs, u"OvS"_qs));
    EXPECT_FALSE(ShowsSignaturePage(u"5.32"_qs, u"OVS"_qs)) << "the custom code compares with its letter case";
    EXPECT_TRUE(ShowsSignaturePage(u"10.0"_qs, u"OvS"_qs));
}

TEST(AppNames, ExactComparisonsCaseIncluded)
{
    EXPECT_TRUE(IsCorpAccountApp(u"ZCorpAcct"_qs));
    EXPECT_FALSE(IsCorpAccountApp(u"ZCORPACCT"_qs));
    EXPECT_TRUE(IsReceivablesApp(u"ZonveyAR"_qs));
    EXPECT_FALSE(IsReceivablesApp(u"zonveyar"_qs));
    EXPECT_EQ(CustInfoCaption(u"ZCorpAcct"_qs), u"Location Information"_qs);
    EXPECT_EQ(CustInfoCaption(u"ZonveyAR"_qs), u"Customer Information"_qs);
    // Only the exact capital text enables the document buttons; mixed case and an empty value both
    // disable them.
    EXPECT_TRUE(DocumentButtonsEnabled(u"RELAY"_qs));
    EXPECT_FALSE(DocumentButtonsEnabled(u"Relay"_qs));
    EXPECT_FALSE(DocumentButtonsEnabled(QString()));
}

TEST(LineSelection, QuotesTheNumberAndFiltersForTheFourApplications)
{
    // The quote in the number is doubled, and a corporate application adds the printable-line
    // condition.
    EXPECT_EQ(LineSelection(u"Order #"_qs, u"O'1"_qs, u"ZCORPACCT"_qs),
              u"Where T.\"Order #\" = 'O''1' and T.\"Invc_Prnt_Line?\" = 'Y'"_qs);
    for (const char* app : {"ORVEXCSR", "ZCUSTOMER", "ORVEXCA", "ZCORPACCT"})
        EXPECT_TRUE(ListsPrintableLinesOnly(QString::fromLatin1(app))) << app;
    EXPECT_EQ(LineSelection(u"Invoice #"_qs, u"200001"_qs, u"ZONVEYAR"_qs), u"Where T.\"Invoice #\" = '200001'"_qs);
    // The check only matches capital names, so callers must pass the application name in capitals.
    EXPECT_FALSE(ListsPrintableLinesOnly(u"ZCorpAcct"_qs)) << "the name is compared in capitals";
    // An empty number still gives a comparison with an empty quoted text, not a missing condition.
    EXPECT_EQ(LineSelection(u"Invoice #"_qs, QString(), u"ZONVEYAR"_qs), u"Where T.\"Invoice #\" = ''"_qs);
}

TEST(Texts, NotOnFileWarningsKeepBothBlanksForAnEmptyNumber)
{
    EXPECT_EQ(CustomerNotOnFile(QString()), u"Customer  is not on file!"_qs);
    EXPECT_EQ(PendingOrderNotOnFile(QString()), u"Pending Order  is not on file!"_qs);
    EXPECT_EQ(InvoiceNotOnFile(QString()), u"Invoice  is not on file!"_qs);
    EXPECT_EQ(InvoiceNotOnFile(u"I'9"_qs), u"Invoice I'9 is not on file!"_qs);
}

TEST(Texts, HistoryStartsSevenHundredFortyDaysBack)
{
    // The start is exactly 740 days before the given day, counted across a leap day.
    EXPECT_EQ(InvoiceHistoryStart(QDate(2024, 3, 15)), QDate(2022, 3, 6));
}

TEST(Texts, SignatureDateShortDayDayShortMonthYearBlankThenTime)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The format is a short day name, the day without a leading zero, a short month name and the
    // year, then one blank and the time text as given.
    EXPECT_EQ(SignDateTimeText(QDate(2002, 3, 5), u"10:15AM"_qs, us), u"Tue 5-Mar-2002 10:15AM"_qs);
    // With no time the trailing blank remains.
    EXPECT_EQ(SignDateTimeText(QDate(2024, 12, 25), QString(), us), u"Wed 25-Dec-2024 "_qs);
}

}  // namespace
}  // namespace davu
