// The program's message boxes, in one place so that every window speaks alike:
// information with OK, the warning (system beep, one OK button), the general
// error display (a modal box with the error's text, which never leaves the
// hourglass up), and a yes/no confirmation. All are modal and return when closed.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace davu::ui {

void showInformation(QWidget* parent, const QString& text);
void showWarning(QWidget* parent, const QString& text);
// Clears every override cursor first: an error ends the user action.
void showError(QWidget* parent, const QString& text);
bool confirm(QWidget* parent, const QString& text);

// The windows' font: 8 points in a face with narrow, familiar metrics where the
// machine has one, so that the fixed layouts keep their captions whole.
QFont windowFont(const QFont& base);

// Restores the default cursor, however many hourglasses were pushed.
void clearBusyCursor();

// Hourglass for the lifetime of the object (nesting is fine).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace davu::ui
