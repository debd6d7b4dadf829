// The company heading and the fax texts: pure rules, one table each.
#include "messaging/faxrelay.h"
#include "reports/heading.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::reports;

namespace {

// Checks the company heading and the fax relay texts against exact expected strings. makeHeading
// packs an address into a name and five lines, and empty fields close up toward the end. cityLine
// builds the city, state and zip line. The faxrelay functions turn one FaxRequest into the relay
// instruction body, the relay mailbox and the printer command lines.
TEST(HeadingTest, SecondAddressLineShiftsTheLines)
{
    HeadingAddress a{"Acme Supply", "1 Main St", "Suite 4", "Dayton", "OH", "45402", "937-555-0100", "937-555-0199"};
    CompanyHeading h = makeHeading(a);
    EXPECT_EQ(h.name, u"Acme Supply");
    EXPECT_EQ(h.lines,
              (std::array<QString, 5>{"1 Main St", "Suite 4", "Dayton, OH  45402", "937-555-0100", "937-555-0199"}));
    // Clearing the second address line moves the city line and both numbers up one slot and leaves
    // the fifth slot empty. The array always keeps five entries.
    a.address2.clear();
    h = makeHeading(a);
    EXPECT_EQ(h.lines, (std::array<QString, 5>{"1 Main St", "Dayton, OH  45402", "937-555-0100", "937-555-0199", ""}));
}

TEST(HeadingTest, WarehouseWithoutFaxAndSecondLineLeavesLineFourEmpty)
{
    // The second address line and the last number are both empty, so the three filled lines take
    // slots 0 to 2 and lines[3] and lines[4] stay empty.
    const CompanyHeading h = makeHeading({"North W/H", "9 Dock Rd", "", "Akron", "OH", "44301", "330-555-0100", ""});
    EXPECT_EQ(h.lines[3], u"");
    EXPECT_EQ(h.lines[4], u"");
}

TEST(HeadingTest, CityLineKeepsItsSeparatorsWhenStateAndZipAreEmpty)
{
    // The comma after the city and the two spaces before the zip stay even when state and zip are
    // empty. That gives "Dayton," plus one space, an empty state, two spaces and an empty zip,
    // which is three trailing spaces.
    EXPECT_EQ(cityLine("Dayton", "", ""), u"Dayton,   ");
    EXPECT_EQ(cityLine("Dayton", "OH", "45402"), u"Dayton, OH  45402");
}

// One relay body case: the suffix for the generated test name, the request, and the exact expected
// body bytes.
struct BodyCase {
    const char* name;
    faxrelay::FaxRequest request;
    const char* body;
};

class RelayBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RelayBodyTest, InstructionLinesByteForByte)
{
    EXPECT_EQ(faxrelay::relayBody(GetParam().request).toStdString(), GetParam().body);
}

// A true fifth field adds the CONFIRMSEND line. A false sixth field gives NOCOVERPAGE: True and
// drops the comments, whatever the number is. Otherwise the last number picks the cover page: 1
// gives For Your Information, 2 Confidential and 3 Urgent!, while 0 adds no COVERPAGE line and the
// comments follow FAXNUMBER directly. Each instruction line ends in CRLF, the comments get no line
// break, and quotes in the name are not escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelayBodyTest,
    ::testing::Values(
        BodyCase{"cover_urgent_confirm_comments",
                 {"555-0100", "Pat Doe", "Sam", "Please call", true, true, 3},
                 "FAXNUMBER: 555-0100,\"Pat Doe\"\r\nCONFIRMSEND: True\r\nCOVERPAGE: Urgent!.cpe\r\nPlease call"},
        BodyCase{"no_cover_no_confirm_drops_comments",
                 {"555-0100", "Pat Doe", "Sam", "not sent", false, false, 2},
                 "FAXNUMBER: 555-0100,\"Pat Doe\"\r\nNOCOVERPAGE: True\r\n"},
        BodyCase{"default_cover_comments_follow_directly",
                 {"1-800-555", "A", "", "Hi", false, true, 0},
                 "FAXNUMBER: 1-800-555,\"A\"\r\nHi"},
        BodyCase{"for_your_information",
                 {"5", "B", "", "", false, true, 1},
                 "FAXNUMBER: 5,\"B\"\r\nCOVERPAGE: For Your Information.cpe\r\n"},
        BodyCase{"confidential",
                 {"5", "B", "", "", true, true, 2},
                 "FAXNUMBER: 5,\"B\"\r\nCONFIRMSEND: True\r\nCOVERPAGE: Confidential.cpe\r\n"},
        BodyCase{"quote_in_name_unchanged",
                 {"5", "Bob \"Bud\" Ray", "", "", false, false, 0},
                 "FAXNUMBER: 5,\"Bob \"Bud\" Ray\"\r\nNOCOVERPAGE: True\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A non-empty fax address is used as given. An empty one falls back to fax@ followed by the given
// domain.
TEST(RelayMailboxTest, FaxAddressElseTheDomainsFaxMailbox)
{
    EXPECT_EQ(faxrelay::relayMailbox("relay@example.net", "example.com"), u"relay@example.net");
    EXPECT_EQ(faxrelay::relayMailbox("", "example.com"), u"fax@example.com");
}

TEST(PrinterCommandsTest, ReferenceNamesTheDocument)
{
    // Each command wraps a keyword and its value in @@ markers. The Ref value starts with the
    // document kind, Invc for an invoice and Stmnt for a statement, followed by the given number.
    const faxrelay::FaxRequest r{"555-0100", "Pat Doe", "Sam Lee", "", false, false, 0};
    const auto invoice = faxrelay::printerCommands(r, faxrelay::Document::Invoice, "10234");
    EXPECT_EQ(invoice.number, u"@@Number 555-0100@@");
    EXPECT_EQ(invoice.ref, u"@@Ref Invc 10234@@");
    EXPECT_EQ(invoice.senderName, u"@@SenderName Sam Lee@@");
    EXPECT_EQ(invoice.addressee, u"@@Addressee Pat Doe@@");
    EXPECT_EQ(faxrelay::printerCommands(r, faxrelay::Document::Statement, "C1001").ref, u"@@Ref Stmnt C1001@@");
}

}  // namespace
