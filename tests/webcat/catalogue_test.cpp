// The web catalogue's paths and rules: roots by the workstation's network,
// cleaned codes, which servers are tried in which order, the safety data sheet,
// and what a HEAD answer must say.
#include "webcat/catalogue.h"

#include <gtest/gtest.h>

namespace davu::webcat {
namespace {

// Writes the text between double quotes, in the form gtest's PrintTo hook takes, so QString values
// show as readable text in expectation output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Both switches on exactly "Y". The LAN address has no trailing slash and the public one does, yet
// every expected root below ends in one "/", so roots come out with a single trailing slash either
// way.
Settings both()
{
    Settings s;
    s.webCatSysFlag = "Y";
    s.webCatLocalSysFlag = "Y";
    s.intranetServer = "http://webcat.local";
    s.serverLanAddress = "http://192.168.1.20/cat";
    s.publicServer = "https://catalog.example/";
    s.localIPNetworkMask = "192.168.1.";
    return s;
}

TEST(Roots, TheLanAddressServesWorkstationsOnTheDistributorsNetwork)
{
    const Settings s = both();
    EXPECT_EQ(catalogueRoots(s, "10.0.0.5"), (Roots{"http://webcat.local/", "https://catalog.example/"}));
    EXPECT_EQ(catalogueRoots(s, "192.168.1.44"), (Roots{"http://192.168.1.20/cat/", "https://catalog.example/"}));
    EXPECT_EQ(catalogueRoots(s, "127.0.0.1").intranet, "http://192.168.1.20/cat/") << "the machine itself is local";
}

TEST(Roots, AnEmptyMaskMakesEveryWorkstationLocal)
{
    Settings s = both();
    s.localIPNetworkMask.clear();
    EXPECT_EQ(catalogueRoots(s, "10.0.0.5").intranet, "http://192.168.1.20/cat/");
}

// A local workstation with no LAN address gets an empty intranet root, and documentCandidates then
// leaves that root out instead of producing a bare relative path.
TEST(Roots, AnEmptyLanAddressLeavesNoIntranetCandidate)
{
    Settings s = both();
    s.serverLanAddress.clear();
    const Roots r = catalogueRoots(s, "192.168.1.44");
    EXPECT_EQ(r.intranet, "");
    EXPECT_EQ(documentCandidates(s, r, "acme", "1", ".jpg"), QStringList{"https://catalog.example/ACME/1/1.jpg"});
}

// The manufacturer and code are trimmed and upper-cased, and '/', '.' and spaces are dropped while
// '-' stays: "12-34/B" becomes "12-34B", giving "MFR/CODE/CODE" plus the extension as given. If
// either part cleans to nothing, the whole path is empty.
TEST(Paths, CodesAreCleaned)
{
    EXPECT_EQ(documentPath("acme", "12-34/B", ".jpg"), "ACME/12-34B/12-34B.jpg");
    EXPECT_EQ(documentPath(" acme ", "x.y z", ".pdf"), "ACME/XYZ/XYZ.pdf");
    EXPECT_EQ(documentPath("", "1", ".jpg"), "");
    EXPECT_EQ(documentPath("../..", "1", ".jpg"), "") << "a code that cleans to nothing";
    EXPECT_EQ(documentPath("acme", "///", ".jpg"), "");
}

// The name becomes the suffix of each instantiated test's name.
struct CandidateCase {
    const char* name;
    const char* publicFlag;
    const char* localFlag;
    QStringList expected;
};

class Candidates : public ::testing::TestWithParam<CandidateCase> {};

// Candidates follow the intranet then public order, and each appears only when its own flag is on.
TEST_P(Candidates, IntranetFirstThenPublicEachWhenSwitchedOn)
{
    Settings s = both();
    s.webCatSysFlag = GetParam().publicFlag;
    s.webCatLocalSysFlag = GetParam().localFlag;
    EXPECT_EQ(documentCandidates(s, catalogueRoots(s, "10.0.0.5"), "acme", "12-34/B", ".pdf"), GetParam().expected);
}

// A flag counts only when it is exactly "Y": "y", "yes" and "" all switch their server off.
INSTANTIATE_TEST_SUITE_P(
    Rows, Candidates,
    ::testing::Values(CandidateCase{"Both",
                                    "Y",
                                    "Y",
                                    {"http://webcat.local/ACME/12-34B/12-34B.pdf",
                                     "https://catalog.example/ACME/12-34B/12-34B.pdf"}},
                      CandidateCase{"PublicOnly", "Y", "N", {"https://catalog.example/ACME/12-34B/12-34B.pdf"}},
                      CandidateCase{"IntranetOnly", "N", "Y", {"http://webcat.local/ACME/12-34B/12-34B.pdf"}},
                      CandidateCase{"FlagsCompareExactly", "y", "yes", {}}, CandidateCase{"Neither", "N", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sheet is looked for only under the intranet root's msds/ folder, as code.pdf with the code
// used verbatim. It needs a required flag of "Y", a non-empty code and the local switch on.
TEST(SafetySheet, OnlyOnTheIntranetWhenRequiredAndCoded)
{
    Settings s = both();
    const Roots r = catalogueRoots(s, "10.0.0.5");
    EXPECT_EQ(msdsCandidate(s, r, "Y", "MS123"), "http://webcat.local/msds/MS123.pdf");
    EXPECT_EQ(msdsCandidate(s, r, "Y", "ms 1/2"), "http://webcat.local/msds/ms 1/2.pdf") << "the code is not cleaned";
    EXPECT_EQ(msdsCandidate(s, r, "N", "MS123"), "");
    EXPECT_EQ(msdsCandidate(s, r, "Y", ""), "");
    s.webCatLocalSysFlag = "N";
    EXPECT_EQ(msdsCandidate(s, r, "Y", "MS123"), "") << "no public candidate for a sheet";
}

// The match ignores case and looks only at the leading "HTTP/1.1 200", so the reason phrase is
// optional and "HTTP/1.1 2000" passes too.
TEST(StatusLine, MustSayHttp11And200)
{
    struct Row {
        const char* line;
        bool exists;
    };
    for (Row r : {Row{"HTTP/1.1 200 OK", true}, Row{"http/1.1 200 ok", true}, Row{"HTTP/1.1 200", true},
                  Row{"HTTP/1.0 200 OK", false}, Row{"HTTP/1.1 404 Not Found", false},
                  Row{"HTTP/1.1 302 Moved Temporarily", false}, Row{"HTTP/2 200", false}, Row{"", false},
                  Row{"HTTP/1.1 2000", true}})
        EXPECT_EQ(documentExists(r.line), r.exists) << r.line;
}

}  // namespace
}  // namespace davu::webcat
