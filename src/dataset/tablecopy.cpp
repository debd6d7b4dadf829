// Bulk copy of rows between tables by field position, the path behind
// CopyDataSetRows: cells whose storage matches move as stored bytes, the others
// go through the field conversion of core/value.h.
#include "dataset/table.h"
#include "dataset/tableimpl.h"

namespace davu {

namespace {
// True when every value of `from` fits `to` as stored, without conversion.
bool storedAlike(const FieldDef& from, const FieldDef& to)
{
    if (from.type == to.type) {
        if (to.type != FieldType::String)
            return true;
        return to.size <= 0 || (from.size > 0 && from.size <= to.size);
    }
    return from.type == FieldType::SmallInt && to.type == FieldType::Integer;
}
}  // namespace

void Table::appendRowsOf(const Table& source)
{
    if (!d->open)
        throw DataError(QStringLiteral("Cannot copy rows into %1: the table is not open").arg(d->name));
    if (d->mode != Impl::Mode::Browse)
        post();
    const Impl& s = *source.d;
    // Copying a table into itself reads the rows as they were before the copy.
    const std::vector<std::uint32_t> ownRows = &source == this ? s.view() : std::vector<std::uint32_t>{};
    const std::vector<std::uint32_t>& rows = &source == this ? ownRows : s.view();
    if (rows.empty())
        return;
    const int nf = source.fieldCount();
    if (nf > fieldCount())
        throw DataError(QStringLiteral("Cannot copy the %1 fields of %2 into the %3 fields of %4")
                            .arg(nf)
                            .arg(source.name())
                            .arg(fieldCount())
                            .arg(d->name));

    std::vector<int> alike, convert;
    for (int f = 0; f < nf; ++f)
        (storedAlike(s.fields[std::size_t(f)], d->fields[std::size_t(f)]) ? alike : convert).push_back(f);

    reserveRows(rows.size());
    std::vector<Value> converted(static_cast<std::size_t>(nf));
    try {
        for (std::uint32_t from : rows) {
            for (int f : convert)
                converted[std::size_t(f)] = convertToField(s.store.get(from, f), d->fields[std::size_t(f)]);
            const std::uint32_t id = d->store.appendRow();
            for (int f : alike)
                d->store.copyCell(id, f, s.store, from, f);
            for (int f : convert)
                d->store.set(id, f, converted[std::size_t(f)]);
            detail::pushId(d->order, id);
            if (d->filterActive() && d->compiled.matches(d->store, id))
                detail::pushId(d->visible, id);
        }
    } catch (...) {
        d->dropIndexes();
        notifyReset();
        throw;
    }
    d->dropIndexes();
    notifyReset();
}

}  // namespace davu
