#include "ui/main/program.h"

#include "app/helphost.h"
#include "app/session.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "ui/main/camainwindow.h"

#include <QApplication>

namespace davu::ui {

int runDesktop(const QString& programPath, const QStringList& args) {
    TdmCA ca;
    TdmSY sy;
    TfrmCAMain window(ca, sy, QLocale());
    ca.setWindowPort(&window);
    window.setHelpHost(ReadHelpHost(programPath));
    SessionController session(ca.AstaClientSocket1, sy, window, [&] { ca.CAStartup(window, sy); });
    // Closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
    window.show();
    StartSessionConnection(ca.AstaClientSocket1, programPath, args);
    return QApplication::exec();
}

}  // namespace davu::ui
