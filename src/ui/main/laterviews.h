// The windows the main window opens for one location, order or invoice (the
// product compliance window is ui/products/prodcomp.h).
// Each is modal, made for one call and destroyed when it closes. Until a view is
// built, its function tells the user plainly that the view is not available yet.
#pragma once

#include <QString>

class QWidget;

namespace davu::ui {

void ShowCustomerAccount(QWidget* parent, const QString& custAcct);
void ShowOrder(QWidget* parent, const QString& orderNum);
void ShowInvoice(QWidget* parent, const QString& invoice);

// "The <what> view is not available yet."
QString notAvailableText(const QString& what);

}  // namespace davu::ui
