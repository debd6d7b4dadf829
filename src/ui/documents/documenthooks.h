// The document module's entries for the receivables windows: the "Fax Invoice"
// and "Fax Customer Statement" buttons (delivery) and the File menus' "Save as
// PDF..." and "Statement as PDF..." (a document into a file the user picks).
#pragma once

#include "ui/receivables/arsession.h"

namespace davu::ui {

// Hooks bound to `sy`, which must outlive them.
ArDocumentHooks documentHooks(TdmSY& sy);

// The file name first offered by the save dialogs.
QString suggestedInvoicePdf(const QString& invoice);
QString suggestedStatementPdf(const QString& custAcct);

}  // namespace davu::ui
