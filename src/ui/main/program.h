// The desktop program: the two data modules, the main window, the session
// controller and the connection's start, then the event loop until the main
// window closes (or the session ends the program).
#pragma once

#include "app/locator.h"
#include "app/session.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "ui/main/camainwindow.h"

#include <QStringList>

namespace davu::ui {

// The application's name: task bars and dialogs without a title of their own show it.
inline constexpr char16_t kApplicationTitle[] = u"Corporate Kestrona";

// The program's parts, made in the program's order. The main window exists from
// the start (the session writes to it) but is shown only by start().
class Desktop {
public:
    Desktop();

    TdmCA ca;
    TdmSY sy;
    TfrmCAMain window;
    SessionController session;

    // Names the application, locates the server (which may ask the directory
    // service and wait for it) and activates the session connection, and only
    // then shows the main window: no window stands frozen on the screen while
    // the look-up waits. The connection's outcome arrives through the event loop.
    // REQUIRES: a QApplication exists.
    void start(const QString& programPath, const QStringList& args,
               const LocatorConfig& config = LocatorConfig::builtIn());
};

// REQUIRES: a QApplication exists. Returns the program's exit code.
int runDesktop(const QString& programPath, const QStringList& args);

}  // namespace davu::ui
