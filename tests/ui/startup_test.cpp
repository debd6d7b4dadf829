// The desktop program's start: the application's name, and the order of locating
// the server and showing the main window.
#include "ui/main/program.h"

#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace davu;
using namespace std::chrono_literals;

namespace {

// A site whose server only the directory knows: the look-up connects to the
// directory while the program starts. The directory here takes the connection,
// notes whether the main window is on screen at that moment, and hangs up, so
// that the locator falls back to the demo endpoint (a closed port).
TEST(DesktopStart, ServerIsLocatedBeforeTheMainWindowShows)
{
    QTemporaryDir folder;  // the program's folder: no INI files
    ASSERT_TRUE(folder.isValid());
    QTcpServer directory;
    ASSERT_TRUE(directory.listen(QHostAddress::LocalHost, 0));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    ui::Desktop desktop;
    std::optional<bool> shownDuringLookup;
    QObject::connect(&directory, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = directory.nextPendingConnection()) {
            if (!shownDuringLookup)
                shownDuringLookup = desktop.window.isVisible();
            s->abort();
            s->deleteLater();
        }
    });
    LocatorConfig config;
    config.directoryHost = QStringLiteral("127.0.0.1");
    config.directoryPort = directory.serverPort();
    config.demoHost = QStringLiteral("127.0.0.1");
    config.demoPort = closedPort;
    desktop.start(folder.filePath(QStringLiteral("DavuABC")), {}, config);

    ASSERT_TRUE(shownDuringLookup.has_value()) << "the directory was not asked";
    EXPECT_FALSE(*shownDuringLookup);
    EXPECT_TRUE(desktop.window.isVisible());
    EXPECT_EQ(desktop.ca.AstaClientSocket1.port(), closedPort);
    desktop.window.hide();
}

// Task bars and dialogs without a title of their own show the application's name;
// the main window keeps its own caption.
TEST(DesktopStart, ApplicationIsNamedCorporateKestrona)
{
    const QString before = QCoreApplication::applicationName();
    ui::Desktop desktop;
    desktop.start(QStringLiteral("/nonexistent/davu"), {u"127.0.0.1:1"_qs});
    EXPECT_EQ(QCoreApplication::applicationName(), u"Corporate Kestrona"_qs);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"Corporate Kestrona"_qs);
    EXPECT_EQ(desktop.window.windowTitle(), u"Corporate Kestrona"_qs);
    desktop.window.hide();
    QCoreApplication::setApplicationName(before);
}

}  // namespace
