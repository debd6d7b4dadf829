// Pieces the receivables windows share: labels that show fields of a one-row query (a customer, an order header, an
// invoice header), formatted as the grids format them and filled in one go;
// grid columns with their widths; captions.
#pragma once

#include "dataset/table.h"
#include "ui/kit/datagrid.h"
#include "ui/kit/gridcolumn.h"

#include <QLocale>
#include <vector>

class QLabel;
class QWidget;

namespace davu::ui {

class RecordLabels {
public:
    // A bold value label at `geometry` in `parent`, bound to `field`.
    QLabel* add(QWidget* parent, const QString& field, const QRect& geometry, Qt::Alignment alignment = Qt::AlignLeft,
                CellFormat format = CellFormat::Auto, bool bold = true);
    // Each label gets its field's text from the current row; an empty table
    // or a missing field leaves it empty.
    void fill(const Table& record, const QLocale& locale) const;

private:
    struct Bound {
        QLabel* label;
        QString field;
        CellFormat format;
    };
    std::vector<Bound> labels_;
};

// A grid column and its width in pixels (0: as wide as its title and values).
struct SizedColumn {
    GridColumn column;
    int width = 0;
};
SizedColumn titled(const char* field, const char* title, int width = 0, Qt::Alignment align = {},
                   CellFormat format = CellFormat::Auto);
SizedColumn field(const char* name, int width = 0, Qt::Alignment align = {}, CellFormat format = CellFormat::Auto);
// Gives the grid a model over `table` with these columns and widths.
void makeGridColumns(DataGrid* grid, Table& table, const std::vector<SizedColumn>& columns, const QLocale& locale);

// A caption label (plain, right-aligned unless told otherwise).
QLabel* caption(QWidget* parent, const QString& text, const QRect& geometry, Qt::Alignment alignment = Qt::AlignRight,
                bool bold = false);
QFont boldFont(QFont f);

}  // namespace davu::ui
