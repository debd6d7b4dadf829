// Writing a local table as CSV for the headless export: a header line of the
// declared field names in order, then the visible rows in the table's current
// order. Cells: text as is, currency as a plain decimal with four places
// (1234.5000), dates as YYYY-MM-DD, floats in their shortest exact form, an
// empty field for an empty value; RFC 4180 quoting; lines end with LF.
#pragma once

#include "core/value.h"

#include <QString>

class QIODevice;

namespace davu {

class Table;

// One cell's text, before quoting.
QString csvCellText(const Value& value, FieldType type);
// The cell quoted when it holds a comma, a double quote, CR or LF.
QString csvQuoted(const QString& cell);
// Writes the table; throws davu::Error naming the device when a write fails.
// A table of more than `rowsPerBlock` rows is made into text a block of rows at
// a time on two threads; the bytes written are the same either way.
constexpr int kCsvRowsPerBlock = 8192;
void writeTableCsv(Table& table, QIODevice& out, int rowsPerBlock = kCsvRowsPerBlock);

}  // namespace davu
