// Column search rules: the pure part of the column locate dialog. A search looks
// at the text a grid shows for one field, row by row in the table's current order
// over the rows that pass its filter. Kept apart from the dialog so that the rules
// can be tested without a window.
#pragma once

#include <QString>
#include <functional>

namespace davu::ui {

enum class MatchType { Exact, Beginning, Anywhere };

struct SearchSpec {
    QString value;
    MatchType match = MatchType::Anywhere;
    bool caseSensitive = false;
};

bool matches(const QString& cellText, const SearchSpec& spec);

// First row in [from, rows) whose text matches; -1 when none does.
int findRow(int rows, int from, const std::function<QString(int row)>& textOf, const SearchSpec& spec);

}  // namespace davu::ui
