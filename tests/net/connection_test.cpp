// Connection behaviour that needs no server: refused and unreadable endpoints.
#include "core/errors.h"
#include "net/connection.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace davu;
using namespace std::chrono_literals;

namespace {

// A loopback port on which nothing listens.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

struct NoServerCase {
    const char* name;
    bool badCaFile;
    const char* expectedText;  // part of the socket error text
};
void PrintTo(const NoServerCase& c, std::ostream* os) { *os << c.name; }

class NoServer : public ::testing::TestWithParam<NoServerCase> {};

TEST_P(NoServer, ActivateReportsASocketErrorAndStaysUnconnected)
{
    QTemporaryDir dir;
    const quint16 port = closedPort();
    Connection c;
    c.setAddress("127.0.0.1");
    c.setPort(port);
    if (GetParam().badCaFile) {
        QFile f(dir.filePath("ca.pem"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a certificate\n");
        f.close();
        c.setCaFile(f.fileName());
    }
    QSignalSpy errors(&c, &Connection::socketError);
    QSignalSpy connected(&c, &Connection::connected);
    c.activate();
    ASSERT_TRUE(errors.wait(30000));
    const QString text = errors.at(0).at(0).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().expectedText), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(connected.size(), 0);
    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ(c.stateText(), "No Connection");
    EXPECT_EQ(c.errorText(), text);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, NoServer,
                         ::testing::Values(NoServerCase{"NothingListens", false, "refused"},
                                           NoServerCase{"CaFileHoldsNoCertificate", true, "holds no certificate"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoServerWait, OpenAndWaitEndsWithFalseAndBalancedBusyCalls)
{
    Connection c;
    c.setAddress("127.0.0.1");
    c.setPort(closedPort());
    std::vector<bool> busy;
    c.setBusyHook([&](bool b) { busy.push_back(b); });
    QSignalSpy finished(&c, &Connection::waitFinished);
    EXPECT_FALSE(c.openAndWait(30s));
    EXPECT_FALSE(c.errorText().isEmpty());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(c.isBusy());
}

TEST(NoServerWait, RequestsBeforeConnectingThrowConnectionError)
{
    struct Ignore : RowSink {
        void begin(const std::vector<proto::Column>&) override {}
        void rows(std::vector<Value>&&, std::uint32_t) override {}
    } sink;
    Connection c;
    EXPECT_THROW(c.query("SELECT 1", {}, sink), ConnectionError);
    EXPECT_THROW(c.execute({{"UPDATE t SET a = 1", {}}}), ConnectionError);
    EXPECT_THROW(c.request(9399, {"DEMO"}), ConnectionError);
    EXPECT_NO_THROW(c.send(8000, {"KeepAlive"}));
}

}  // namespace
