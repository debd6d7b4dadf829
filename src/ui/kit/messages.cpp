/*
 * Implements the modal message boxes and the hourglass declared in messages.h. Every box goes
 * through one helper that sets the default button and the object name and runs the box modally.
 * Warnings beep first, and errors first remove every hourglass. The hourglass is a stack of
 * override cursors: BusyCursor pushes one and pops it when destroyed, while clearBusyCursor pops
 * them all.
 */
#include "ui/kit/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace davu::ui {

// Answers the standard button that closed the box, which confirm compares with Yes.
static int box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton dflt)
{
    QMessageBox b(icon, title, text, buttons, parent);
    b.setDefaultButton(dflt);
    b.setObjectName(QStringLiteral("messageBox"));
    return b.exec();
}

void showInformation(QWidget* parent, const QString& text)
{
    box(parent, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void showWarning(QWidget* parent, const QString& text)
{
    QApplication::beep();
    box(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void clearBusyCursor()
{
    // Override cursors stack, so one restore pops only the top one; looping until none is left
    // undoes any number of BusyCursor pushes.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void showError(QWidget* parent, const QString& text)
{
    clearBusyCursor();
    box(parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool confirm(QWidget* parent, const QString& text)
{
    return box(parent, QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No)
           == QMessageBox::Yes;
}

QFont windowFont(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"), base.family()});
    f.setPointSizeF(8.0);
    return f;
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace davu::ui
