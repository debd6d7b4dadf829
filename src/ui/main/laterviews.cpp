#include "ui/main/laterviews.h"

#include "ui/kit/messages.h"

namespace davu::ui {

QString notAvailableText(const QString& what) {
    return QStringLiteral("The %1 view is not available yet.").arg(what);
}

void ShowProductCompliance(QWidget* parent, const QString&, const QString&, const QString&) {
    showInformation(parent, notAvailableText("product compliance"));
}

}  // namespace davu::ui
