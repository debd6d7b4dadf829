// Reading and writing the server settings in the INI files beside the program.
#include "app/locator.h"
#include "folder.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

using test::Folder;

// One ReadServerIni scenario for a file named site.ini. Expected is compared field by field, and
// Endpoint{} stands for nothing found.
struct ReadCase {
    const char* name;
    QByteArray content;  // "<folder>": a folder stands where the file should be; "<none>": no file
    Endpoint expected;
};

// Printing only the name keeps gtest's parameter output readable instead of dumping the byte
// arrays.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadServerIniTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadServerIniTest, ReadsTheThreeKeys)
{
    const ReadCase& c = GetParam();
    Folder folder;
    if (c.content == "<folder>")
        folder.blockWithFolder(QStringLiteral("site.ini"));
    else if (c.content != "<none>")
        folder.write(QStringLiteral("site.ini"), c.content);

    // ReadServerIni takes the INI file's path itself, not a program path.
    const Endpoint e = ReadServerIni(folder.path(QStringLiteral("site.ini")));
    EXPECT_EQ(e.host, c.expected.host);
    EXPECT_EQ(e.address, c.expected.address);
    EXPECT_EQ(e.port, c.expected.port);
}

// Keys count only inside a [Zelmarc] section, and section and key names match regardless of case.
// Spaces, ';' and '#' comment lines, CRLF line ends and double quotes around a value are
// tolerated. Only the first Zelmarc section is read. A non-numeric port reads as 0 while the host
// is still returned. A negative port or one above the range, such as 70000, gives nothing. Binary
// bytes before the section also give nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadServerIniTest,
    ::testing::Values(
        ReadCase{"AllThreeKeys",
                 "[Zelmarc]\nZelmarcHost=srv.example\nZelmarcHostIP=10.0.0.7\nZelmarcPort=9410\n",
                 {"srv.example", "10.0.0.7", 9410}},
        ReadCase{"MissingFile", "<none>", {}}, ReadCase{"EmptyFile", "", {}},
        ReadCase{"FolderInPlaceOfFile", "<folder>", {}},
        ReadCase{"BinaryJunk", QByteArray("\x00\x01", 2) + "[Zelmarc]\nZelmarcPort=9410\n\xff", {}},
        ReadCase{"TextWithoutSection", "ZelmarcHost=srv\nZelmarcPort=9410\n", {}},
        ReadCase{"KeysInAnotherSection", "[Other]\nZelmarcHost=srv\nZelmarcPort=9410\n", {}},
        ReadCase{"NamesIgnoreCase", "[zelmarc]\nzelmarchost=srv\nZELMARCPORT=9410\n", {"srv", "", 9410}},
        ReadCase{"SpacesCommentsAndCrLf",
                 "; the site's server\r\n[ Zelmarc ]\r\n  ZelmarcHost = srv \r\n# port\r\nZelmarcPort= 9410\r\n",
                 {"srv", "", 9410}},
        ReadCase{"QuotedValue", "[Zelmarc]\nZelmarcHost=\"srv\"\nZelmarcPort=9410\n", {"srv", "", 9410}},
        ReadCase{"FirstSectionWins", "[Zelmarc]\nZelmarcPort=9410\n[Zelmarc]\nZelmarcPort=9999\n", {"", "", 9410}},
        ReadCase{"HostWithoutPortIsNotFound", "[Zelmarc]\nZelmarcHost=srv\n", {"srv", "", 0}},
        ReadCase{"PortNotANumber", "[Zelmarc]\nZelmarcHost=srv\nZelmarcPort=94x0\n", {"srv", "", 0}},
        ReadCase{"NegativePort", "[Zelmarc]\nZelmarcPort=-5\n", {}},
        ReadCase{"PortAboveRange", "[Zelmarc]\nZelmarcPort=70000\n", {}},
        ReadCase{"SectionAfterOthers",
                 "[Display]\nWidth=3\n\n[Zelmarc]\nZelmarcHostIP=10.1.2.3\nZelmarcPort=9400\n[Tail]\nZelmarcPort=1\n",
                 {"", "10.1.2.3", 9400}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    QByteArray before;  // "<none>": no file
    Endpoint written;
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteServerIniTest : public ::testing::TestWithParam<WriteCase> {};

// Every case must report success and leave exactly the expected bytes.
TEST_P(WriteServerIniTest, KeepsEverythingElse)
{
    const WriteCase& c = GetParam();
    Folder folder;
    if (c.before != "<none>")
        folder.write(QStringLiteral("DavuABC.ini"), c.before);

    EXPECT_TRUE(WriteServerIni(folder.path(QStringLiteral("DavuABC.ini")), c.written));
    EXPECT_EQ(folder.read(QStringLiteral("DavuABC.ini")), c.after);
}

// A new file gets a [Zelmarc] section with keys in Host, HostIP, Port order, omitting an empty
// address. An empty host leaves the stored host alone. An existing key is found regardless of case
// and replaced in place under its canonical name, so zelmarcport becomes ZelmarcPort. A missing
// key is appended after the section's last key, before the blank line. Everything else is kept. A
// missing section is added after a blank line, and CRLF line ends carry over to new lines.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteServerIniTest,
    ::testing::Values(
        WriteCase{
            "NewFileWithoutAddress", "<none>", {"srv", "", 9410}, "[Zelmarc]\nZelmarcHost=srv\nZelmarcPort=9410\n"},
        WriteCase{"AllThree",
                  "<none>",
                  {"srv", "10.0.0.7", 9410},
                  "[Zelmarc]\nZelmarcHost=srv\nZelmarcHostIP=10.0.0.7\nZelmarcPort=9410\n"},
        WriteCase{"EmptyHostLeavesStoredHost",
                  "[Zelmarc]\nZelmarcHost=old\nZelmarcPort=1\n",
                  {"", "", 9410},
                  "[Zelmarc]\nZelmarcHost=old\nZelmarcPort=9410\n"},
        WriteCase{
            "OtherSectionsKeysAndComments",
            "; written by hand\n[Display]\nWidth=3\n\n[Zelmarc]\nZelmarcCAFile=ca.pem\nzelmarcport=1\n\n[Tail]\nX=1\n",
            {"srv", "", 9410},
            "; written by hand\n[Display]\nWidth=3\n\n[Zelmarc]\nZelmarcCAFile=ca.pem\nZelmarcPort=9410\n"
            "ZelmarcHost=srv\n\n[Tail]\nX=1\n"},
        WriteCase{"SectionAddedAtTheEnd",
                  "[Display]\nWidth=3\n",
                  {"srv", "", 9410},
                  "[Display]\nWidth=3\n\n[Zelmarc]\nZelmarcHost=srv\nZelmarcPort=9410\n"},
        WriteCase{"WindowsLineEndsKept",
                  "[Zelmarc]\r\nZelmarcPort=1\r\n",
                  {"srv", "", 9410},
                  "[Zelmarc]\r\nZelmarcPort=9410\r\nZelmarcHost=srv\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a directory at the path, the write reports failure and the directory is still there
// afterwards.
TEST(WriteServerIni, FolderInPlaceOfFileIsLeftAlone)
{
    Folder folder;
    folder.blockWithFolder(QStringLiteral("DavuABC.ini"));
    EXPECT_FALSE(WriteServerIni(folder.path(QStringLiteral("DavuABC.ini")), {"srv", "", 9410}));
    EXPECT_TRUE(QFileInfo(folder.path(QStringLiteral("DavuABC.ini"))).isDir());
}

// Round trip: all three values stored by WriteServerIni come back from ReadServerIni.
TEST(WriteServerIni, WrittenValuesReadBack)
{
    Folder folder;
    const QString ini = folder.path(QStringLiteral("DavuABC.ini"));
    ASSERT_TRUE(WriteServerIni(ini, {"srv.example", "10.0.0.7", 9410}));
    const Endpoint e = ReadServerIni(ini);
    EXPECT_EQ(e.host, u"srv.example");
    EXPECT_EQ(e.address, u"10.0.0.7");
    EXPECT_EQ(e.port, 9410);
}

// One ReadCaFile scenario for program "Davu", whose own INI is Davu.ini beside zDefault.ini.
struct CaCase {
    const char* name;
    QByteArray ownIni;      // "<none>": no file
    QByteArray defaultIni;  // "<none>": no file
    QString expected;       // relative to the program's folder; empty: none
};

void PrintTo(const CaCase& c, std::ostream* os) { *os << c.name; }

class ReadCaFileTest : public ::testing::TestWithParam<CaCase> {};

// The expected value is an absolute path inside the folder, or a null QString when none should be
// found.
TEST_P(ReadCaFileTest, OwnIniBeforeDefault)
{
    const CaCase& c = GetParam();
    Folder folder;
    if (c.ownIni != "<none>")
        folder.write(QStringLiteral("Davu.ini"), c.ownIni);
    if (c.defaultIni != "<none>")
        folder.write(QStringLiteral("zDefault.ini"), c.defaultIni);

    const QString ca = ReadCaFile(folder.path(QStringLiteral("Davu")));
    EXPECT_EQ(ca, c.expected.isEmpty() ? QString() : folder.path(c.expected));
}

// The own INI's ZelmarcCAFile beats zDefault.ini's. zDefault.ini is used when the own INI lacks
// the key. A relative value such as certs/ca.pem resolves against the program's folder.
INSTANTIATE_TEST_SUITE_P(Files, ReadCaFileTest,
                         ::testing::Values(CaCase{"NoFiles", "<none>", "<none>", {}},
                                           CaCase{"OwnIni", "[Zelmarc]\nZelmarcCAFile=own.pem\n",
                                                  "[Zelmarc]\nZelmarcCAFile=dflt.pem\n", QStringLiteral("own.pem")},
                                           CaCase{"DefaultWhenOwnHasNone", "[Zelmarc]\nZelmarcPort=9400\n",
                                                  "[Zelmarc]\nZelmarcCAFile=dflt.pem\n", QStringLiteral("dflt.pem")},
                                           CaCase{"RelativeToProgramFolder", "[Zelmarc]\nZelmarcCAFile=certs/ca.pem\n",
                                                  "<none>", QStringLiteral("certs/ca.pem")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace davu
