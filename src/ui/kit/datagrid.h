// DataGrid: the read-only grid over a TableModel. The grid's current row and the
// table's cursor are one and the same: moving in the grid moves the table, and a
// table that moves (locate, sort, download) moves the grid. Title clicks, double
// clicks and right clicks are reported as signals for the window's handlers; a
// right click first gives the grid the focus and makes the clicked cell current,
// so the column tools act on the column under the mouse.
#pragma once

#include "ui/kit/tablemodel.h"

#include <QTableView>

namespace davu::ui {

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    // The grid does not own the model unless the model's parent is the grid.
    void setTableModel(TableModel* model);
    TableModel* tableModel() const { return model_; }
    Table* table() const { return model_ ? &model_->table() : nullptr; }

    // Column of the current cell (0 when none is current but the grid has columns).
    int selectedColumn() const;
    // Field name of the selected column; empty without a model.
    QString selectedField() const;
    // The width a column needs for its whole title in the header's font.
    int titleWidth(int column) const;

signals:
    void titleClicked(int column);
    // A left double-click on a row, or anywhere on a list without rows.
    void rowDoubleClicked();
    void popupRequested(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followTable(int visibleRow);
    // Widens columns to what their first rows show; never narrows them.
    void fitColumns();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);

    TableModel* model_ = nullptr;
    bool syncing_ = false;
    int column_ = 0;  // the current cell's column, kept across resets of the model
};

}  // namespace davu::ui
