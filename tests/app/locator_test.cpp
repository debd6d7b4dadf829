// The site code from the program's name and arguments, and the program's own INI file.
#include "app/locator.h"
#include "folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace davu {
namespace {

// One GetSiteCode scenario: the prefix to strip, the program path, its arguments and the expected
// site code.
struct SiteCase {
    const char* name;
    const char* prefix;
    const char* program;
    QStringList args;
    const char* expected;
};

void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.name; }

class GetSiteCodeTest : public ::testing::TestWithParam<SiteCase> {};

TEST_P(GetSiteCodeTest, Derives)
{
    const SiteCase& c = GetParam();
    EXPECT_EQ(GetSiteCode(QString::fromUtf8(c.prefix), QString::fromUtf8(c.program), c.args),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, GetSiteCodeTest,
    ::testing::Values(
        SiteCase{"FromProgramName", "Davu", "/opt/davu/DavuABC.exe", {}, "ABC"},
        SiteCase{"PrefixIgnoresCase", "Davu", "/opt/davu/davuabc.exe", {}, "ABC"},
        SiteCase{"NameWithoutExtension", "Davu", "/opt/davu/DavuAbc", {}, "ABC"},
        SiteCase{"CutAtFirstDot", "Davu", "/opt/davu/DavuAB.C.exe", {}, "AB"},
        SiteCase{"PrefixMatchedByLettersOnly", "Corp", "CorporateSales.exe", {}, "ORATESALES"},
        SiteCase{"BareProgramHasNoSite", "Davu", "/opt/davu/Davu.exe", {}, ""},
        SiteCase{"OtherProgramHasNoSite", "Davu", "/opt/davu/Orders.exe", {}, ""},
        SiteCase{"NameShorterThanPrefix", "Davu", "/opt/davu/Dav", {}, ""},
        SiteCase{"FolderNameDoesNotCount", "Davu", "/opt/DavuXYZ/Orders", {}, ""},
        SiteCase{"NameCutAtSixteen", "Davu", "/opt/DavuABCDEFGHIJKLMNOPQRST.exe", {}, "ABCDEFGHIJKLMNOP"},
        SiteCase{"ArgumentWhenNameHasNone", "Davu", "/opt/davu/Davu.exe", {"demo"}, "DEMO"},
        SiteCase{
            "ArgumentIsNotCut", "Davu", "/opt/davu/Davu", {"abcdefghijklmnopqrstuvwxyz"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        SiteCase{"NameBeatsArgument", "Davu", "/opt/davu/DavuABC.exe", {"xyz"}, "ABC"},
        SiteCase{"TcpArgumentMeansNone", "Davu", "/opt/davu/Davu.exe", {"tcp"}, ""},
        SiteCase{"TcpNameMeansNone", "Davu", "/opt/davu/DavuTCP.exe", {}, ""},
        SiteCase{"AddressAndPortArgument", "Davu", "Davu", {"10.0.0.5:9500"}, "10.0.0.5:9500"},
        SiteCase{"OptionsAreNotSites", "Davu", "Davu", {"--password-stdin", "qmx"}, "QMX"},
        SiteCase{
            "OptionValuesAreNotSites",
            "Davu",
            "Davu",
            {"--export", "out", "--user", "bob", "--as-of", "2024-03-15", "--ca", "ca.pem", "--config", "c.ini", "abc"},
            "ABC"},
        SiteCase{"OptionWithEqualsTakesNoValue", "Davu", "Davu", {"--ca=ca.pem", "abc"}, "ABC"},
        SiteCase{"OnlyOptions", "Davu", "Davu", {"--export", "out", "--user", "bob"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One ProgramIniPath scenario: a program path and the INI path expected for it.
struct IniPathCase {
    const char* name;
    const char* program;
    const char* expected;
};

void PrintTo(const IniPathCase& c, std::ostream* os) { *os << c.name; }

class ProgramIniPathTest : public ::testing::TestWithParam<IniPathCase> {};

TEST_P(ProgramIniPathTest, ReplacesTheExtension)
{
    EXPECT_EQ(ProgramIniPath(QString::fromUtf8(GetParam().program)), QString::fromUtf8(GetParam().expected));
}

// Only the file name's last extension is replaced by .ini, and .ini is appended when the name has
// none. A dot in a folder name is not an extension.
INSTANTIATE_TEST_SUITE_P(Paths, ProgramIniPathTest,
                         ::testing::Values(IniPathCase{"WindowsName", "/opt/davu/DavuABC.exe", "/opt/davu/DavuABC.ini"},
                                           IniPathCase{"NoExtension", "/opt/davu/DavuABC", "/opt/davu/DavuABC.ini"},
                                           IniPathCase{"DotInFolderOnly", "/opt/davu.d/Davu", "/opt/davu.d/Davu.ini"},
                                           IniPathCase{"LastExtensionOnly", "/opt/davu/Davu.x.exe",
                                                       "/opt/davu/Davu.x.ini"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A symlink DavuABC points at a script named davu. The path must stay the link's own, not its
// target, since the site code ABC comes from the name the program was started by.
TEST(ProgramPathFromArgv0, KeepsTheLinkNameThatCarriesTheSite)
{
    test::Folder folder;
    const QString target = folder.write(QStringLiteral("davu"), "#!/bin/sh\n");
    const QString link = folder.path(QStringLiteral("DavuABC"));
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_EQ(ProgramPathFromArgv0(link), link);
    EXPECT_EQ(GetSiteCode(QStringLiteral("Davu"), ProgramPathFromArgv0(link), {}), u"ABC");
}

// A relative argv[0] is joined to the current directory and cleaned, so the "./" disappears.
TEST(ProgramPathFromArgv0, RelativePathIsMadeAbsolute)
{
    EXPECT_EQ(ProgramPathFromArgv0(QStringLiteral("./bin/DavuABC")),
              QDir::cleanPath(QDir::currentPath() + QStringLiteral("/bin/DavuABC")));
}

// A name without a slash is looked up on PATH; this relies on sh being found there.
TEST(ProgramPathFromArgv0, BareNameIsFoundOnPath)
{
    const QString sh = ProgramPathFromArgv0(QStringLiteral("sh"));
    EXPECT_TRUE(QFileInfo(sh).isAbsolute()) << sh.toStdString();
    EXPECT_EQ(QFileInfo(sh).fileName(), u"sh");
}

}  // namespace
}  // namespace davu
