// The catalogue's HTTP client against a real nginx, and against two tiny peers
// nginx cannot play: one that answers "HTTP/1.0 200" and one that never answers.
// Every request ends with a reply, within the time-out, without blocking.
#include "core/errors.h"
#include "webcat/catalogue.h"
#include "webcat/httpclient.h"
#include "testserver.h"
#include "webserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace davu::webcat {
namespace {

// Quotes QString values in gtest output, so a wrong status line is shown as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Runs one request and waits, in the event loop, until its reply arrives.
Reply fetch(HttpClient& http, const QString& url, bool head)
{
    std::optional<Reply> got;
    auto done = [&](const Reply& r) { got = r; };
    if (head)
        http.head(url, done);
    else
        http.get(url, done);
    // Replies come only through the event loop, never synchronously from head() or get().
    EXPECT_FALSE(got) << "the reply never arrives inside the call";
    QElapsedTimer limit;
    limit.start();
    while (!got && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(got) << url.toStdString();
    return got.value_or(Reply{});
}

// Extra location blocks for nginx: one path always answers 500 and one redirects with 302.
const char* kLocations = R"(
        location = /broken.jpg { return 500; }
        location = /moved.jpg { return 302 /ACME/1/1.jpg; }
)";

TEST(HttpClient, HeadAndGetAgainstNginx)
{
    test::TestWebServer web(QString::fromLatin1(kLocations));
    // A body of 100004 bytes, so the GET below checks that a large body arrives whole.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100000, '\x42');
    web.put("ACME/1/1.jpg", jpeg);
    HttpClient http;
    struct Row {
        const char* path;
        const char* status;
        bool exists;
    };
    // Only the 200 counts as existing. The 302 shows the HEAD is not redirected, since its own
    // status line comes back.
    for (Row r : {Row{"ACME/1/1.jpg", "HTTP/1.1 200 OK", true}, Row{"ACME/2/2.jpg", "HTTP/1.1 404 Not Found", false},
                  Row{"broken.jpg", "HTTP/1.1 500 Internal Server Error", false},
                  Row{"moved.jpg", "HTTP/1.1 302 Moved Temporarily", false}}) {
        const Reply reply = fetch(http, web.url(r.path), true);
        EXPECT_TRUE(reply.completed) << r.path;
        EXPECT_EQ(reply.statusLine, r.status) << r.path;
        EXPECT_EQ(documentExists(reply.statusLine), r.exists) << r.path;
        EXPECT_TRUE(reply.body.isEmpty()) << "HEAD has no body";
    }
    const Reply got = fetch(http, web.url("ACME/1/1.jpg"), false);
    EXPECT_EQ(got.body, jpeg);
}

// nginx with TLS and HTTP/2 on, as a distributor's https catalogue may run: the
// client still speaks HTTP/1.1, so a present document passes the rule.
TEST(HttpClient, AnHttp2CapableTlsServerIsAskedInHttp11)
{
    const QString certs = test::certDir();
    test::TestWebServer web([&](const QString& state, quint16 port) {
        QString conf = test::nginxConfig(state, port, state + QStringLiteral("/root"), {});
        // Turns the plain listen line into a TLS and HTTP/2 one using the certificate and key from
        // the test certificate folder.
        conf.replace(QStringLiteral("listen 127.0.0.1:%1;").arg(port),
                     QStringLiteral("listen 127.0.0.1:%1 ssl http2;\n        ssl_certificate %2/server.pem;\n"
                                    "        ssl_certificate_key %2/server.key;")
                         .arg(port)
                         .arg(certs));
        return conf;
    });
    web.put("ACME/1/1.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4));
    HttpClient http;
    // Trusts the test CA, so the self-signed server certificate verifies.
    http.setCaFile(certs + QStringLiteral("/ca.pem"));
    const QString url = QStringLiteral("https://127.0.0.1:%1/ACME/1/1.jpg").arg(web.port());
    const Reply reply = fetch(http, url, true);
    EXPECT_TRUE(reply.completed) << reply.error.toStdString() << web.errorLog().toStdString();
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_TRUE(documentExists(reply.statusLine));
}

TEST(HttpClient, ABodyOverTheLimitIsAnError)
{
    test::TestWebServer web;
    web.put("big.pdf", QByteArray(5000, 'x'));
    HttpClient http;
    // 5000 bytes against a 1000-byte limit: the reply is not completed, and the body is dropped
    // rather than cut short.
    http.setMaxBody(1000);
    const Reply r = fetch(http, web.url("big.pdf"), false);
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(HttpClient, NobodyListeningIsAnErrorNotAHang)
{
    HttpClient http;
    // A port with no listener, so the connection is refused and the reply carries an error instead
    // of waiting.
    const Reply r = fetch(http, QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(test::unusedPort()), true);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(documentExists(r.statusLine));
}

TEST(HttpClient, OnlyHttpAddressesAreFetched)
{
    HttpClient http;
    // A non-HTTP scheme is refused without reading the file.
    const Reply r = fetch(http, QStringLiteral("file:///etc/passwd"), false);
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(r.body.isEmpty());
}

// A peer that answers every request with the given bytes, or never when empty.
class RawPeer {
public:
    explicit RawPeer(QByteArray answer) : answer_(std::move(answer))
    {
        // Port 0 lets the system pick a free local port, which url() then reports.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // A silent peer accepts the connection but never reads or writes.
                if (answer_.isEmpty())
                    continue;  // keeps the socket open and silent
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Answers once the blank line that ends the request headers shows up in the
                    // data just read.
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write(answer_);
                    // Closing after the answer lets the client see the end of the response.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ACME/1/1.jpg").arg(server_.serverPort()); }

private:
    QByteArray answer_;
    QTcpServer server_;
};

TEST(HttpClient, AnHttp10AnswerKeepsItsStatusLineAndDoesNotCount)
{
    // Well-formed but HTTP/1.0, so the client completes while the 1.1 rule still says no.
    RawPeer peer("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    HttpClient http;
    const Reply r = fetch(http, peer.url(), true);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.statusLine, "HTTP/1.0 200 OK");
    EXPECT_FALSE(documentExists(r.statusLine));
}

TEST(HttpClient, ASilentPeerEndsAtTheTimeOut)
{
    RawPeer peer({});
    HttpClient http;
    // 300 ms against a peer that never answers: the reply is an error with a message, not a hang.
    http.setTimeout(std::chrono::milliseconds(300));
    const Reply r = fetch(http, peer.url(), true);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(HttpClient, DestroyedWithRequestsRunningCallsNothing)
{
    RawPeer peer({});
    bool called = false;
    {
        HttpClient http;
        http.head(peer.url(), [&](const Reply&) { called = true; });
        QTest::qWait(50);
        // After 50 ms the request is still open, so the client is destroyed with it pending.
        EXPECT_EQ(http.pending(), 1);
    }
    // Processing events after destruction gives any queued callback its chance to run; none may.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace davu::webcat
