/*
 * Exports a grid model as CSV bytes or as a workbook sheet. gridToCsv writes a title line, then
 * one line per visible row with each column's formatted text. writeGridCsv saves it through
 * QSaveFile, so the target file is replaced only when the whole write commits. writeGridWorkbook
 * passes typed values to the workbook writer.
 */
#include "ui/kit/csvexport.h"

#include "core/errors.h"
#include "dataset/workbook.h"

#include <QSaveFile>

namespace davu::ui {

QString csvField(const QString& text)
{
    // Example: the text a,b becomes "a,b", and say "x" becomes "say ""x""" with each quote doubled
    // and the whole field quoted.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray gridToCsv(const TableModel& model)
{
    const Table& t = model.table();
    const int columns = model.columnCount();
    QString out;
    auto line = [&](auto cellOf) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                out += QLatin1Char(',');
            out += csvField(cellOf(c));
        }
        // Every line ends in CRLF, the last one included.
        out += QStringLiteral("\r\n");
    };
    line([&](int c) { return model.column(c).shownTitle(); });
    for (int r = 0; r < t.visibleCount(); ++r) {
        line([&](int c) {
            const int f = model.fieldOf(c);
            // A column with no field gives an empty cell; other values are turned into text
            // through the column's format.
            return f < 0 ? QString() : plainCell(t.valueAt(r, f), model.formatOf(c));
        });
    }
    return out.toUtf8();
}

void writeGridCsv(const TableModel& model, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    file.write(gridToCsv(model));
    // When the commit fails, an existing file at path is left unchanged and the error names the
    // file.
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

bool isWorkbookPath(const QString& path) { return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive); }

void writeGridWorkbook(const TableModel& model, const QString& path)
{
    const Table& t = model.table();
    WorkbookSheet sheet;
    // An empty table name gives "grid"; other names are cut to 31 characters, the longest sheet
    // name Excel accepts.
    sheet.name = t.name().isEmpty() ? QStringLiteral("grid") : t.name().left(31);
    for (int c = 0; c < model.columnCount(); ++c)
        sheet.titles << model.column(c).shownTitle();
    sheet.rows = t.visibleCount();
    sheet.cell = [&](int row, int column) {
        const int f = model.fieldOf(column);
        // The sheet gets the raw typed values rather than formatted text, and an empty Value for
        // unbound columns.
        return f < 0 ? Value() : t.valueAt(row, f);
    };
    writeWorkbook(path, {sheet}, model.locale());
}

}  // namespace davu::ui
