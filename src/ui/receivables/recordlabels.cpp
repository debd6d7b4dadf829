/*
 * Creates the labels, captions and grid columns the receivables windows lay out, and binds value
 * labels to field names. RecordLabels::add stores each label with its field and format. fill later
 * walks that list and writes the formatted value from the current row, clearing any label whose
 * field is absent. makeGridColumns turns SizedColumns into a TableModel on the grid and applies
 * their widths.
 */
#include "ui/receivables/recordlabels.h"

#include "ui/kit/tablemodel.h"

#include <QLabel>
#include <QRegularExpression>

namespace davu::ui {

QFont boldFont(QFont f)
{
    f.setBold(true);
    return f;
}

QLabel* caption(QWidget* parent, const QString& text, const QRect& geometry, Qt::Alignment alignment, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    // Vertical centring is always added to whatever horizontal alignment is requested.
    l->setAlignment(alignment | Qt::AlignVCenter);
    if (bold)
        l->setFont(boldFont(l->font()));
    return l;
}

SizedColumn titled(const char* field, const char* title, int width, Qt::Alignment align, CellFormat format)
{
    return {GridColumn{QString::fromUtf8(field), QString::fromUtf8(title), align, format}, width};
}

SizedColumn field(const char* name, int width, Qt::Alignment align, CellFormat format)
{
    return titled(name, "", width, align, format);
}

void makeGridColumns(DataGrid* grid, Table& table, const std::vector<SizedColumn>& columns, const QLocale& locale)
{
    std::vector<GridColumn> plain;
    for (const SizedColumn& c : columns)
        plain.push_back(c.column);
    // The model is parented to the grid.
    grid->setTableModel(new TableModel(table, std::move(plain), locale, grid));
    // Columns with width 0 keep the grid's own width, and positive widths are raised to the title
    // width, so 40 with a 55-pixel title becomes 55.
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[std::size_t(i)].width > 0)  // never narrower than its title
            grid->setColumnWidth(i, qMax(columns[std::size_t(i)].width, grid->titleWidth(i)));
}

QLabel* RecordLabels::add(QWidget* parent, const QString& field, const QRect& geometry, Qt::Alignment alignment,
                          CellFormat format, bool bold)
{
    QLabel* l = caption(parent, QString(), geometry, alignment, bold);
    QString name = field;
    // Characters other than letters, digits and underscore are dropped, so "Sales Tax Rate" names
    // the label "lblSalesTaxRate".
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    l->setObjectName(QStringLiteral("lbl") + name);
    labels_.push_back({l, field, format});
    return l;
}

void RecordLabels::fill(const Table& record, const QLocale& locale) const
{
    // With no current row, every label is cleared.
    const bool row = record.isOpen() && !record.isEmpty();
    for (const Bound& b : labels_) {
        const int f = row ? record.fieldIndex(b.field) : -1;
        if (f < 0) {
            b.label->clear();
            continue;
        }
        const CellFormat format =
            b.format == CellFormat::Auto ? formatFor(record.fields()[std::size_t(f)].type) : b.format;
        b.label->setText(formatCell(record.value(f), format, locale));
    }
}

}  // namespace davu::ui
