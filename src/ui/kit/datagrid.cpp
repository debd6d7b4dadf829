/*
 * A read-only table view that keeps its current cell in step with the cursor of a TableModel's
 * table in both directions, sizes its columns from their titles and a sample of rows, and turns
 * title clicks, right clicks and double clicks into signals. setTableModel wires the view's
 * selection model and the model's tableCurrentChanged and modelReset signals. From then on,
 * followTable moves the grid when the table moves and onCurrentChanged moves the table when the
 * grid moves. The shared syncing_ flag stops each of these from echoing back through the other,
 * and column_ keeps the column when only the row changes.
 */
#include "ui/kit/datagrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace davu::ui {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Rows are one text line high plus 4 pixels, and the fixed resize mode keeps the user from
    // changing them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
}

void DataGrid::setTableModel(TableModel* model)
{
    model_ = model;
    setModel(model);
    if (!model)
        return;
    // setModel gives the view a new selection model, so this connection can only be made after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::onCurrentChanged);
    connect(model, &TableModel::tableCurrentChanged, this, &DataGrid::followTable);
    connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::fitColumns);
    // Each column starts at its title's width, but at least 48 pixels; fitColumns then only widens
    // from there.
    for (int c = 0; c < model->columnCount(); ++c)
        setColumnWidth(c, qMax(titleWidth(c), 48));
    fitColumns();
    // Puts the grid on the table's current row straight away, without waiting for the table to
    // move.
    followTable(model->table().currentRow());
}

int DataGrid::titleWidth(int column) const { return horizontalHeader()->sectionSizeHint(column); }

void DataGrid::fitColumns()
{
    if (!model_)
        return;
    // A sample of the first rows is enough to size the columns; measuring every
    // row of a large table would cost more than it shows.
    constexpr int kSample = 50;
    constexpr int kMaxWidth = 260;
    const int rows = qMin(model_->rowCount(), kSample);
    const QFontMetrics fm(font());
    for (int c = 0; c < model_->columnCount(); ++c) {
        int wanted = columnWidth(c);
        for (int r = 0; r < rows; ++r)
            wanted = qMax(wanted, fm.horizontalAdvance(model_->cellText(r, c)) + 12);
        // A column grows to at most 260 pixels unless it is already wider. For example, a 60-pixel
        // column whose longest sampled text needs 412 becomes min(412, max(60, 260)) = 260, while
        // a 300-pixel column stays at 300.
        setColumnWidth(c, qMin(wanted, qMax(columnWidth(c), kMaxWidth)));
    }
}

int DataGrid::selectedColumn() const
{
    if (!model_ || model_->columnCount() == 0)
        return -1;
    const QModelIndex cur = currentIndex();
    // With no current cell, the remembered column is clamped into range: column_ 5 in a
    // three-column grid gives 2.
    return cur.isValid() ? cur.column() : qBound(0, column_, model_->columnCount() - 1);
}

QString DataGrid::selectedField() const
{
    const int c = selectedColumn();
    return c < 0 ? QString() : model_->column(c).field;
}

void DataGrid::followTable(int visibleRow)
{
    if (syncing_ || !model_)
        return;
    // Setting the current index below fires onCurrentChanged, which sees syncing_ and does not
    // write the row back to the table.
    syncing_ = true;
    if (visibleRow >= 0 && visibleRow < model_->rowCount()) {
        // Keeps the column the user was in and changes only the row.
        const int c = currentIndex().isValid() ? currentIndex().column() : column_;
        setCurrentIndex(model_->index(visibleRow, qBound(0, c, model_->columnCount() - 1)));
        scrollTo(currentIndex());
    } else {
        // An out-of-range row, such as -1 for a table with no current row, leaves the grid with no
        // current cell.
        selectionModel()->clearCurrentIndex();
    }
    syncing_ = false;
}

void DataGrid::onCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!model_ || !current.isValid())
        return;
    // The column is recorded even during a sync, so later row changes coming from the table keep
    // it.
    column_ = current.column();
    if (syncing_)
        return;
    Table& t = model_->table();
    // Rows at or beyond visibleCount are not passed on, and an unchanged row makes no call.
    if (t.currentRow() == current.row() || current.row() >= t.visibleCount())
        return;
    // If setting the row makes the model emit tableCurrentChanged, followTable returns at once
    // instead of moving the grid again.
    syncing_ = true;
    t.setCurrentRow(current.row());
    syncing_ = false;
}

void DataGrid::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::PopupFocusReason);
    // Only a mouse-opened menu moves the current cell; a menu opened from the keyboard keeps the
    // cell that is already current.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex at = indexAt(event->pos());
        if (at.isValid())
            setCurrentIndex(at);
    }
    emit popupRequested(event->globalPos());
    event->accept();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first, so the double-click's normal selection happens before the
    // signal.
    QTableView::mouseDoubleClickEvent(event);
    // On an empty list the double-click still asks for the current row, as the
    // window's view button does, and gets the same "not on file" answer.
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    const bool empty = !model() || model()->rowCount() == 0;
    if (event->button() == Qt::LeftButton && (onRow || empty))
        emit rowDoubleClicked();
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the page's default button, not to the grid.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An ignored event goes on to the parent widget, where the dialog's default button can
        // take it.
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace davu::ui
