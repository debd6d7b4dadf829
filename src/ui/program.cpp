/*
 * Runs the desktop program: it builds the data modules and main window, ties the session
 * controller to the connection, shows the window, starts connecting and runs the event loop until
 * the main window is destroyed.
 */
#include "ui/program.h"

#include "app/session.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "ui/camainwindow.h"

#include <QApplication>

namespace davu::ui {

int runDesktop(const QString& programPath, const QStringList& args) {
    TdmCA ca;
    TdmSY sy;
    TfrmCAMain window(ca, sy, QLocale());
    ca.setWindowPort(&window);
    SessionController session(ca.AstaClientSocket1, sy, window, [&] { ca.CAStartup(window, sy); });
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(&window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    QApplication::setQuitOnLastWindowClosed(true);
    window.show();
    StartSessionConnection(ca.AstaClientSocket1, programPath, args);
    return QApplication::exec();
}

}  // namespace davu::ui
