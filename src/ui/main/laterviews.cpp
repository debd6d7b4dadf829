/*
 * Each view function ignores its key argument and only shows an information message from
 * notAvailableText, such as "The order view is not available yet." for ShowOrder.
 */
#include "ui/main/laterviews.h"

#include "ui/kit/messages.h"

namespace davu::ui {

QString notAvailableText(const QString& what) {
    return QStringLiteral("The %1 view is not available yet.").arg(what);
}

void ShowCustomerAccount(QWidget* parent, const QString&) { showInformation(parent, notAvailableText("location account")); }

void ShowOrder(QWidget* parent, const QString&) { showInformation(parent, notAvailableText("order")); }

void ShowInvoice(QWidget* parent, const QString&) { showInformation(parent, notAvailableText("invoice")); }

}  // namespace davu::ui
