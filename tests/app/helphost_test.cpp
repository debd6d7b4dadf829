// Where the help contents come from: the program's INI file first, then
// zDefault.ini; nothing named means the window uses the server's host. And which
// page of the guide F1 opens for a window.
#include "app/helphost.h"
#include "folder.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

TEST(HelpHost, ProgramIniThenDefaultIniThenNone)
{
    test::Folder f;
    const QString program = f.path("DavuACME");
    EXPECT_EQ(ReadHelpHost(program), "");
    f.write("zDefault.ini", "[Zelmarc]\nZelmarcHelpHost=help.default.example\n");
    EXPECT_EQ(ReadHelpHost(program), "help.default.example");
    f.write("DavuACME.ini", "[Zelmarc]\nZelmarcHost=zelmarc.example\nZelmarcHelpHost = help.acme.example \n");
    EXPECT_EQ(ReadHelpHost(program), "help.acme.example");
    f.write("DavuACME.ini", "[Zelmarc]\nZelmarcHelpHost=\n");
    EXPECT_EQ(ReadHelpHost(program), "help.default.example") << "an empty value does not count";
}

// One row: a window's class name, the main window's tab index, and the page file, with optional
// anchor, that F1 is expected to open.
struct PageCase {
    const char* name;
    const char16_t* window;
    int mainPage;
    const char* page;
};

class HelpPageFor : public ::testing::TestWithParam<PageCase> {};

TEST_P(HelpPageFor, WindowAndTabPage)
{
    EXPECT_EQ(HelpPage(QStringView(GetParam().window), GetParam().mainPage), GetParam().page);
}

// TfrmCAMain maps tab indexes 0 to 6 to sections, and index 3 has a page of its own. Any index
// outside that range, including -1, gives the contents page helpset.htm. Dialogs ignore the tab
// index. An unknown class name gives the contents, and so does a known name written in a different
// case, since names must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpPageFor,
    ::testing::Values(PageCase{"MainWindowFirstTab", u"TfrmCAMain", 0, "mainwindow.htm#page-summary"},
                      PageCase{"PendingOrdersTabIsReleasing", u"TfrmCAMain", 3, "releasing.htm"},
                      PageCase{"MainWindowLastTab", u"TfrmCAMain", 6, "mainwindow.htm#page-open-invoices"},
                      PageCase{"TabPastTheLastIsTheContents", u"TfrmCAMain", 7, "helpset.htm"},
                      PageCase{"NoTabIsTheContents", u"TfrmCAMain", -1, "helpset.htm"},
                      PageCase{"EachBudgetDialogItsSection", u"TfrmModCPInfo", 0, "budgets.htm#product-budget"},
                      PageCase{"TabIndexIgnoredForADialog", u"TfrmCustInfo", 5, "location.htm"},
                      PageCase{"ReleaseDialogIsTheBudgetImpact", u"TfrmReleaseOrder", 3, "releasing.htm#budget-impact"},
                      PageCase{"TrendsWindow", u"TfrmTrends", 0, "trends.htm"},
                      PageCase{"UnknownWindowIsTheContents", u"QMessageBox", 0, "helpset.htm"},
                      PageCase{"ClassNamesAreExact", u"tfrmcustinfo", 0, "helpset.htm"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace davu
