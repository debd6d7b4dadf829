// The filter options, "Refresh Display" and the fixed sort buttons of the main
// window's grid pages.
#include "corp/tdmca.h"
#include "ui/main/camainwindow.h"
#include "ui/main/filterpages.h"
#include "ui/kit/messages.h"

#include <QLineEdit>
#include <QTabWidget>

namespace davu::ui {

Table* TfrmCAMain::tableOf(const FilterPage& page) const
{
    if (page.table == u"dbLocations")
        return &ca_.dbLocations;
    if (page.table == u"dbProducts")
        return &ca_.dbProducts;
    if (page.table == u"dbOrders")
        return &ca_.dbOrders;
    if (page.table == u"dbInvoices")
        return &ca_.dbInvoices;
    if (page.table == u"dbProdHist")
        return &ca_.dbProdHist;
    return nullptr;
}

void TfrmCAMain::optionClicked(const FilterPage& page, int item)
{
    // The choice alone changes nothing in the grid; only the box.
    if (auto* box = control<QLineEdit>(page.expressionBox)) {
        box->setText(expressionAfterChoice(page, item, box->text()));
    }
}

void TfrmCAMain::refreshPage(const FilterPage& page)
{
    Table* table = tableOf(page);
    auto* box = control<QLineEdit>(page.expressionBox);
    if (!table || !box)
        return;
    const bool on = optionChosen(page.optionGroup) != 0;
    try {
        // The box's text is stored whichever item is chosen; it is only read when
        // filtering is on, so text left under the first item does no harm.
        if (!on)
            table->setFiltered(false);
        table->setFilter(box->text());
        if (on)
            table->setFiltered(true);
        setLabel(page.countLabel, QString::number(table->visibleCount()) + page.countSuffix);
    } catch (const FilterError&) {
        ui::showError(this, invalidFilterText());
    }
    repaintNow();
    for (int p = Locations; p <= ProductHistory; ++p) {
        if (grids_[p] && &grids_[p]->tableModel()->table() == table)
            focusGrid(Page(p));
    }
}

void TfrmCAMain::fixedSort(Page page, const QString& fields, const std::vector<bool>& descending)
{
    Table* table = grids_[page] ? &grids_[page]->tableModel()->table() : nullptr;
    if (table && table->rowCount() > 0)
        table->sort(fields, descending);
    focusGrid(page);
}

}  // namespace davu::ui
