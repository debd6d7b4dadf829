// The two document templates of the report module, as tables of elements:
// the invoice ("Invoice") and the customer statement ("Statement"), and the
// names of their labels that are filled before printing.
#pragma once

#include "reports/layout.h"

namespace davu::reports {

const Template& invoiceTemplate();
const Template& statementTemplate();

// The labels of a document's company heading, in the order name, lines 1 to 5.
struct HeadingLabels {
    QString name;
    QString lines[5];
};
HeadingLabels invoiceHeadingLabels();
HeadingLabels statementHeadingLabels();

// The four fax printer command labels of a document.
struct FaxLabels {
    QString number, ref, senderName, addressee;
};
FaxLabels invoiceFaxLabels();
FaxLabels statementFaxLabels();

}  // namespace davu::reports
