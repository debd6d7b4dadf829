// The demo's web server as scripts/webserver-config sets it up, run by a real
// nginx: the help contents at the path F1 opens, the catalogue under /webcat/,
// the distributor's home page; and every link between the help pages leads to a
// page that is there.
#include "core/errors.h"
#include "webcat/catalogue.h"
#include "webcat/httpclient.h"
#include "webserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

namespace davu::webcat {
namespace {

const QString kSource = QStringLiteral(DAVU_SOURCE_DIR);

Reply fetch(HttpClient& http, const QString& url, bool head) {
    std::optional<Reply> got;
    auto done = [&](const Reply& r) { got = r; };
    head ? http.head(url, done) : http.get(url, done);
    QElapsedTimer limit;
    limit.start();
    while (!got && limit.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return got.value_or(Reply{});
}

TEST(DemoWebServer, ServesHelpCatalogueAndHomePage) {
    QTemporaryDir catalogue;
    QDir(catalogue.path()).mkpath("intranet/ACME/12-34B");
    QFile pic(catalogue.path() + "/intranet/ACME/12-34B/12-34B.jpg");
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write("\xFF\xD8picture");
    pic.close();
    test::TestWebServer web([&](const QString& state, quint16 port) {
        QProcess script;
        script.start("bash", {kSource + "/scripts/webserver-config", state, QString::number(port), kSource + "/web",
                              catalogue.path()});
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
    EXPECT_FALSE(documentExists(fetch(http, web.url("zonveyhelp/corp/../../../etc/passwd"), true).statusLine));
}

TEST(HelpPages, EveryLinkLeadsToAPage) {
    const QDir help(kSource + "/web/help");
    const QStringList pages = help.entryList({"*.htm"}, QDir::Files);
    EXPECT_TRUE(pages.contains("helpset.htm"));
    static const QRegularExpression href(R"(href="([^"#:]+)(#[^"]*)?")");
    for (const QString& page : pages) {
        QFile f(help.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(pages.contains(target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }
}

}  // namespace
}  // namespace davu::webcat
