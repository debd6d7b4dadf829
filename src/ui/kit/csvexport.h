// CSV export of a grid: the rows that pass the table's filter, in the table's
// current order, under the grid's column titles, as RFC 4180 text (CRLF line ends,
// fields with commas, quotes or line breaks quoted, quotes doubled), UTF-8. The
// same rows and titles also go into an Excel workbook (dataset/workbook.h) when
// the chosen file name ends in ".xlsx".
#pragma once

#include "ui/kit/tablemodel.h"

#include <QByteArray>
#include <QString>

namespace davu::ui {

QString csvField(const QString& text);
QByteArray gridToCsv(const TableModel& model);
// Throws davu::Error naming the file when it cannot be written.
void writeGridCsv(const TableModel& model, const QString& path);

// True for a file name ending in ".xlsx" (any case).
bool isWorkbookPath(const QString& path);
// One sheet named after the grid's table; cells typed by the table's fields,
// money in the model's locale. Throws davu::Error naming the file.
void writeGridWorkbook(const TableModel& model, const QString& path);

}  // namespace davu::ui
