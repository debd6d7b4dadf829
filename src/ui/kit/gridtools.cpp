/*
 * Column tools shared by all the grids of one window. The constructor builds the popup menu, the
 * locate dialog and a default export path chooser. addGrid routes a grid's title clicks and popup
 * requests here. Every menu action first finds the registered grid that holds the window's focus,
 * then sorts, searches, totals or exports that grid's TableModel. One descending_ flag is shared
 * by title-click and popup sorts across all the window's grids.
 */
#include "ui/kit/gridtools.h"

#include "core/errors.h"
#include "ui/kit/csvexport.h"
#include "ui/kit/locatedialog.h"
#include "ui/kit/messages.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace davu::ui {

GridTools::GridTools(QWidget* window) : QObject(window), window_(window)
{
    // The popup is parented to the window, so it lives as long as the window does.
    popup_ = new QMenu(window);
    popup_->setObjectName(QStringLiteral("PopupMenuDBGrid"));
    auto item = [&](const char* name, const QString& caption, auto slot) {
        QAction* a = popup_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item("SortOnColumnAscending", QStringLiteral("Sort On Column (&Ascending)"), [this] { sortOnColumn(false); });
    item("SortOnColumnDescending", QStringLiteral("Sort On Column (&Descending)"), [this] { sortOnColumn(true); });
    // The shortcut text in these captions is for show only: the popup actions get no shortcuts,
    // and the Search menu's actions carry the keys.
    item("SearchInColumn", QStringLiteral("&Search In Column        Ctrl+F"), [this] { columnSearch(); });
    item("FindNextInColumn", QStringLiteral("Find&Next In Column     F3"), [this] { columnFindNext(); });
    totalAction_ =
        item("DisplayColumnTotal", QStringLiteral("Display Column &Total"), [this] { displayColumnTotal(); });
    item("ExportToCsv", QStringLiteral("Export to CSV..."), [this] { exportToCsv(); });

    locate_ = new LocateDialog(window);
    // The default chooser suggests the grid's object name, or "grid", plus ".csv"; setPathChooser
    // replaces it.
    chooser_ = [](QWidget* w, const DataGrid& grid) {
        const QString suggested =
            (grid.objectName().isEmpty() ? QStringLiteral("grid") : grid.objectName()) + QStringLiteral(".csv");
        QString filter;
        QString path = QFileDialog::getSaveFileName(
            w, QStringLiteral("Export to CSV"), suggested,
            QStringLiteral("CSV files (*.csv);;Excel workbooks (*.xlsx);;All files (*)"), &filter);
        // A workbook chosen by its filter gets its extension when the name lacks one.
        if (!path.isEmpty() && filter.contains(QStringLiteral("*.xlsx")) && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        return path;
    };
}

GridTools::~GridTools() = default;

void GridTools::addGrid(DataGrid* grid)
{
    // QPointer turns into null when a grid is destroyed, so focusedGrid skips dead grids.
    grids_.emplace_back(grid);
    // Each lambda captures its grid, so the handlers know which grid sent the signal.
    connect(grid, &DataGrid::titleClicked, this, [this, grid](int column) { columnTitleClick(grid, column); });
    connect(grid, &DataGrid::popupRequested, this, [this, grid](const QPoint& pos) { showPopup(grid, pos); });
}

QMenu* GridTools::addSearchMenu(QMenuBar* bar)
{
    QMenu* menu = bar->addMenu(QStringLiteral("&Search"));
    menu->setObjectName(QStringLiteral("mnuSearch"));
    auto item = [&](const char* name, const QString& caption, const QKeySequence& keys, auto slot) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        // Window shortcuts fire wherever the focus is in the window, and the handlers then pick
        // the focused grid.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
    };
    item("mnuColumnSearch", QStringLiteral("&Column Search"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { columnSearch(); });
    item("mnuColumnFindNext", QStringLiteral("Column Find&Next"), QKeySequence(Qt::Key_F3),
         [this] { columnFindNext(); });
    item("mnuColumnSearch2", QStringLiteral("Column Search"), QKeySequence(Qt::CTRL | Qt::Key_Z),
         [this] { columnSearch(); });
    item("mnuColumnFindNext2", QStringLiteral("Column FindNext"), QKeySequence(Qt::ALT | Qt::Key_Z),
         [this] { columnFindNext(); });
    return menu;
}

DataGrid* GridTools::focusedGrid() const
{
    // A grid counts only when it is itself the window's focus widget.
    QWidget* focus = window_->focusWidget();
    for (const QPointer<DataGrid>& g : grids_) {
        if (g && g == focus)
            return g;
    }
    return nullptr;
}

void GridTools::columnSearch()
{
    DataGrid* grid = focusedGrid();
    if (!grid || !grid->tableModel())
        return;
    // The dialog searches the grid's model and preselects the field of the current column.
    locate_->setTarget(grid->tableModel(), grid->selectedField());
    locate_->exec();
}

// Repeats the dialog's last search, which may belong to another grid than the one now focused.
void GridTools::columnFindNext() { locate_->findNext(); }

void GridTools::sortGrid(DataGrid* grid, int column, bool descending)
{
    TableModel* m = grid ? grid->tableModel() : nullptr;
    if (!m || column < 0)
        return;
    Table& t = m->table();
    const int field = m->fieldOf(column);
    // A column not bound to a table field (fieldOf < 0), or an empty table, is not sorted.
    if (field < 0 || t.rowCount() == 0)
        return;
    t.sort({SortKey{field, descending}});
    // The cursor moves to the first row once the sort is done.
    t.first();
}

void GridTools::columnTitleClick(DataGrid* grid, int column)
{
    // The flag is shared, so after an ascending sort on one grid, a title click on another grid
    // sorts descending.
    descending_ = !descending_;
    sortGrid(grid, column, descending_);
}

void GridTools::sortOnColumn(bool descending)
{
    // A popup sort sets the flag, so the next title click sorts the other way.
    descending_ = descending;
    DataGrid* grid = focusedGrid();
    if (grid)
        sortGrid(grid, grid->selectedColumn(), descending);
}

bool GridTools::totalAllowed(FieldType type)
{
    // Only String, Memo and Date are refused; every other type is totalled through toCurrency.
    return type != FieldType::String && type != FieldType::Memo && type != FieldType::Date;
}

void GridTools::preparePopup()
{
    DataGrid* grid = focusedGrid();
    const TableModel* m = grid ? grid->tableModel() : nullptr;
    const int column = grid ? grid->selectedColumn() : -1;
    // Called before each popup is shown, so the item reflects the column that was just made
    // current.
    totalAction_->setEnabled(m && column >= 0 && m->fieldOf(column) >= 0 && totalAllowed(m->fieldTypeOf(column)));
}

void GridTools::showPopup(DataGrid* grid, const QPoint& globalPos)
{
    // Giving the grid the focus lets focusedGrid find it when a popup item runs.
    if (grid)
        grid->setFocus(Qt::PopupFocusReason);
    preparePopup();
    popup_->popup(globalPos);
}

Currency GridTools::columnTotal(const Table& table, int field)
{
    Currency sum;
    // Only the visible rows are summed, so a filtered table totals just what it shows.
    for (int r = 0; r < table.visibleCount(); ++r)
        sum += table.valueAt(r, field).toCurrency();
    return sum;
}

QString GridTools::totalText(const QString& field, Currency sum, const QLocale& locale)
{
    // The sum is written with two decimals.
    return QStringLiteral("Total for ") + field + QStringLiteral(" is ") + sum.toDisplay(locale, 2);
}

void GridTools::displayColumnTotal()
{
    DataGrid* grid = focusedGrid();
    TableModel* m = grid ? grid->tableModel() : nullptr;
    const int column = grid ? grid->selectedColumn() : -1;
    if (!m || column < 0 || m->fieldOf(column) < 0 || !totalAllowed(m->fieldTypeOf(column)))
        return;
    Table& t = m->table();
    const Currency sum = columnTotal(t, m->fieldOf(column));
    // The cursor goes to the first row after totalling, but only when there are rows.
    if (t.visibleCount() > 0)
        t.first();
    // The message names the field, not the column's title.
    showInformation(window_, totalText(m->column(column).field, sum, m->locale()));
}

void GridTools::exportToCsv()
{
    DataGrid* grid = focusedGrid();
    if (!grid || !grid->tableModel())
        return;
    const QString path = chooser_(window_, *grid);
    if (path.isEmpty())
        return;
    try {
        // isWorkbookPath picks workbook or CSV output from the path; a failed write with Error is
        // shown to the user.
        if (isWorkbookPath(path))
            writeGridWorkbook(*grid->tableModel(), path);
        else
            writeGridCsv(*grid->tableModel(), path);
    } catch (const Error& e) {
        showError(window_, e.text());
    }
}

}  // namespace davu::ui
