/*
 * Tests cell text against a search spec under its match type and case rule. findRow walks rows
 * from a start index and asks the caller's callback for each row's text.
 */
#include "ui/kit/columnsearch.h"

namespace davu::ui {

bool matches(const QString& cellText, const SearchSpec& spec)
{
    const Qt::CaseSensitivity cs = spec.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (spec.match) {
    case MatchType::Exact: return cellText.compare(spec.value, cs) == 0;
    case MatchType::Beginning: return cellText.startsWith(spec.value, cs);
    case MatchType::Anywhere: return cellText.contains(spec.value, cs);
    }
    // This is reached only for a match type outside the three named values, which matches nothing.
    return false;
}

int findRow(int rows, int from, const std::function<QString(int row)>& textOf, const SearchSpec& spec)
{
    // A negative start begins at row 0; a start at or past rows returns -1 without calling textOf.
    for (int r = qMax(0, from); r < rows; ++r) {
        if (matches(textOf(r), spec))
            return r;
    }
    return -1;
}

}  // namespace davu::ui
