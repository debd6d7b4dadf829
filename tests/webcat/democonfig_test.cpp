// The demo's web server as scripts/webserver-config sets it up, run by a real
// nginx: the help contents at the path F1 opens, the catalogue under /webcat/,
// the distributor's home page. (The guide's own links are checked by the test
// guide_links, packaging/linkcheck.py.)
#include "core/errors.h"
#include "webcat/catalogue.h"
#include "webcat/httpclient.h"
#include "webserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <optional>

namespace davu::webcat {
namespace {

// The source tree, set at build time, holding scripts/webserver-config and the web/ folder the
// script serves.
const QString kSource = QStringLiteral(DAVU_SOURCE_DIR);

// Pumps the event loop in 20 ms slices for up to 30 s until the callback fills the reply. On
// time-out it returns an empty Reply, whose empty status line documentExists rejects, so the
// checks below fail rather than hang.
Reply fetch(HttpClient& http, const QString& url, bool head)
{
    std::optional<Reply> got;
    auto done = [&](const Reply& r) { got = r; };
    head ? http.head(url, done) : http.get(url, done);
    QElapsedTimer limit;
    limit.start();
    while (!got && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return got.value_or(Reply{});
}

TEST(DemoWebServer, ServesHelpCatalogueAndHomePage)
{
    // Lays the picture out as documentPath("acme", "12-34/B", ".jpg") names it, and only under
    // intranet/, so the public URL below has nothing to find.
    QTemporaryDir catalogue;
    QDir(catalogue.path()).mkpath("intranet/ACME/12-34B");
    QFile pic(catalogue.path() + "/intranet/ACME/12-34B/12-34B.jpg");
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write("\xFF\xD8picture");
    pic.close();
    QTemporaryDir guide;
    QFile contents(guide.path() + "/helpset.htm");
    ASSERT_TRUE(contents.open(QIODevice::WriteOnly));
    contents.write("<title>Davu Help Contents</title>");
    contents.close();
    // Runs the real script with the server's state directory, port, web folder, catalogue and
    // guide, and uses its standard output as the nginx configuration. A script that takes over 20
    // s or exits non-zero aborts the test with its standard error.
    test::TestWebServer web([&](const QString& state, quint16 port) {
        QProcess script;
        script.start("bash", {kSource + "/scripts/webserver-config", state, QString::number(port), kSource + "/web",
                              catalogue.path(), guide.path()});
        if (!script.waitForFinished(20000) || script.exitCode() != 0)
            throw Error("webserver-config failed: " + QString::fromLocal8Bit(script.readAllStandardError()));
        return QString::fromUtf8(script.readAllStandardOutput());
    });
    HttpClient http;
    const Reply help = fetch(http, web.url("zonveyhelp/corp/helpset.htm"), false);
    EXPECT_TRUE(documentExists(help.statusLine)) << help.statusLine.toStdString();
    EXPECT_TRUE(help.body.contains("Davu Help Contents"));
    EXPECT_TRUE(documentExists(fetch(http, web.url("webcat/intranet/ACME/12-34B/12-34B.jpg"), true).statusLine));
    EXPECT_EQ(fetch(http, web.url("webcat/public/ACME/12-34B/12-34B.jpg"), true).statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(fetch(http, web.url(), false).body.contains("Bluestone Supply"));
    // A path that climbs out of the help tree must not come back as a document.
    EXPECT_FALSE(documentExists(fetch(http, web.url("zonveyhelp/corp/../../../etc/passwd"), true).statusLine));
}

}  // namespace
}  // namespace davu::webcat
