// Delivery of spooled mail to an SMTP relay: a minimal relay on loopback records
// the envelope and the message the server hands over.
#include "server/mail/mailer.h"
#include "tests/server/harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

using namespace davu;
using namespace davu::testing;

namespace {

// Accepts one connection and answers the commands of one SMTP transaction.
class LoopbackRelay {
public:
    // Starts the relay thread and blocks until that thread reports its listening port. The promise
    // is a local captured by reference: serve() uses it only up to set_value, and get() returns
    // only after that, so the constructor may return.
    LoopbackRelay()
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        thread_ = std::thread([this, &port] { serve(port); });
        port_ = ready.get();
    }
    // Joining here keeps serve() from running past the lifetime of the transcript_ it writes.
    ~LoopbackRelay() { finish(); }
    quint16 port() const { return port_; }
    // Waits until the transaction is over; then transcript() may be read.
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }
    const QByteArray& transcript() const { return transcript_; }

private:
    // Reads CRLF-terminated lines, records each in transcript_, and answers according to the first
    // four letters in upper case. Between DATA and a lone "." lines are only recorded, and the "."
    // gets 250. It returns after QUIT, when no connection comes within 60 s, or when 30 s pass
    // with no data or the peer disconnects.
    void serve(std::promise<quint16>& port)
    {
        QTcpServer server;  // created on this thread, so its socket works here
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        if (!server.waitForNewConnection(60000))
            return;
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        auto say = [&](const char* line) {
            s->write(line);
            s->flush();
            s->waitForBytesWritten(10000);
        };
        say("220 relay ready\r\n");
        bool data = false;
        QByteArray buffer;
        // A partial line stays in buffer until the rest arrives, so a line split across two reads
        // is still recorded whole.
        while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(30000)) {
            buffer += s->readAll();
            qsizetype eol;
            while ((eol = buffer.indexOf("\r\n")) >= 0) {
                const QByteArray line = buffer.left(eol);
                // The +2 drops the CRLF. For example, buffer "QUIT\r\nX" gives eol 4 and line
                // "QUIT", and removing 6 bytes leaves "X".
                buffer.remove(0, eol + 2);
                transcript_ += line + "\n";
                if (data) {
                    if (line == ".") {
                        data = false;
                        say("250 queued\r\n");
                    }
                    continue;
                }
                // Only the command word decides the answer: "MAIL FROM:<a@b>" gives "MAIL", while
                // the transcript keeps the line as sent.
                const QByteArray cmd = line.left(4).toUpper();
                if (cmd == "EHLO" || cmd == "HELO")
                    say("250 relay\r\n");
                else if (cmd == "MAIL" || cmd == "RCPT" || cmd == "RSET" || cmd == "NOOP")
                    say("250 ok\r\n");
                else if (cmd == "DATA") {
                    data = true;
                    say("354 go ahead\r\n");
                } else if (cmd == "QUIT") {
                    say("221 bye\r\n");
                    // Leaving after QUIT lets finish() return as soon as the client has ended its
                    // transaction.
                    s->disconnectFromHost();
                    return;
                } else
                    say("502 not implemented\r\n");
            }
        }
    }
    // Written only by the relay thread. Read it through transcript() only after finish() has
    // joined that thread.
    QByteArray transcript_;
    quint16 port_ = 0;
    std::thread thread_;
};

// The relay's port goes to the server in an smtp URL, and --mail-from sets the envelope sender.
// The envelope recipient must be the address from the To header, and the message body must reach
// the relay. The second parameter of the reply is the message id, which names both the spool file
// and its sent/ copy.
TEST(MailDelivery, ASpooledMessageIsHandedToTheRelayAndMovedToSent)
{
    auto relay = std::make_unique<LoopbackRelay>();
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--smtp"),         QStringLiteral("smtp://127.0.0.1:%1").arg(relay->port()),
                       QStringLiteral("--mail-from"),    QStringLiteral("zelmarcd@kestrel.example"),
                       QStringLiteral("--mail-domains"), QStringLiteral("harbor.example")};
    ZelmarcServer server(setup);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o = c->coded(
        proto::kRelayMail, {Value(QStringLiteral("Subject: Budget report\r\nTo: Pat <buyer@harbor.example>\r\nFrom: "
                                                 "harborhq@kestrel.example\r\n\r\nSee attached.")),
                            Value(std::int64_t(0))});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    const QString id = o.params.at(1).toText();
    const QString sent = server.spoolDir() + QStringLiteral("/sent/") + id + QStringLiteral(".eml");
    // Blocks until the relay's thread has returned, so the transcript read below is complete.
    relay->finish();
    const QByteArray& t = relay->transcript();
    EXPECT_TRUE(t.contains("MAIL FROM:<zelmarcd@kestrel.example>")) << t.toStdString();
    EXPECT_TRUE(t.contains("RCPT TO:<buyer@harbor.example>")) << t.toStdString();
    EXPECT_TRUE(t.contains("Subject: Budget report")) << t.toStdString();
    // The move to sent/ follows the relay's last answer.
    for (int i = 0; i < 300 && !QFileInfo::exists(sent); ++i)
        QThread::msleep(100);
    // The wait above polls up to 300 times at 100 ms, about 30 s. The file must also be gone from
    // the spool itself.
    EXPECT_TRUE(QFileInfo::exists(sent));
    EXPECT_FALSE(QFileInfo::exists(server.spoolDir() + QLatin1Char('/') + id + QStringLiteral(".eml")));
}

// A display name with non-ASCII letters must reach the relay as an encoded word: the name's UTF-8
// bytes in base64 between "=?UTF-8?B?" and "?=", with the address after it unchanged. The expected
// text is built the same way below. The envelope recipient stays the bare address.
TEST(MailDelivery, ARecipientWithANonAsciiDisplayNameIsDelivered)
{
    auto relay = std::make_unique<LoopbackRelay>();
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--smtp"), QStringLiteral("smtp://127.0.0.1:%1").arg(relay->port()),
                       QStringLiteral("--mail-domains"), QStringLiteral("harbor.example")};
    ZelmarcServer server(setup);
    auto c = signedOn(server, kHarborLogin, kHarborPassword);
    const Outcome o =
        c->coded(proto::kRelayMail,
                 {Value(QStringLiteral("Subject: Bestellung\r\nTo: Zo\u00eb M\u00fcller <buyer@harbor.example>\r\n"
                                       "From: H\u00e4fen Einkauf <harborhq@kestrel.example>\r\n\r\nHallo.")),
                  Value(std::int64_t(0))});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    relay->finish();
    const QByteArray& t = relay->transcript();
    EXPECT_TRUE(t.contains("RCPT TO:<buyer@harbor.example>")) << t.toStdString();
    const QByteArray name = QStringLiteral("Zo\u00eb M\u00fcller").toUtf8().toBase64();
    EXPECT_TRUE(t.contains("To: =?UTF-8?B?" + name + "?= <buyer@harbor.example>")) << t.toStdString();
    EXPECT_TRUE(t.contains("From: =?UTF-8?B?" + QStringLiteral("H\u00e4fen Einkauf").toUtf8().toBase64()
                           + "?= <harborhq@kestrel.example>"))
        << t.toStdString();
}

// A relay that refuses every connection in its greeting and counts them.
class RefusingRelay {
public:
    // Answers each connection with 554 and closes it. Waiting at most 50 ms for a connection lets
    // the loop check stop_ about twenty times a second, so the destructor's join returns soon
    // after stop_ is set.
    RefusingRelay()
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        thread_ = std::thread([this, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            while (!stop_) {
                if (!server.waitForNewConnection(50))
                    continue;
                std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
                // Atomic because the test thread reads it through connections() while this thread
                // increments it.
                ++connections_;
                s->write("554 no service here\r\n");
                s->waitForBytesWritten(10000);
                s->disconnectFromHost();
            }
        });
        port_ = ready.get();
    }
    ~RefusingRelay()
    {
        stop_ = true;
        thread_.join();
    }
    quint16 port() const { return port_; }
    int connections() const { return connections_; }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> connections_ = 0;
    quint16 port_ = 0;
    std::thread thread_;
};

// The spool file is written directly and a Mailer runs alone, without a server, against the
// refusing relay. The loop calls wake() every 20 ms until failed/<name> appears, up to 6000 times,
// about two minutes of sleeping. Afterwards the file must be neither in the spool nor in sent/.
TEST(MailDelivery, AMessageTheRelayRefusesIsTriedTenTimesThenMovedToFailed)
{
    RefusingRelay relay;
    QTemporaryDir spool;
    const QString name = QStringLiteral("20260101T000000000-refused.eml");
    {
        QFile f(QDir(spool.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "Subject: Budget report\r\nTo: buyer@harbor.example\r\nFrom: harborhq@kestrel.example\r\n\r\nSee "
            "attached.\r\n");
    }
    const QString failed = QDir(spool.path()).filePath(QStringLiteral("failed/") + name);
    {
        // The mailer is destroyed at the end of this scope, before the file checks and the
        // connection count are read.
        server::Mailer mailer(spool.path(), QStringLiteral("smtp://127.0.0.1:%1").arg(relay.port()),
                              QStringLiteral("zelmarcd@kestrel.example"));
        // Each wake() starts the next round at once instead of a minute later.
        for (int i = 0; i < 6000 && !QFileInfo::exists(failed); ++i) {
            mailer.wake();
            QThread::msleep(20);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(failed));
    EXPECT_FALSE(QFileInfo::exists(QDir(spool.path()).filePath(name)));
    EXPECT_FALSE(QFileInfo::exists(QDir(spool.path()).filePath(QStringLiteral("sent/") + name)));
    // Exactly ten connections are expected, one per attempt, because the relay refuses each one in
    // its greeting.
    EXPECT_EQ(relay.connections(), 10);
}

}  // namespace
