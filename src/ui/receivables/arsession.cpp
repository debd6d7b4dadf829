/*
 * Implements the session lookups. Each one gives null or empty when the data module, connection or
 * port is missing, and progress writes status panel 1, which ProgressText sets when it is made and
 * clears when it is destroyed.
 */
#include "ui/receivables/arsession.h"

#include "data/tdmsy.h"
#include "data/windowport.h"
#include "net/connection.h"

namespace davu::ui {

Connection* ArSession::connection() const { return sy ? sy->connection() : nullptr; }

WindowPort* ArSession::port() const { return sy ? sy->windowPort() : nullptr; }

QString ArSession::appName() const
{
    const Connection* c = connection();
    return c ? c->appName() : QString();
}

QString ArSession::appNameUpper() const { return appName().toUpper(); }

QString ArSession::master(const char16_t* field) const
{
    // Empty text whenever the master query is closed or has no row, so callers need not check
    // first.
    if (!sy || !sy->qrecSyMaster.isOpen() || sy->qrecSyMaster.isEmpty())
        return {};
    return sy->qrecSyMaster.value(QStringView(field)).toText();
}

namespace {
void showProgress(WindowPort* port, const QString& text)
{
    if (port) {
        port->setStatusPanel(1, text);
        port->repaintNow();
    }
}
}  // namespace

void ArSession::progress(const QString& text) const { showProgress(port(), text); }

// The port is taken once here, so the destructor clears the same status panel even if the session
// changes meanwhile.
ProgressText::ProgressText(const ArSession& session, const QString& text) : port_(session.port())
{
    showProgress(port_, text);
}

ProgressText::~ProgressText() { showProgress(port_, QString()); }

}  // namespace davu::ui
