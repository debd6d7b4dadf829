// What a receivables window needs of the running session: the system data
// module (system master, application name, order status, and through it the
// session connection and the status bar's window port), the locale of its
// texts, "today", and the hooks of the document buttons. Built by the window
// that opens a view; copied into each view for the time it is shown.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <functional>

class QWidget;

namespace davu {
class Connection;
class TdmSY;
class WindowPort;
}  // namespace davu

namespace davu::ui {

// Where the document module plugs in. Each hook may be empty: the button or
// menu item then does nothing (the buttons' visibility and enabling follow the
// application name and "Fax Ctrl" whatever is plugged in).
struct ArDocumentHooks {
    // "Fax Invoice": the location's Cust Acct and the current open invoice.
    std::function<void(QWidget* parent, const QString& custAcct, const QString& invoice)> deliverInvoice;
    // "Fax Customer Statement": the location's Cust Acct.
    std::function<void(QWidget* parent, const QString& custAcct)> deliverStatement;
    // When set, the invoice view's File menu offers "Save as PDF..." ...
    std::function<void(QWidget* parent, const QString& invoice)> saveInvoicePdf;
    // ... and the location window's File menu "Statement as PDF...".
    std::function<void(QWidget* parent, const QString& custAcct)> saveStatementPdf;
};

struct ArSession {
    TdmSY* sy = nullptr;
    QLocale locale;
    QDate today;  // invalid: the system date
    ArDocumentHooks documents;
    // Asked before a held order is released: shows what the release does to the
    // location's budgets and lets the buyer release (true) or cancel. Empty:
    // release without asking.
    std::function<bool(QWidget* parent, const QString& orderNum)> confirmRelease = {};

    Connection* connection() const;
    // The status bar's port; null when there is none.
    WindowPort* port() const;
    // The connection's application name as set (for the exact comparisons).
    QString appName() const;
    // In capitals, as OvGetAppName gives it.
    QString appNameUpper() const;
    QDate todayOrSystem() const { return today.isValid() ? today : QDate::currentDate(); }
    // A field of the system master record as text; empty when it is not loaded.
    QString master(const char16_t* field) const;
    // Writes status panel 1 and repaints it at once.
    void progress(const QString& text) const;
};

// A progress text in status panel 1 for the lifetime of the object; cleared
// however the step ends, so that a failed query leaves no "Downloading...".
class ProgressText {
public:
    ProgressText(const ArSession& session, const QString& text);
    ~ProgressText();
    ProgressText(const ProgressText&) = delete;
    ProgressText& operator=(const ProgressText&) = delete;

private:
    WindowPort* port_;
};

}  // namespace davu::ui
