// Filter expressions of local tables: the text a user types into a filter box
// (or a module writes), compiled once against a table's fields into a tree that
// is evaluated on stored rows without reading text again.
//
// The language: comparisons of a field with a field or a constant by =, <>, <,
// >, <=, >=; constants are numbers (123, -4.5) and text in single quotes ('' for
// a quote); text in quotes compared with a date field is read as a date in the
// table's short date format or as yyyy-MM-dd; `is null`, `is not null`; and, or,
// not, parentheses. Keywords and field names ignore case; a field name may be
// written in double quotes or [brackets]. Text compares without regard to case.
// In comparisons an empty number is 0, an empty text is '' and an empty date
// comes before every date. Anything else is a FilterError naming the fault.
//
// Not for SQL: filters run on local rows only.
#pragma once

#include "core/errors.h"
#include "core/value.h"
#include "dataset/tablestore.h"

#include <QString>
#include <limits>
#include <string>
#include <vector>

namespace davu {

namespace detail {
// Dates and date-times compare as milliseconds since 1970-01-01 UTC; an empty one
// as the smallest value, before every date.
constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kEmptyTime = std::numeric_limits<std::int64_t>::min();
}  // namespace detail

struct FilterOptions {
    // The short date format in which dates are written in expressions.
    QString dateFormat = QStringLiteral("M/d/yyyy");
};

class Filter {
public:
    // The empty filter: every row passes.
    Filter() = default;

    // Throws FilterError with a message that says what is wrong. An expression of
    // blanks only compiles to the empty filter.
    static Filter compile(QStringView expression, const std::vector<FieldDef>& fields,
                          const FilterOptions& options = {});

    bool isEmpty() const { return root_ < 0; }
    bool matches(const detail::ColumnStore& rows, std::uint32_t row) const
    {
        return root_ < 0 || eval(root_, rows, row);
    }

    // Fields the expression reads (each once).
    const std::vector<int>& fieldsUsed() const { return used_; }

    enum class Op : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge };
    enum class Domain : std::uint8_t { Exact, Real, Time, Text };
    struct Operand {
        int field = -1;        // -1: a constant
        std::int64_t num = 0;  // Exact (ten-thousandths) and Time (ms) constants
        double real = 0;       // Real constants
        std::string text;      // Text constants, UTF-8
    };
    enum class Kind : std::uint8_t { And, Or, Not, IsNull, NotNull, Compare };
    struct Node {
        Kind kind = Kind::Compare;
        Op op = Op::Eq;
        Domain domain = Domain::Exact;
        int a = -1, b = -1;  // children (And, Or, Not); field for IsNull/NotNull in a
        Operand left, right;
    };

private:
    bool eval(int node, const detail::ColumnStore& rows, std::uint32_t row) const;

    std::vector<Node> nodes_;
    std::vector<int> used_;
    int root_ = -1;

    friend class FilterParser;
};

}  // namespace davu
