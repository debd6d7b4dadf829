/*
 * Adapts a davu::Table to QAbstractTableModel: the constructor maps each grid column to a table
 * field index, counts the visible rows and registers as a display link. Cell text is read from the
 * table and formatted per column, but the row count the view sees is the cached rows_, which
 * changes only in reset. The DisplayLink callbacks turn table notifications into model resets,
 * dataChanged signals and tableCurrentChanged, and the destructor removes the link so that the
 * table stops calling this model.
 */
#include "ui/kit/tablemodel.h"

namespace davu::ui {

TableModel::TableModel(Table& table, std::vector<GridColumn> columns, QLocale locale, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)), locale_(std::move(locale))
{
    resolveFields();
    rows_ = table_.visibleCount();
    table_.addLink(this);
}

TableModel::~TableModel() { table_.removeLink(this); }

void TableModel::resolveFields()
{
    fields_.clear();
    // One entry per column, in column order, holding fieldIndex's answer for the column's field
    // name.
    for (const GridColumn& c : columns_)
        fields_.push_back(table_.fieldIndex(c.field));
}

int TableModel::fieldOf(int column) const
{
    return column >= 0 && column < int(fields_.size()) ? fields_[std::size_t(column)] : -1;
}

FieldType TableModel::fieldTypeOf(int column) const
{
    const int f = fieldOf(column);
    // A column whose field the table lacks is treated as text.
    return f < 0 ? FieldType::String : table_.fields().at(std::size_t(f)).type;
}

CellFormat TableModel::formatOf(int column) const
{
    const CellFormat given =
        column >= 0 && column < int(columns_.size()) ? columns_[std::size_t(column)].format : CellFormat::Auto;
    // Auto takes the format chosen for the field's type; any other format set on the column wins.
    return given == CellFormat::Auto ? formatFor(fieldTypeOf(column)) : given;
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QString TableModel::cellText(int row, int column) const
{
    const int f = fieldOf(column);
    // While the links are suspended the table may hold fewer rows than the view
    // was last told of; those rows show empty until the single reset.
    if (f < 0 || row < 0 || row >= table_.visibleCount())
        return {};
    return formatCell(table_.valueAt(row, f), formatOf(column), locale_);
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole: return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = columns_[std::size_t(index.column())].alignment;
        // A column with no alignment of its own falls back to the default for its field type.
        return QVariant::fromValue(a ? a : defaultAlignment(fieldTypeOf(index.column())));
    }
    default: return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return {};  // the row indicator carries no numbers
    if (section < 0 || section >= int(columns_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return columns_[std::size_t(section)].shownTitle();
    if (role == Qt::TextAlignmentRole) {
        // A title sits over its values: amounts and quantities right, centred columns centred.
        const Qt::Alignment a = columns_[std::size_t(section)].alignment;
        const Qt::Alignment cells = a ? a : defaultAlignment(fieldTypeOf(section));
        // Only the horizontal part of the cell alignment is kept, and the title is always centred
        // vertically: a column aligned right and top gets a title aligned right and centred
        // vertically.
        return QVariant::fromValue((cells & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TableModel::reset(Table&)
{
    beginResetModel();
    resolveFields();
    rows_ = table_.visibleCount();
    endResetModel();
    // Emitted after the reset so that the grid selects the table's current row again in the
    // rebuilt view.
    emit tableCurrentChanged(table_.currentRow());
}

void TableModel::rowChanged(Table&, int visibleRow)
{
    // A changed row count means rows were added, removed or filtered, which dataChanged cannot
    // express, so the whole model is reset instead.
    if (table_.visibleCount() != rows_) {
        reset(table_);
        return;
    }
    if (visibleRow < 0 || visibleRow >= rows_ || columns_.empty())
        return;
    emit dataChanged(index(visibleRow, 0), index(visibleRow, int(columns_.size()) - 1));
}

void TableModel::currentChanged(Table&, int visibleRow) { emit tableCurrentChanged(visibleRow); }

}  // namespace davu::ui
