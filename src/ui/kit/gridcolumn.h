// GridColumn and cell formatting: how a grid names, aligns and writes the values of
// one field of a table. Formatting takes the locale from the caller, so a test can
// pin it; the grid models and the column tools share these rules so that what a
// user searches for is what the grid shows.
#pragma once

#include "core/value.h"

#include <QLocale>
#include <QString>
#include <Qt>
#include <vector>

namespace davu::ui {

enum class CellFormat {
    Auto,    // by the field's declared type
    Money,   // the locale's money form: symbol, grouping, negative form, currency decimals
    Fixed2,  // two decimals with the locale's grouping, no symbol ("###,###.00" prices, rates)
    Date,    // the locale's short date
    Number,  // integers plainly, floats without trailing zeros
    Text,
};

struct GridColumn {
    QString field;                 // field name in the table
    QString title;                 // empty: the field name
    Qt::Alignment alignment = {};  // none: numbers right, everything else left

    CellFormat format = CellFormat::Auto;

    QString shownTitle() const { return title.isEmpty() ? field : title; }
};

inline GridColumn col(QString field, QString title = {}) { return GridColumn{std::move(field), std::move(title)}; }
inline GridColumn centred(QString field, QString title = {})
{
    return GridColumn{std::move(field), std::move(title), Qt::AlignCenter};
}

// The format a column of this type gets when it asks for Auto.
CellFormat formatFor(FieldType type);

// The text a grid shows for `v`; a null is empty.
QString formatCell(const Value& v, CellFormat format, const QLocale& locale);

// Numbers right-aligned unless the column says otherwise; text left.
Qt::Alignment defaultAlignment(FieldType type);

// Plain text for files (CSV): money with two decimals, no symbol and no grouping, dates as
// YYYY-MM-DD, so that spreadsheets read the values as numbers and dates.
QString plainCell(const Value& v, CellFormat format);

}  // namespace davu::ui
