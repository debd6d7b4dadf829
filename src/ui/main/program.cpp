#include "ui/main/program.h"

#include "app/helphost.h"

#include <QApplication>

namespace davu::ui {

Desktop::Desktop()
    : window(ca, sy, QLocale()), session(ca.AstaClientSocket1, sy, window, [this] { ca.CAStartup(window, sy); })
{
    ca.setWindowPort(&window);
}

void Desktop::start(const QString& programPath, const QStringList& args, const LocatorConfig& config)
{
    // The name only: a display name would be added to every window's own title.
    QCoreApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
    window.setHelpHost(ReadHelpHost(programPath));
    StartSessionConnection(ca.AstaClientSocket1, programPath, args, config);
    window.show();
}

int runDesktop(const QString& programPath, const QStringList& args)
{
    Desktop desktop;
    // Closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
    desktop.start(programPath, args);
    return QApplication::exec();
}

}  // namespace davu::ui
