/*
 * These tests drive GridTools through a real top-level window. ToolWindow puts a DataGrid over the
 * four-store table next to a line edit, registers the grid with GridTools and adds its Search
 * menu. The tests reach the tools through the grid's title-click signal, popup actions looked up
 * by object name, and real key clicks. ModalHandler answers the dialog or message box an action
 * opens and records what it showed. Shortcuts only reach the grid while the window is active and
 * the grid has focus, so reactivate restores that after a dialog. The static helpers totalText and
 * csvField are checked directly.
 */
#include <QCoreApplication>
#include "gridfixture.h"
#include "modal.h"
#include "ui/kit/csvexport.h"
#include "programrun.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/locatedialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::ui;
using davu::test::ModalHandler;
using davu::test::readAndClose;

namespace {

using davu::test::kUs;

// A window with one store grid and one expression box, as the main window has.
struct ToolWindow {
    // The table is declared first so it is built before the window and destroyed after it. The
    // model keeps using *table for as long as the window lives.
    std::unique_ptr<Table> table = test::fourStores();
    QMainWindow window;
    // These raw pointers are owned through Qt parents: the widgets by the central widget and so by
    // the window, the model by the grid, the tools by the window.
    DataGrid* grid;
    QLineEdit* expression;
    TableModel* model;
    GridTools* tools;

    ToolWindow()
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        grid = new DataGrid;
        grid->setObjectName("dbgStores");
        expression = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(expression);
        window.setCentralWidget(central);
        // The model formats with kUs, so totals and exports use US separators.
        model = new TableModel(*table, test::storeColumns(), kUs, grid);
        grid->setTableModel(model);
        tools = new GridTools(&window);
        tools->addGrid(grid);
        // The Search menu is added to the window's own menu bar, where its shortcuts are
        // registered.
        tools->addSearchMenu(window.menuBar());
        window.show();
        window.activateWindow();
        // Key-click tests depend on this wait: until the window is active, shortcuts are not
        // routed to it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
        grid->setFocus();
    }
    void reactivate()
    {
        // The closed dialog goes away on a deferred delete; until it has, a shortcut
        // may still be routed to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Pending events are run so that activation and focus requests are not queued behind the
        // dialog's teardown.
        QCoreApplication::processEvents();
        window.activateWindow();
        grid->setFocus();
        // Shortcuts go to the application's active window: wait until that is this
        // window again, with no dialog left over it and the grid holding the focus.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (QApplication::activeWindow() != &window)
                    window.activateWindow();
                if (QApplication::focusWidget() != grid)
                    grid->setFocus();
                // The wait ends only when no modal widget remains, this window is active and the
                // grid has focus. Otherwise activation and focus are requested again on each poll.
                return !QApplication::activeModalWidget() && QApplication::activeWindow() == &window
                       && QApplication::focusWidget() == grid;
            },
            60000));
    }
    // Column 0 of the table is LocationName, so this is the name on the first row in the current
    // order.
    QString firstName() const { return table->valueAt(0, 0).toText(); }
    QAction* popupItem(const char* name) const { return tools->popupMenu()->findChild<QAction*>(name); }
    // Moves the grid's current cell to the column that shows the field, staying on the table's
    // current row. qMax keeps the row at zero or above when the table reports a negative current
    // row.
    void selectColumn(const char* field)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).field == field)
                grid->setCurrentIndex(model->index(qMax(0, table->currentRow()), c));
    }
};

TEST(GridTools, PopupItemsInOrder)
{
    ToolWindow w;
    QStringList captions;
    for (QAction* a : w.tools->popupMenu()->actions())
        captions << a->text();
    // The Ctrl+F and F3 hints are part of the caption text, padded with spaces, and are not real
    // shortcuts of these actions.
    EXPECT_EQ(captions, (QStringList{"Sort On Column (&Ascending)", "Sort On Column (&Descending)",
                                     "&Search In Column        Ctrl+F", "Find&Next In Column     F3",
                                     "Display Column &Total", "Export to CSV..."}));
}

TEST(GridTools, SearchMenuHasBothPairsOfShortcuts)
{
    ToolWindow w;
    QMenu* search = w.window.menuBar()->findChild<QMenu*>("mnuSearch");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->title(), "&Search");
    QStringList items;
    for (QAction* a : search->actions())
        items << a->text() + " " + a->shortcut().toString();
    // Two pairs of shortcuts reach the same search and find-next: Ctrl+F with F3, and Ctrl+Z with
    // Alt+Z.
    EXPECT_EQ(items, (QStringList{"&Column Search Ctrl+F", "Column Find&Next F3", "Column Search Ctrl+Z",
                                  "Column FindNext Alt+Z"}));
}

TEST(GridTools, TitleClicksAlternateStartingAscending)
{
    ToolWindow w;
    // Title clicks on column 0 (LocationName) alternate. The first sorts ascending (Airport Way),
    // the second descending (Store 12), the third ascending again. Each sort leaves the cursor on
    // row 0.
    const QStringList expected{"Airport Way", "Store 12", "Airport Way"};
    for (const QString& first : expected) {
        emit w.grid->titleClicked(0);
        EXPECT_EQ(w.firstName(), first);
        EXPECT_EQ(w.table->currentRow(), 0);
    }
}

TEST(GridTools, PopupSortSetsTheDirectionForTheNextTitleClick)
{
    ToolWindow w;
    w.selectColumn("YTDPurchases");
    // Descending by purchases puts Harbor Road (15000.00) first.
    w.popupItem("SortOnColumnDescending")->trigger();
    EXPECT_EQ(w.firstName(), "Harbor Road");
    emit w.grid->titleClicked(0);
    // After a descending popup sort, the next title click has to sort ascending.
    EXPECT_EQ(w.firstName(), "Airport Way") << "a title click after a descending popup sort sorts ascending";
}

TEST(GridTools, RightClickFocusesTheGridAndPicksTheClickedCell)
{
    ToolWindow w;
    w.expression->setFocus();
    // Row 2, column 3 is Mill Street's order count, an integer column.
    const QRect cell = w.grid->visualRect(w.model->index(2, 3));  // Mill Street, YTDNumOrders
    // The event carries the point both in viewport coordinates and in global coordinates, as a
    // real right click would.
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(), w.grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(w.grid->viewport(), &click);
    QMenu* popup = w.tools->popupMenu();
    EXPECT_TRUE(popup->isVisible());
    // Focus starts in the expression box, so this shows that the right click moved focus to the
    // grid.
    EXPECT_EQ(w.window.focusWidget(), w.grid);
    EXPECT_EQ(w.table->currentRow(), 2);
    EXPECT_EQ(w.grid->selectedField(), "YTDNumOrders");
    // The total item is enabled here because the clicked column is SmallInt.
    EXPECT_TRUE(w.popupItem("DisplayColumnTotal")->isEnabled());
    popup->hide();
}

TEST(GridTools, SortingAnEmptyGridDoesNothing)
{
    ToolWindow w;
    // With no rows left, both the title click and the popup sort must return without failing.
    w.table->removeAll();
    emit w.grid->titleClicked(0);
    w.popupItem("SortOnColumnAscending")->trigger();
    EXPECT_EQ(w.model->rowCount(), 0);
}

struct TotalCase {
    const char* name;
    const char* field;
    bool enabled;
};

class TotalItem : public ::testing::TestWithParam<TotalCase> {};

TEST_P(TotalItem, EnabledOnlyOnNumericColumns)
{
    ToolWindow w;
    w.selectColumn(GetParam().field);
    // preparePopup is called directly to set the items' enabled state without showing the menu.
    w.tools->preparePopup();
    EXPECT_EQ(w.popupItem("DisplayColumnTotal")->isEnabled(), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, TotalItem,
                         ::testing::Values(TotalCase{"text_column", "LocationName", false},
                                           TotalCase{"date_column", "LastOrderDate", false},
                                           TotalCase{"money_column", "YTDPurchases", true},
                                           TotalCase{"integer_column", "YTDNumOrders", true},
                                           TotalCase{"float_column", "YTDQty", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GridTools, TotalNamesTheFieldAndCoversOnlyFilteredRows)
{
    ToolWindow w;
    // The filter hides Harbor Road. The total is 1200.50 + (-50.25) = 1150.25, and Mill Street's
    // empty value adds nothing.
    w.table->setFilter("State <> 'MI'");
    w.table->setFiltered(true);
    // The cursor is moved to the last row first, so the check below shows that the total puts it
    // back on row 0.
    w.table->last();
    w.selectColumn("YTDPurchases");
    QString text;
    // readAndClose stores the message box's text and closes the box, so trigger returns.
    ModalHandler box(readAndClose(text));
    w.popupItem("DisplayColumnTotal")->trigger();
    EXPECT_EQ(text, "Total for YTDPurchases is 1,150.25");
    EXPECT_EQ(w.table->currentRow(), 0) << "the table is left on its first row";
}

TEST(GridTools, TotalTextFormatsWithGrouping)
{
    // 123456785 units is 12345.6785, which rounds to two decimals and is grouped as 12,345.68.
    EXPECT_EQ(GridTools::totalText("Invc Amt", Currency::fromUnits(123456785), kUs), "Total for Invc Amt is 12,345.68");
}

TEST(GridTools, ColumnSearchFindsPartialTextAnywhereIgnoringCase)
{
    ToolWindow w;
    w.selectColumn("LocationName");
    QStringList fields;
    QString preset;
    // The handler records the field list and the preset field, searches for uppercase "STREET" and
    // starts from the first row. The list is sorted by field name, not in column order, and the
    // preset is the grid's selected column.
    ModalHandler dialog([&](QWidget* d) {
        auto* combo = d->findChild<QComboBox*>("cbxFields");
        for (int i = 0; i < combo->count(); ++i)
            fields << combo->itemText(i);
        preset = combo->currentText();
        d->findChild<QLineEdit*>("editValue")->setText("STREET");
        d->findChild<QPushButton*>("btnFirst")->click();
    });
    QTest::keyClick(w.grid, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(dialog.fired());
    EXPECT_EQ(fields,
              (QStringList{"LastOrderDate", "LocationName", "State", "YTDNumOrders", "YTDPurchases", "YTDQty"}));
    EXPECT_EQ(preset, "LocationName");
    // A case-insensitive partial match: "Mill Street" contains "Street".
    EXPECT_EQ(w.table->value(u"LocationName").toText(), "Mill Street");
    EXPECT_EQ(w.grid->currentIndex().row(), 2);
}

TEST(GridTools, FindNextMovesOnAndSaysWhenNothingFurtherMatches)
{
    ToolWindow w;
    w.selectColumn("State");
    {
        // The handler lives only in this block, so it cannot catch the message box that Alt+Z
        // opens later. Lowercase "oh" matches the OH rows 0 and 2.
        ModalHandler dialog([](QWidget* d) {
            d->findChild<QLineEdit*>("editValue")->setText("oh");
            d->findChild<QPushButton*>("btnFirst")->click();
        });
        QTest::keyClick(w.grid, Qt::Key_Z, Qt::ControlModifier);
    }
    // F3 is a shortcut, so it only reaches the grid once the window is active again and the grid
    // has focus.
    w.reactivate();
    EXPECT_EQ(w.table->currentRow(), 0);
    QTest::keyClick(w.grid, Qt::Key_F3);
    // Find-next goes on from row 0 to the next OH row, Mill Street.
    EXPECT_EQ(w.table->currentRow(), 2);
    QString text;
    ModalHandler box(readAndClose(text));
    QTest::keyClick(w.grid, Qt::Key_Z, Qt::AltModifier);
    // No OH row follows row 2, so find-next reports that and leaves the cursor where it is.
    EXPECT_EQ(text, LocateDialog::noFurtherMatchText());
    EXPECT_EQ(w.table->currentRow(), 2);
}

TEST(GridTools, NoMatchIsSaidAndTheCursorStays)
{
    ToolWindow w;
    w.table->setCurrentRow(1);
    w.selectColumn("LocationName");
    QString text;
    ModalHandler dialog([&](QWidget* d) {
        // The no-match box opens while the search dialog is still running, so it needs its own
        // handler inside this one. The handler is reset before the dialog is rejected by hand,
        // which ends the dialog's modal loop.
        auto inner = std::make_unique<ModalHandler>(readAndClose(text));
        d->findChild<QLineEdit*>("editValue")->setText("Warehouse");
        d->findChild<QPushButton*>("btnFirst")->click();
        inner.reset();
        qobject_cast<QDialog*>(d)->reject();
    });
    QTest::keyClick(w.grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(text, LocateDialog::noMatchText());
    EXPECT_EQ(w.table->currentRow(), 1);
}

TEST(GridTools, SearchKeysInAnExpressionBoxDoNothing)
{
    ToolWindow w;
    w.expression->setFocus();
    // If either key opened the search dialog, this handler would mark it fired.
    ModalHandler dialog([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
    QTest::keyClick(w.expression, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(w.expression, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(dialog.fired());
}

TEST(GridTools, ExportWritesFilteredRowsInOrderUnderTheTitles)
{
    ToolWindow w;
    QTemporaryDir dir;
    const QString path = dir.filePath("stores.csv");
    // The path chooser is replaced with one that returns the temporary file, so no file dialog
    // opens.
    w.tools->setPathChooser([&](QWidget*, const DataGrid&) { return path; });
    w.table->edit();
    // The name now holds a comma and quotes, so the export has to quote it and double the quotes.
    w.table->setValue(u"LocationName", Value("Store 12, \"Main\""));
    w.table->post();
    w.table->setFilter("State = 'OH'");
    w.table->setFiltered(true);
    w.table->sort(u"LocationName");
    w.popupItem("ExportToCsv")->trigger();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The header uses the grid's titles ("Purchases YTD"), and lines end in CRLF. Mill Street's
    // empty money and invalid date export as empty fields. Money has two decimals, dates are in
    // ISO form, and the float is written as 2.5.
    EXPECT_EQ(f.readAll(),
              "LocationName,State,Purchases YTD,YTDNumOrders,LastOrderDate,YTDQty\r\n"
              "Mill Street,OH,,0,,0\r\n"
              "\"Store 12, \"\"Main\"\"\",OH,1200.50,3,2024-03-01,2.5\r\n");
}

// A name ending in .xlsx gets a workbook: the same rows under the grid's titles,
// money and counts as numbers.
TEST(GridTools, ExportToAWorkbookKeepsTitlesAndNumbers)
{
    ToolWindow w;
    QTemporaryDir dir;
    // The upper-case extension still produces a workbook, so the extension is matched without
    // regard to case.
    const QString path = dir.filePath("stores.XLSX");
    w.tools->setPathChooser([&](QWidget*, const DataGrid&) { return path; });
    w.table->setFilter("State = 'OH'");
    w.table->setFiltered(true);
    w.table->sort(u"LocationName");
    w.popupItem("ExportToCsv")->trigger();
    // Reads the worksheet part out of the xlsx archive.
    const QString sheet = test::zipPart(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(test::sheetCell(sheet, "C1").contains(">Purchases YTD<")) << sheet.toStdString();
    EXPECT_TRUE(test::sheetCell(sheet, "A3").contains(">Store 12<"));
    const QString purchases = test::sheetCell(sheet, "C3");
    // A cell without a t attribute holds a number, so the money value is stored as 1200.5 rather
    // than as text.
    EXPECT_TRUE(purchases.contains("<v>1200.5</v>") && !purchases.contains(" t=\"")) << purchases.toStdString();
    // The filter covers six columns (A to F) over the title row and two data rows.
    EXPECT_TRUE(sheet.contains("<autoFilter ref=\"A1:F3\"/>"));
}

TEST(GridTools, ExportToAnUnwritablePlaceShowsTheError)
{
    ToolWindow w;
    // The directory does not exist, so opening the file fails.
    w.tools->setPathChooser([](QWidget*, const DataGrid&) { return QStringLiteral("/nonexistent-dir/x.csv"); });
    QString text;
    ModalHandler box(readAndClose(text));
    w.popupItem("ExportToCsv")->trigger();
    // The error text starts with "Cannot write" followed by the path it tried.
    EXPECT_TRUE(text.startsWith("Cannot write /nonexistent-dir/x.csv")) << text.toStdString();
}

struct CsvCase {
    const char* name;
    QString in;
    QString out;
};

class CsvField : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvField, QuotesOnlyWhatNeedsQuoting) { EXPECT_EQ(csvField(GetParam().in), GetParam().out); }

// A field is quoted only when it holds a comma, a quote, a line feed or a carriage return, and
// quotes inside it are doubled. An empty field stays empty.
INSTANTIATE_TEST_SUITE_P(Cases, CsvField,
                         ::testing::Values(CsvCase{"plain", "Store 12", "Store 12"}, CsvCase{"comma", "a,b", "\"a,b\""},
                                           CsvCase{"quote_doubled", "12\" pipe", "\"12\"\" pipe\""},
                                           CsvCase{"line_break", "a\nb", "\"a\nb\""},
                                           CsvCase{"carriage_return", "a\rb", "\"a\rb\""}, CsvCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
