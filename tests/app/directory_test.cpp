// Locating the site's server: built-in endpoints, the INI files beside the
// program, and a real directory service (zelmarcd in directory mode) on loopback.
#include "app/locator.h"
#include "folder.h"
#include "net/connection.h"
#include "testserver.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>

namespace davu {
namespace {

using test::Folder;

// What the directory knows.
const char kSites[] =
    "# code host port\n"
    "ABC srv.abc.test 9410\n"
    "10.0.0.5:95X0 srv.colon.test 9430\n";

// A single directory-mode server shared by every test in this binary. The first call to get starts
// it, and it runs until the program exits. Its lookup count therefore grows across tests, so each
// test compares the count before and after its own call rather than an absolute number.
class DirectoryService {
public:
    // The function-local static is built on the first call from any test and destroyed at static
    // destruction. The cases with the directory down still call get (for the lookup count), so the
    // service runs for them too.
    static DirectoryService& get()
    {
        static DirectoryService d;
        return d;
    }
    test::TestServer& server() { return *server_; }
    // Lookups answered so far, from the service's log.
    int lookups() const { return int(server_->logText().count(QStringLiteral("directory lookup of"))); }

private:
    // Writes the site list into the service's own temporary folder and hands its path to the
    // server after --directory.
    DirectoryService()
    {
        const QString sites = folder_.write(QStringLiteral("sites.txt"), kSites);
        test::ServerOptions o;
        o.extraArgs = {QStringLiteral("--directory"), sites};
        server_ = std::make_unique<test::TestServer>(o);
    }
    // Declared before server_, so it is destroyed after the server. The sites.txt file therefore
    // exists for as long as the service runs.
    Folder folder_;
    std::unique_ptr<test::TestServer> server_;
};

// A loopback port with nobody listening.
int closedPort()
{
    // Binds an ephemeral loopback port and reads its number. The QTcpServer then goes out of scope
    // and stops listening, so the returned port has nobody behind it.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// Builds the locator settings the cases expect. The demo and QMX hosts are plain names that the
// cases only compare, never contact. The directory is on loopback, either at the shared service's
// port or at a closed port. The cases expect demo port 9400 and QMX port 9401, values this
// function leaves as LocatorConfig has them.
LocatorConfig config(bool directoryUp)
{
    LocatorConfig c;
    c.demoHost = QStringLiteral("demo.test");
    c.qmxHost = QStringLiteral("qmx.test");
    c.directoryHost = QStringLiteral("127.0.0.1");
    c.directoryPort = directoryUp ? DirectoryService::get().server().port() : closedPort();
    return c;
}

// One file placed in the program's folder before locating: its name relative to the folder and its
// exact bytes.
struct IniFileText {
    const char* file;
    QByteArray content;
};

struct LocateCase {
    const char* name;
    const char* program;
    QStringList args;
    std::vector<IniFileText> files;
    bool directoryUp;
    bool asked;  // the directory was asked (checked when it is up)
    Endpoint expected;
    QByteArray ownIniAfter;  // the program's own INI file afterwards; "<same>": unchanged
};

// gtest calls this to print a parameter. Printing only the name gives readable failure messages
// instead of a byte dump of the struct.
void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.name; }

// kOwn names a host, kDefault only an address (ZelmarcHostIP), and kSiteFile another host. Their
// ports 9411, 9412 and 9413 differ, so the expected endpoint shows which file supplied the answer.
const QByteArray kOwn = "[Zelmarc]\nZelmarcHost=own.test\nZelmarcPort=9411\n";
const QByteArray kDefault = "[Zelmarc]\nZelmarcHostIP=10.9.9.9\nZelmarcPort=9412\n";
const QByteArray kSiteFile = "[Zelmarc]\nZelmarcHost=sitefile.test\nZelmarcPort=9413\n";

class LocateServerTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateServerTest, FindsTheEndpoint)
{
    const LocateCase& c = GetParam();
    // A fresh temporary folder per case, so files written for one case never reach another.
    Folder folder;
    for (const IniFileText& f : c.files)
        folder.write(QString::fromUtf8(f.file), f.content);
    // No file is created at the program path; the cases depend only on its name and folder.
    const QString program = folder.path(QString::fromUtf8(c.program));
    // Derives the own INI name the same way the locator does (DavuABC.exe gives DavuABC.ini). Its
    // bytes are read before the call so that "<same>" can be checked byte for byte.
    const QString ownIni = QFileInfo(ProgramIniPath(program)).fileName();
    const QByteArray ownBefore = folder.read(ownIni);

    // The CA file is set only when the directory is up, so that the service's test certificate is
    // trusted for the lookup.
    Connection connection;
    if (c.directoryUp)
        connection.setCaFile(DirectoryService::get().server().caFile());
    // The site is derived from the program name and arguments, then passed to LocateServer
    // together with the same program and arguments.
    const QString site = GetSiteCode(QStringLiteral("Davu"), program, c.args);
    const LocatorConfig cfg = config(c.directoryUp);
    // Snapshot taken just before the call. The difference must be exactly one when the case
    // expects a lookup and zero otherwise.
    const int lookupsBefore = DirectoryService::get().lookups();
    const Endpoint e = LocateServer(connection, site, program, c.args, cfg);
    // With the directory down, any lookup goes to the closed port. The shared service's count says
    // nothing then and is not checked.
    if (c.directoryUp) {
        EXPECT_EQ(DirectoryService::get().lookups() - lookupsBefore, c.asked ? 1 : 0);
    }

    EXPECT_EQ(e.host, c.expected.host);
    EXPECT_EQ(e.address, c.expected.address);
    EXPECT_EQ(e.port, c.expected.port);
    EXPECT_EQ(folder.read(ownIni), c.ownIniAfter == "<same>" ? ownBefore : c.ownIniAfter);
    // Locating must leave the connection in prompt sign-on mode and disconnected, whether or not
    // the directory was asked.
    EXPECT_EQ(connection.signOnMode(), Connection::SignOnMode::Prompt);
    EXPECT_FALSE(connection.isConnected());
}

// The cases trace the search order. Demo and QMX go straight to configured endpoints, and a valid
// address:port argument is used as given. With no site, the order is own INI, then zDefault.ini,
// then demo. A site from the name tries the own INI, then SITE.ini, then the directory, ignoring
// zDefault.ini. A site given by or matching an argument skips the own INI. Directory answers are
// saved into the own INI. An unknown site, a down directory or a site with a path falls back to
// demo.
INSTANTIATE_TEST_SUITE_P(
    Sites, LocateServerTest,
    ::testing::Values(
        LocateCase{
            "DemoByName", "DavuDEMO.exe", {}, {{"DavuDEMO.ini", kOwn}}, true, false, {"demo.test", "", 9400}, "<same>"},
        LocateCase{"DemoByArgument",
                   "Davu.exe",
                   {"demo"},
                   {{"Davu.ini", kOwn}},
                   true,
                   false,
                   {"demo.test", "", 9400},
                   "<same>"},
        LocateCase{"Qmx", "Davu.exe", {"QMX"}, {}, true, false, {"qmx.test", "", 9401}, "<none>"},
        LocateCase{"AddressAndPort",
                   "Davu.exe",
                   {"10.0.0.5:9500"},
                   {{"Davu.ini", kOwn}, {"zDefault.ini", kDefault}},
                   true,
                   false,
                   {"", "10.0.0.5", 9500},
                   "<same>"},
        LocateCase{"InvalidPortReadsSiteFile",
                   "Davu.exe",
                   {"10.0.0.5:95x0"},
                   {{"10.0.0.5:95X0.ini", kSiteFile}},
                   true,
                   false,
                   {"sitefile.test", "", 9413},
                   "<none>"},
        LocateCase{"InvalidPortAsksDirectory",
                   "Davu.exe",
                   {"10.0.0.5:95x0"},
                   {},
                   true,
                   true,
                   {"srv.colon.test", "", 9430},
                   "[Zelmarc]\nZelmarcHost=srv.colon.test\nZelmarcPort=9430\n"},
        LocateCase{"NoSiteNoFiles", "Davu.exe", {}, {}, true, false, {"demo.test", "", 9400}, "<none>"},
        LocateCase{"NoSiteOwnIni",
                   "Davu.exe",
                   {},
                   {{"Davu.ini", kOwn}, {"zDefault.ini", kDefault}},
                   true,
                   false,
                   {"own.test", "", 9411},
                   "<same>"},
        LocateCase{"NoSiteDefaultIni",
                   "Davu.exe",
                   {},
                   {{"zDefault.ini", kDefault}},
                   true,
                   false,
                   {"", "10.9.9.9", 9412},
                   "<none>"},
        LocateCase{"TcpIsNoSite",
                   "Davu.exe",
                   {"tcp"},
                   {{"zDefault.ini", kDefault}, {"TCP.ini", kSiteFile}},
                   true,
                   false,
                   {"", "10.9.9.9", 9412},
                   "<none>"},
        LocateCase{"NameSiteOwnIniFirst",
                   "DavuABC.exe",
                   {},
                   {{"DavuABC.ini", kOwn}, {"ABC.ini", kSiteFile}},
                   true,
                   false,
                   {"own.test", "", 9411},
                   "<same>"},
        LocateCase{"NameSiteThenSiteFile",
                   "DavuABC.exe",
                   {},
                   {{"ABC.ini", kSiteFile}},
                   true,
                   false,
                   {"sitefile.test", "", 9413},
                   "<none>"},
        LocateCase{"NameSiteIgnoresDefaultIni",
                   "DavuABC.exe",
                   {},
                   {{"zDefault.ini", kDefault}},
                   true,
                   true,
                   {"srv.abc.test", "", 9410},
                   "[Zelmarc]\nZelmarcHost=srv.abc.test\nZelmarcPort=9410\n"},
        LocateCase{"DirectoryAnswerSaved",
                   "DavuABC.exe",
                   {},
                   {},
                   true,
                   true,
                   {"srv.abc.test", "", 9410},
                   "[Zelmarc]\nZelmarcHost=srv.abc.test\nZelmarcPort=9410\n"},
        LocateCase{"DirectoryAnswerSavedBesideOtherKeys",
                   "DavuABC.exe",
                   {},
                   {{"DavuABC.ini", "[Zelmarc]\nZelmarcCAFile=ca.pem\nZelmarcPort=94x0\n"}},
                   true,
                   true,
                   {"srv.abc.test", "", 9410},
                   "[Zelmarc]\nZelmarcCAFile=ca.pem\nZelmarcPort=9410\nZelmarcHost=srv.abc.test\n"},
        LocateCase{"ArgumentSiteSkipsOwnIni",
                   "Davu.exe",
                   {"abc"},
                   {{"Davu.ini", kOwn}},
                   true,
                   true,
                   {"srv.abc.test", "", 9410},
                   "[Zelmarc]\nZelmarcHost=srv.abc.test\nZelmarcPort=9410\n"},
        LocateCase{"ArgumentSameAsNameSkipsOwnIni",
                   "DavuABC.exe",
                   {"abc"},
                   {{"DavuABC.ini", kOwn}},
                   true,
                   true,
                   {"srv.abc.test", "", 9410},
                   "[Zelmarc]\nZelmarcHost=srv.abc.test\nZelmarcPort=9410\n"},
        LocateCase{"ArgumentOtherThanNameReadsOwnIni",
                   "DavuABC.exe",
                   {"xyz"},
                   {{"DavuABC.ini", kOwn}},
                   true,
                   false,
                   {"own.test", "", 9411},
                   "<same>"},
        LocateCase{"UnknownSiteFallsBackToDemo", "DavuXYZ.exe", {}, {}, true, true, {"demo.test", "", 9400}, "<none>"},
        LocateCase{
            "DirectoryDownFallsBackToDemo", "DavuABC.exe", {}, {}, false, true, {"demo.test", "", 9400}, "<none>"},
        LocateCase{"JunkSiteFileAsksDirectory",
                   "DavuABC.exe",
                   {},
                   {{"ABC.ini", "\x7f\x45LF junk"}},
                   true,
                   true,
                   {"srv.abc.test", "", 9410},
                   "[Zelmarc]\nZelmarcHost=srv.abc.test\nZelmarcPort=9410\n"},
        LocateCase{"SiteWithPathIsNotAFile",
                   "Davu.exe",
                   {"sub/x"},
                   {{"SUB/X.ini", kSiteFile}},
                   true,
                   true,
                   {"demo.test", "", 9400},
                   "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder stands where DavuABC.ini would be, so saving the directory's answer cannot succeed. The
// endpoint found by the directory must still be returned.
TEST(LocateServer, UnwritableOwnIniStillConnects)
{
    Folder folder;
    folder.blockWithFolder(QStringLiteral("DavuABC.ini"));
    Connection connection;
    connection.setCaFile(DirectoryService::get().server().caFile());
    const QString program = folder.path(QStringLiteral("DavuABC.exe"));
    const Endpoint e = LocateServer(connection, QStringLiteral("ABC"), program, {}, config(true));
    EXPECT_EQ(e.host, u"srv.abc.test");
    EXPECT_EQ(e.port, 9410);
}

// Calls the directory directly. Before the call the test sets prompt mode and records the timeout.
// It expects a host name with an empty address, and the sign-on mode, timeout and disconnected
// state as they were before.
TEST(QueryServerDirectory, RestoresTheConnectionSettings)
{
    Connection connection;
    connection.setCaFile(DirectoryService::get().server().caFile());
    connection.setSignOnMode(Connection::SignOnMode::Prompt);
    const auto timeout = connection.timeout();
    const Endpoint e = QueryServerDirectory(connection, QStringLiteral("ABC"), config(true));
    EXPECT_EQ(e.host, u"srv.abc.test");
    EXPECT_EQ(e.address, u"");
    EXPECT_EQ(e.port, 9410);
    EXPECT_EQ(connection.signOnMode(), Connection::SignOnMode::Prompt);
    EXPECT_EQ(connection.timeout(), timeout);
    EXPECT_FALSE(connection.isConnected());
}

// An untrusted directory must yield an empty endpoint with port 0; an exception would fail the
// test.
TEST(QueryServerDirectory, UntrustedDirectoryIsNoAnswer)
{
    Connection connection;  // no CA file: the test certificate is not trusted
    const Endpoint e = QueryServerDirectory(connection, QStringLiteral("ABC"), config(true));
    EXPECT_EQ(e.port, 0);
    EXPECT_EQ(e.host, u"");
}

}  // namespace
}  // namespace davu
