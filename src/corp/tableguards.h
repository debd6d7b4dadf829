// Small scoped helpers of the corporate-account module: display links held off
// while a loop rewrites a table, and hash look-ups from key text to the first
// row (in the table's current order) that carries it, the row a sequential
// locate would land on.
#pragma once

#include "dataset/table.h"

#include <QHash>
#include <QString>
#include <initializer_list>

namespace davu::corp {

// Suspends the display links of the tables for the lifetime of the guard, also
// when the loop throws.
class LinksOff {
public:
    LinksOff(std::initializer_list<Table*> tables) : tables_(tables)
    {
        for (Table* t : tables_)
            t->disableControls();
    }
    ~LinksOff()
    {
        for (Table* t : tables_)
            t->enableControls();
    }
    LinksOff(const LinksOff&) = delete;
    LinksOff& operator=(const LinksOff&) = delete;

private:
    std::vector<Table*> tables_;
};

// Visible row index of the first row for each key; `keyOf(row)` builds the key.
template <typename KeyOf>
QHash<QString, int> firstRowIndex(const Table& table, KeyOf keyOf)
{
    QHash<QString, int> index;
    const int n = table.visibleCount();
    index.reserve(n);
    for (int row = 0; row < n; ++row) {
        QString key = keyOf(row);
        if (!index.contains(key))
            index.insert(std::move(key), row);
    }
    return index;
}

}  // namespace davu::corp
