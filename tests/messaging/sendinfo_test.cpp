// The send dialog's rules as values: which ways of sending can be chosen, what
// the window shows for each, the fax-number mend, the checks before OK and which
// controls the record is read back from.
#include "messaging/sendinfo.h"

#include <gtest/gtest.h>

namespace davu::send {
namespace {

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Flags for what the caller allows by email, fax and print, the system's fax control text, and the
// expected enabling in the same email, fax, print order.
struct EnablingCase {
    const char* name;
    bool email, fax, print;
    const char* faxCtrl;
    RadioEnabling expected;
};

class Enabling : public ::testing::TestWithParam<EnablingCase> {};

// In these rows email and print pass through as given, and fax is enabled just when the caller
// allows it and the control text is exactly "RELAY".
TEST_P(Enabling, FaxNeedsTheCallerAndTheRelay)
{
    const EnablingCase& c = GetParam();
    EXPECT_EQ(radioEnabling(c.email, c.fax, c.print, QString::fromUtf8(c.faxCtrl)), c.expected);
}

// Case and a trailing blank count: "relay" and "RELAY " disable fax like "PRINT" or an empty text,
// and with "RELAY" a caller that forbids fax still gets none.
INSTANTIATE_TEST_SUITE_P(
    Rows, Enabling,
    ::testing::Values(EnablingCase{"DeliveryUnderTheRelay", false, true, true, "RELAY", {false, true, true}},
                      EnablingCase{"ComplianceMailOnly", true, false, false, "RELAY", {true, false, false}},
                      EnablingCase{"RelayInLowerCaseIsNotTheRelay", false, true, true, "relay", {false, false, true}},
                      EnablingCase{"RelayWithABlankIsNotTheRelay", false, true, true, "RELAY ", {false, false, true}},
                      EnablingCase{"FaxPrinterMethod", false, true, true, "PRINT", {false, false, true}},
                      EnablingCase{"NoFaxMethod", true, true, true, "", {true, false, true}},
                      EnablingCase{
                          "RelayDoesNotAllowWhatTheCallerForbids", true, false, true, "RELAY", {true, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each Layout holds a caption, three flags, a comments caption and a height; print has all three
// flags false and no comments caption, and its height of 97 is far below email's 349 and fax's
// 400.
TEST(Layout, EachOptionHasItsCaptionGroupsAndHeight)
{
    const Layout email = layoutFor(TOvSendInfo::Email);
    EXPECT_EQ(email, (Layout{"Verify Email Information", true, false, true, "Email Comments", 349}));
    const Layout fax = layoutFor(TOvSendInfo::Fax);
    EXPECT_EQ(fax, (Layout{"Verify FAX Information", false, true, true, "CoverPage Comments", 400}));
    const Layout print = layoutFor(TOvSendInfo::Print);
    EXPECT_EQ(print, (Layout{"Verify Print Option", false, false, false, "", 97}));
}

// 7 lies beyond the three options and gets the print layout.
TEST(Layout, AnOptionOutOfRangeShowsNoFields) { EXPECT_EQ(layoutFor(7), layoutFor(TOvSendInfo::Print)); }

struct FaxCase {
    const char* name;
    const char* in;
    const char* out;
};

class FaxNumber : public ::testing::TestWithParam<FaxCase> {};

// In these rows only input starting "1," has that comma turned to a hyphen; other text, the empty
// string and later commas are kept.
TEST_P(FaxNumber, OnlyALeadingOneCommaIsMended)
{
    EXPECT_EQ(mendFaxNumber(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Rows, FaxNumber,
                         ::testing::Values(FaxCase{"CommaAfterLeadingOne", "1,800 555 0100", "1-800 555 0100"},
                                           FaxCase{"OnlyTheFirstTwoCharactersCount", "11,5", "11,5"},
                                           FaxCase{"LaterCommasStay", "1,800,555,0100", "1-800,555,0100"},
                                           FaxCase{"JustOneComma", "1,", "1-"}, FaxCase{"EmptyStaysEmpty", "", ""},
                                           FaxCase{"OtherNumbersUnchanged", "555 0100", "555 0100"},
                                           // 32 characters in: "1-" and characters 3 to 32, 32 out.
                                           FaxCase{"ThirtyCharactersAfterThePrefixKept",
                                                   "1,234567890123456789012345678901",
                                                   "1-234567890123456789012345678901"},
                                           // Beyond character 32 the rest is dropped.
                                           FaxCase{"TheRestIsDropped", "1,23456789012345678901234567890123456",
                                                   "1-234567890123456789012345678901"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Problems come in box order, the To box before the From box, each with its box and warning text.
TEST(Checks, BothMailAddressesMissingGiveTwoWarningsEndingInTheFromBox)
{
    const auto problems = checkEmailInfo(true, "", "");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], (Problem{Box::MailTo, "You must enter a Mail To-Address!"}));
    EXPECT_EQ(problems[1], (Problem{Box::MailFrom, "You must enter a Mail From-Address!"}));
}

TEST(Checks, MailFieldsAreCheckedOnlyForAnEmailSend)
{
    // With the first argument false nothing is checked, even empty addresses; with it true, a
    // missing From alone gives one problem whose text equals mailFromMissingText().
    EXPECT_TRUE(checkEmailInfo(false, "", "").empty());
    EXPECT_TRUE(checkEmailInfo(true, "a@b.example", "c@d.example").empty());
    EXPECT_EQ(checkEmailInfo(true, "a@b.example", ""), (std::vector<Problem>{{Box::MailFrom, mailFromMissingText()}}));
}

TEST(Checks, FaxNeedsANumberOnlyForAFaxSend)
{
    // For a fax send only an empty number is refused.
    EXPECT_EQ(checkFaxInfo(true, ""), (std::vector<Problem>{{Box::FaxNumber, "You must enter a FAX Number!"}}));
    EXPECT_TRUE(checkFaxInfo(true, "x").empty());  // nothing else in the number is checked
    EXPECT_TRUE(checkFaxInfo(false, "").empty());
}

// A fax record with every field filled, a number that mendFaxNumber would change and comments with
// a CRLF, so a lost or altered field shows up in the comparison.
TOvSendInfo deliveryRecord()
{
    TOvSendInfo i;
    i.SendOption = TOvSendInfo::Fax;
    i.MailFromAddress = "buyer@harbor.example";
    i.FaxNumber = "1,800 555 0100";
    i.FaxToName = "Accounts Payable";
    i.FaxFromName = "Pat Doe";
    i.ConfirmFax = true;
    i.SendCoverPage = true;
    i.CoverPageOption = 2;
    i.Subject = "Invoice 100234";
    i.Comments = "line 1\r\nline 2";
    return i;
}

// Default construction gives option 0, empty texts, false flags and cover page option 0.
TEST(Record, AFreshRecordIsEmpty)
{
    const TOvSendInfo i;
    EXPECT_EQ(i.SendOption, 0);
    EXPECT_TRUE(i.Subject.isEmpty() && i.Comments.isEmpty() && i.FaxNumber.isEmpty());
    EXPECT_FALSE(i.ConfirmFax || i.SendCoverPage);
    EXPECT_EQ(i.CoverPageOption, 0);
}

TEST(Record, UntouchedControlsGiveTheRecordBack)
{
    // int(option) in the message because a uint8_t would print as a character.
    for (std::uint8_t option : {0, 1, 2}) {
        TOvSendInfo i = deliveryRecord();
        i.SendOption = option;
        // The unmended fax number and the CRLF comments must come back equal through both steps.
        EXPECT_EQ(savedSendInfo(controlsFor(i)), i) << int(option);
    }
}

TEST(Record, TheSubjectComesFromTheBoxOfTheChosenWay)
{
    Controls c = controlsFor(deliveryRecord());
    c.mailSubject = "from the mail box";
    c.faxSubject = "from the fax box";
    struct Row {
        int option;
        const char* subject;
    };
    // Option 0 reads the mail subject box; options 1 and 2 read the fax one.
    for (Row r : {Row{0, "from the mail box"}, Row{1, "from the fax box"}, Row{2, "from the fax box"}}) {
        c.sendOption = r.option;
        EXPECT_EQ(savedSendInfo(c).Subject, QString::fromUtf8(r.subject)) << r.option;
    }
}

TEST(Record, PrintReadsEveryFieldFromItsControlHiddenOnesIncluded)
{
    // Every control set below differs from deliveryRecord, so each field checked proves it was
    // read from its control although the print layout shows none of them.
    Controls c = controlsFor(deliveryRecord());
    c.sendOption = TOvSendInfo::Print;
    c.mailTo = "edited@x.example";
    c.faxNumber = "555";
    c.confirmFax = false;
    c.coverPageOption = 3;
    c.comments = "edited";
    const TOvSendInfo back = savedSendInfo(c);
    EXPECT_EQ(back.SendOption, TOvSendInfo::Print);
    EXPECT_EQ(back.MailToAddress, "edited@x.example");
    EXPECT_EQ(back.FaxNumber, "555");
    EXPECT_FALSE(back.ConfirmFax);
    EXPECT_EQ(back.CoverPageOption, 3);
    EXPECT_EQ(back.Comments, "edited");
}

}  // namespace
}  // namespace davu::send
