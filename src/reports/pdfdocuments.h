// Writing an invoice or a customer statement to a PDF file the user named: the
// same module, templates and renderer as printing and faxing. Used by the
// windows' "Save as PDF..." and "Statement as PDF..." and by the headless
// `davu --pdf`. The file appears only when the whole document was written.
#pragma once

#include <QDate>
#include <QString>

namespace davu {

class TdmSY;

// False, with nothing written, when the invoice is not on file. Throws
// davu::Error (queries, the file) as the module does.
bool SaveInvoicePdf(TdmSY& sy, const QString& invcNum, const QString& file);

// False, with nothing written, when the customer is not on file. Reloads the
// receivables options so that the current statement comments print. An invalid
// print date prints today's.
bool SaveStatementPdf(TdmSY& sy, const QString& custAcct, const QString& file, QDate printDate = {});

}  // namespace davu
