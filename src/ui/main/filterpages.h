// The filter rules of the main window's five grid pages, as data: each page's
// option group, its three items, the expression its second item writes, the
// expression box, the refresh button, the count label with its suffix. The
// window's handlers read this table; tests read it too, without a window.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace davu::ui {

struct FilterPage {
    QString optionGroup;  // radgrpCustFilter, ...
    QStringList items;    // captions, in order
    QString writtenExpression;
    QString expressionBox;  // editCustFilter, ...
    QString refreshButton;  // btnRefreshCustPurchs, ...
    QString table;          // dbLocations, ...
    QString countLabel;     // lblNumCustPurchs, ...
    QString countSuffix;    // " Locations", ...
};

const std::array<FilterPage, 5>& filterPages();
// The page whose option group, expression box or refresh button has this name;
// null when none.
const FilterPage* filterPageOf(const QString& controlName);

inline QString invalidFilterText() { return QStringLiteral("Invalid Filter Expression."); }

// What the box holds after an item is chosen (0, 1, 2): empty, the written
// expression, or unchanged.
QString expressionAfterChoice(const FilterPage& page, int item, const QString& boxText);

}  // namespace davu::ui
