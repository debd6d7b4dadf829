// Options of `serve` from the command line and the config file.
#include "core/errors.h"
#include "server/options.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

const QStringList kRequired = {QStringLiteral("--db"), QStringLiteral("z.db"), QStringLiteral("--cert"), QStringLiteral("c.pem"),
                               QStringLiteral("--key"), QStringLiteral("k.pem")};

TEST(ServeOptions, TheCommandLineOverridesTheConfigFile)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("zelmarcd.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# site server\nidle-timeout = 1200\nlisten = 0.0.0.0:9500\nspool = /var/spool/zelmarc\nstatement-timeout = 45\n");
    f.close();
    const ServeOptions o = parseServeOptions(kRequired + QStringList{QStringLiteral("--config"), f.fileName(),
                                                                     QStringLiteral("--idle-timeout"), QStringLiteral("60")});
    EXPECT_EQ(o.idleTimeoutSeconds, 60);
    EXPECT_EQ(o.listenPort, 9500);
    EXPECT_EQ(o.spoolDir, QStringLiteral("/var/spool/zelmarc"));
    EXPECT_EQ(o.statementTimeoutSeconds, 45);
}

struct BadOptionCase {
    const char* name;
    QStringList args;
    QString error;
};

class BadServeOptions : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadServeOptions, NameWhatIsWrong)
{
    try {
        parseServeOptions(GetParam().args);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(GetParam().error)) << e.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Args, BadServeOptions, ::testing::Values(
    BadOptionCase{"NoDatabase", {QStringLiteral("--cert"), QStringLiteral("c"), QStringLiteral("--key"), QStringLiteral("k")}, QStringLiteral("--db")},
    BadOptionCase{"NoCertificate", {QStringLiteral("--db"), QStringLiteral("z.db")}, QStringLiteral("--cert")},
    BadOptionCase{"ListenWithoutPort", kRequired + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1")}, QStringLiteral("HOST:PORT")},
    BadOptionCase{"PortTooLarge", kRequired + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")}, QStringLiteral("invalid port")},
    BadOptionCase{"TinyMaximumFrame", kRequired + QStringList{QStringLiteral("--max-frame"), QStringLiteral("10")}, QStringLiteral("--max-frame")},
    BadOptionCase{"IdleTimeoutZero", kRequired + QStringList{QStringLiteral("--idle-timeout"), QStringLiteral("0")}, QStringLiteral("--idle-timeout")},
    BadOptionCase{"StatementTimeoutZero", kRequired + QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("0")}, QStringLiteral("--statement-timeout")},
    BadOptionCase{"UnknownOption", kRequired + QStringList{QStringLiteral("--colour"), QStringLiteral("blue")}, QStringLiteral("unknown option --colour")},
    BadOptionCase{"ValueMissing", kRequired + QStringList{QStringLiteral("--files")}, QStringLiteral("needs a value")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
