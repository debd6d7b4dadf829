// Evaluating compiled filter expressions on stored rows.
#include "dataset/filter.h"

namespace davu {

using detail::CellKind;
using detail::ColumnStore;
using detail::kEmptyTime;
using detail::kMsPerDay;
using detail::kUnixEpochJulianDay;

namespace {

// Exact comparisons are held in ten-thousandths. Money cells are already stored in those units;
// Int and Flag cells are scaled up. An Int field holding 3 compared with the constant 2.5 compares
// 30000 with 25000.
inline std::int64_t exactOf(const Filter::Operand& o, const ColumnStore& rows, std::uint32_t row)
{
    if (o.field < 0)
        return o.num;
    const std::int64_t v = rows.num(row, o.field);  // 0 when empty
    return rows.kind(o.field) == CellKind::Money ? v : v * Currency::kScale;
}

inline double realOf(const Filter::Operand& o, const ColumnStore& rows, std::uint32_t row)
{
    return o.field < 0 ? o.real : rows.real(row, o.field);
}

// An empty date becomes kEmptyTime, so it orders before every stored date. Day cells hold Julian
// day numbers and are turned into ms since 1970: day 2440589 gives 86,400,000. Other time cells
// are used as stored.
inline std::int64_t timeOf(const Filter::Operand& o, const ColumnStore& rows, std::uint32_t row)
{
    if (o.field < 0)
        return o.num;
    if (rows.isNull(row, o.field))
        return kEmptyTime;
    const std::int64_t v = rows.num(row, o.field);
    return rows.kind(o.field) == CellKind::Day ? (v - kUnixEpochJulianDay) * kMsPerDay : v;
}

inline std::string_view textOf(const Filter::Operand& o, const ColumnStore& rows, std::uint32_t row)
{
    return o.field < 0 ? std::string_view(o.text) : rows.bytes(row, o.field);
}

// Returns -1, 0 or 1 from two comparisons, so large int64 values cannot overflow the way a
// subtraction could.
template <class T>
inline int order(T a, T b)
{
    return (a > b) - (a < b);
}

inline bool test(Filter::Op op, int c)
{
    switch (op) {
    case Filter::Op::Eq: return c == 0;
    case Filter::Op::Ne: return c != 0;
    case Filter::Op::Lt: return c < 0;
    case Filter::Op::Gt: return c > 0;
    case Filter::Op::Le: return c <= 0;
    case Filter::Op::Ge: return c >= 0;
    }
    return false;
}

}  // namespace

// And and Or stop at the first operand that decides the result. For IsNull and NotNull, n.a holds
// a field index, not a child node.
bool Filter::eval(int node, const ColumnStore& rows, std::uint32_t row) const
{
    const Node& n = nodes_[std::size_t(node)];
    switch (n.kind) {
    case Kind::And: return eval(n.a, rows, row) && eval(n.b, rows, row);
    case Kind::Or: return eval(n.a, rows, row) || eval(n.b, rows, row);
    case Kind::Not: return !eval(n.a, rows, row);
    case Kind::IsNull: return rows.isNull(row, n.a);
    case Kind::NotNull: return !rows.isNull(row, n.a);
    case Kind::Compare: break;
    }
    int c = 0;
    switch (n.domain) {
    case Domain::Exact: c = order(exactOf(n.left, rows, row), exactOf(n.right, rows, row)); break;
    case Domain::Real: c = order(realOf(n.left, rows, row), realOf(n.right, rows, row)); break;
    case Domain::Time: c = order(timeOf(n.left, rows, row), timeOf(n.right, rows, row)); break;
    case Domain::Text: c = detail::compareTextNoCase(textOf(n.left, rows, row), textOf(n.right, rows, row)); break;
    }
    return test(n.op, c);
}

}  // namespace davu
