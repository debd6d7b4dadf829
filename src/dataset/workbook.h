// Excel workbooks (.xlsx) of local tables and grids, written with libxlsxwriter:
// one sheet per table, a bold header row that stays in view (frozen pane) with
// an autofilter over the data, and typed cells: currency as numbers in the
// money format of the caller's locale, dates as dates (the locale's short date
// form with a four-digit year), integers and quantities as numbers, text as
// text, an empty value as an empty cell. Columns are made wide enough for their
// widest text. The workbook is written beside its final name and renamed into
// place only when complete.
#pragma once

#include "core/value.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <vector>

namespace davu {

class Table;

// One sheet: its name, column titles, row count and the cell of (row, column).
struct WorkbookSheet {
    QString name;
    QStringList titles;
    int rows = 0;
    std::function<Value(int row, int column)> cell;
};

// A local table's visible rows, in its current order, under its field names.
WorkbookSheet tableSheet(const QString& name, Table& table);

// The number format of money in `locale` as Excel writes it, for example
// "$"#,##0.00;-"$"#,##0.00 for English (United States).
QString moneyNumberFormat(const QLocale& locale);
// The locale's short date form as an Excel date format, years with four digits:
// m/d/yyyy for English (United States), dd.mm.yyyy for German (Germany).
QString dateNumberFormat(const QLocale& locale);

// The most rows a sheet can hold below its header.
inline constexpr int kMaxSheetRows = 1048575;

// Writes the workbook. Throws davu::Error naming the file when it cannot be
// written, or naming the sheet when it has more rows than a sheet holds.
void writeWorkbook(const QString& path, const std::vector<WorkbookSheet>& sheets, const QLocale& locale);

}  // namespace davu
