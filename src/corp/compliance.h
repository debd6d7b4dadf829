// Product compliance: for one contracted product and size, every location of the
// account with what it bought of it (dbProdComp), built from the local tables
// dbProducts and dbLocations alone, and the texts made from it: the filter that
// finds locations without purchases for some days, and the list that is mailed.
// Used by the compliance window and by the headless `davu --compliance`; shows
// nothing itself (the progress text goes through an optional WindowPort).
#pragma once

#include "dataset/table.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace davu {

class WindowPort;

// The item the compliance table is built for.
struct ComplianceItem {
    QString productCode;
    QString sizeCode;  // may be empty
    QString description;
};

// The filter that selects the item's rows in dbProducts: "ProductCode = 'P' and
// SizeCode = 'S'", or "... and SizeCode is Null" for an empty size (values quoted,
// single quotes doubled).
QString productRowsFilter(const QString& productCode, const QString& sizeCode);

// Fills dbProdComp (fields of dbProducts, opened and emptied here) with the
// item's rows of dbProducts, then one row per location that has none (empty
// dates and prices, zero quantities), sorted by location name. dbProducts and
// dbLocations end exactly as found: filter text, filtering state and current row.
// Returns the number of rows.
int GetProdCompInfo(Table& dbProducts, Table& dbLocations, Table& dbProdComp, const ComplianceItem& item,
                    WindowPort* port = nullptr);

// "Non-Compliance Days" as a number of days: the whole number the text holds,
// else 0.
int nonComplianceDays(const QString& text);

// The separator of the locale's short date format ("/" when it has none).
QChar dateSeparator(const QLocale& locale);

// The short date format in which dbProdComp reads dates in filter expressions:
// month, day, year joined by `separator` (the order of the option-1 expression).
QString complianceDateFormat(QChar separator);

// Option 1: "LastOrderDate < '3/07/2004'" for the day `days` before `today`:
// month without leading zero, two-digit day, four-digit year.
QString noPurchasesFilter(QDate today, int days, QChar separator);

// A quantity in its shortest decimal form, rounded to at most four decimals.
QString complianceQtyText(double qty, const QLocale& locale);
// "5-Mar-2004", or "(Never Ordered)" for an empty date.
QString complianceDateText(QDate date, const QLocale& locale);

// The list text, lines ending in CRLF: the product, code and supplier lines, an
// empty line, three lines per visible row of dbProdComp in its current order
// (from its first row), and one more empty line. A location's city and state
// come from its dbLocations row, whatever dbLocations' filter; a location not
// there leaves its line ending in "  in  ". dbProdComp ends on its first row,
// dbLocations as found.
QString BuildNonComplianceList(Table& dbProdComp, Table& dbLocations, const ComplianceItem& item,
                               const QString& supplierName, const QLocale& locale);

// The mail text: the opening sentence, the sentence on the number of days only
// for option 1, then the list.
QString complianceMailComments(bool noPurchasesOption, const QString& daysText, const QString& listText);

inline constexpr char16_t kComplianceSubject[] = u"Product Non-Compliance List";

}  // namespace davu
