// GridTools: the column tools that a window offers on every grid it shows (the
// main window, the location account window and the compliance window each make
// one): the popup menu (sort ascending, sort descending, search in column, find
// next, column total, export to CSV), the Search menu with its two pairs of
// shortcuts, the column locate dialog, the title-click sort with the window's
// direction flag, and the column total. Every action works on the grid that has
// the focus; the tools never change a table's rows, only its order and cursor.
#pragma once

#include "core/currency.h"
#include "ui/kit/datagrid.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace davu::ui {

class LocateDialog;

class GridTools : public QObject {
    Q_OBJECT
public:
    // Chooses the file an export goes to; empty: the user cancelled.
    using PathChooser = std::function<QString(QWidget* window, const DataGrid& grid)>;

    explicit GridTools(QWidget* window);
    ~GridTools() override;

    // Binds the grid's popup, title click and the tools to this window's state.
    void addGrid(DataGrid* grid);
    // Adds the "&Search" menu with its four items.
    QMenu* addSearchMenu(QMenuBar* bar);
    QMenu* popupMenu() const { return popup_; }
    LocateDialog* locateDialog() const { return locate_; }
    void setPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }

    // The window's sort-direction flag (true: the last sort was descending). It
    // starts true, so the first title click sorts ascending; a title click inverts
    // it, a popup sort sets it.
    bool sortDescending() const { return descending_; }

    // The grid that has the focus in this window, or null.
    DataGrid* focusedGrid() const;

    // Handlers.
    void columnSearch();
    void columnFindNext();
    void columnTitleClick(DataGrid* grid, int column);
    void preparePopup();  // enables the total item for the focused grid's column
    void sortOnColumn(bool descending);
    void displayColumnTotal();
    void exportToCsv();

    // Rules, without a window.
    static bool totalAllowed(FieldType type);
    // Sum over the rows that pass the filter, four decimals; nulls count 0.
    static Currency columnTotal(const Table& table, int field);
    static QString totalText(const QString& field, Currency sum, const QLocale& locale);

private:
    void showPopup(DataGrid* grid, const QPoint& globalPos);
    static void sortGrid(DataGrid* grid, int column, bool descending);

    QWidget* window_;
    QMenu* popup_;
    QAction* totalAction_ = nullptr;
    LocateDialog* locate_;
    bool descending_ = true;
    PathChooser chooser_;
    std::vector<QPointer<DataGrid>> grids_;
};

}  // namespace davu::ui
