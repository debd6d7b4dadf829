// The test server's own promise: a zelmarcd that ends other than by a clean exit
// after SIGTERM (a crash, a sanitizer's report) fails the test that used it, and
// its folder stays behind with the log.
#include "testserver.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>

namespace davu::test {
namespace {

TEST(TestServerEnd, AServerThatCrashedFailsTheTestAndKeepsItsFolder)
{
    static QString folder;
    EXPECT_NONFATAL_FAILURE(
        {
            TestServer server;
            folder = server.dir();
            ::kill(pid_t(server.pid()), SIGSEGV);
        },
        "its folder is kept at");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/server.log")));
    QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace davu::test
