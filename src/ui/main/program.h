// The desktop program: the two data modules, the main window, the session
// controller and the connection's start, then the event loop until the main
// window closes (or the session ends the program).
#pragma once

#include <QStringList>

namespace davu::ui {

// REQUIRES: a QApplication exists. Returns the program's exit code.
int runDesktop(const QString& programPath, const QStringList& args);

}  // namespace davu::ui
