// TableModel: shows a davu::Table (a local table or a remote query) in a Qt view.
// It registers itself as one of the table's display links, so it follows the
// table's rows, filter, sort and cursor; while the table's display links are
// suspended it stays silent and shows the rows it counted last, and resuming makes
// exactly one reset. It never changes the table: grids are read-only, and the
// cursor is moved by DataGrid (datagrid.h), not by the model.
#pragma once

#include "dataset/table.h"
#include "ui/kit/gridcolumn.h"

#include <QAbstractTableModel>
#include <QLocale>

namespace davu::ui {

class TableModel : public QAbstractTableModel, public DisplayLink {
    Q_OBJECT
public:
    TableModel(Table& table, std::vector<GridColumn> columns, QLocale locale = {}, QObject* parent = nullptr);
    ~TableModel() override;

    Table& table() const { return table_; }
    const std::vector<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int c) const { return columns_.at(std::size_t(c)); }
    // Index of the column's field in the table; -1 when the table lacks it.
    int fieldOf(int column) const;
    FieldType fieldTypeOf(int column) const;
    CellFormat formatOf(int column) const;
    const QLocale& locale() const { return locale_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text the grid shows for one visible row and column.
    QString cellText(int row, int column) const;

    // DisplayLink
    void reset(Table& table) override;
    void rowChanged(Table& table, int visibleRow) override;
    void currentChanged(Table& table, int visibleRow) override;

signals:
    // The table's cursor moved (or the rows were reset): the grid follows.
    void tableCurrentChanged(int visibleRow);

private:
    void resolveFields();

    Table& table_;
    std::vector<GridColumn> columns_;
    std::vector<int> fields_;
    QLocale locale_;
    int rows_ = 0;  // rows as of the last notification; the view never sees others
};

}  // namespace davu::ui
