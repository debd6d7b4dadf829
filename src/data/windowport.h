// WindowPort: what the session modules tell the main window, and ask of the user,
// without depending on any window class. The main window implements it; tests use
// a recorder. Controls are named by their component names ("lblCorpAcctName",
// "btnSupplierWebsite", "radgrpLocationOptions", ...).
#pragma once

#include <QString>

namespace davu {

class WindowPort {
public:
    virtual ~WindowPort() = default;

    virtual void setCaption(const QString& text) = 0;
    // Status bar panels: 0 connection state, 1 progress, 2 version, 3 user name.
    virtual void setStatusPanel(int index, const QString& text) = 0;
    // Repaint now, so that a progress text shows while a query blocks.
    virtual void repaintNow() {}
    virtual void setLabel(const QString& control, const QString& text) = 0;
    virtual void setControlEnabled(const QString& control, bool enabled) = 0;
    // Sets an option group to its first item, exactly as a click on it would.
    virtual void resetOptionGroup(const QString& control) = 0;

    // Hourglass for the whole application while busy.
    virtual void setBusy(bool busy) = 0;
    // Warning box with one OK button (the system beep included).
    virtual void showWarning(const QString& text) = 0;
    // The application's general error display: a modal box with the error's text.
    virtual void showError(const QString& text) = 0;
    // Sign-on prompt; false when the user cancelled it and confirmed.
    virtual bool promptSignOn(QString& user, QString& password) = 0;
    // Ends the event loop after the current handler returns.
    virtual void terminate() = 0;
};

}  // namespace davu
