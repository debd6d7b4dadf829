// Dataset helpers shared by every module: the WHERE-line substitution that points
// a template query at one corporate account or one item, copying a query's rows
// into a local table by field position, counting rows and totalling a currency
// field. None keeps state; errors come from the table layer (DataError).
#pragma once

#include "core/currency.h"
#include "dataset/table.h"

#include <QString>
#include <QStringList>

namespace davu {

// Index of the first line whose first five characters, upper-cased, are "WHERE";
// -1 when there is none. Only the line's start counts: an indented WHERE is not
// found, and a longer word such as WHEREVER is.
int FindWhereLine(const QStringList& lines);

// "Where CorpAcctCode = 'A'", plus " and CorpDeptCode = 'D'" when the department
// is not empty. Values are quoted as SQL text literals.
QString BuildCorpWhere(const QString& corpAcctCode, const QString& corpDeptCode);

// "Where T."Prod Code" = 'P'" plus " and T."Size Code" = 'S'", or
// " and T."Size Code" IS NULL" when the size is empty.
QString BuildItemWhere(const QString& productCode, const QString& sizeCode);

// Appends a copy of every visible row of `source` to `destination`, field i into
// field i, converted to the destination's types; the destination is not emptied.
// Display links of both are suspended meanwhile. Afterwards, also on failure,
// the destination is on its first row and both resume their links; the source
// ends past its last row. A row that cannot be converted stops the copy with
// DataError, keeping the rows before it.
void CopyDataSetRows(Table& source, Table& destination);

// The visible rows (filtered-out rows are not counted); the cursor ends on the
// first visible row.
int CountRecords(Table& table);

// Sum of the field as currency over the visible rows (a null adds 0); the cursor
// ends on the first visible row. An empty table gives 0 without looking the field
// up; otherwise an unknown field is a DataError.
Currency SumCurrencyField(Table& table, QStringView field);

}  // namespace davu
