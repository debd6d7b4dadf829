// The windows the main window opens for one location, order, invoice or product.
// Each is modal, made for one call and destroyed when it closes. Until a view is
// built, its function tells the user plainly that the view is not available yet.
// The location, order and invoice views live in ui/receivables.
#pragma once

#include "ui/receivables/custinfo.h"
#include "ui/receivables/viewinvoice.h"
#include "ui/receivables/vieworder.h"

#include <QString>

class QWidget;

namespace davu::ui {

void ShowProductCompliance(QWidget* parent, const QString& productCode, const QString& sizeCode,
                           const QString& description);

// "The <what> view is not available yet."
QString notAvailableText(const QString& what);

}  // namespace davu::ui
