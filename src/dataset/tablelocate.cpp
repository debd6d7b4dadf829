// Locate: the first visible row whose fields equal given values, through a hash
// index for exact matches and by a scan for the case-insensitive and partial ones.
#include "dataset/table.h"
#include "dataset/tableimpl.h"

namespace davu {

using detail::Cell;
using detail::CellKind;
using detail::combine;
using detail::LocateIndex;

bool Table::locate(QStringView fieldNames, const std::vector<Value>& values, LocateOptions opts)
{
    const int row = findRow(fieldNames, values, opts);
    if (row < 0)
        return false;
    moveTo(row, false);
    return true;
}

int Table::findRow(QStringView fieldNames, const std::vector<Value>& values, LocateOptions opts)
{
    if (d->mode != Impl::Mode::Browse)
        post();
    // Loops locate on the same names over and over: the last list is kept.
    if (fieldNames != d->lastLocateNames || d->lastLocateKey.empty()) {
        d->lastLocateKey = d->fieldList(fieldNames);
        d->lastLocateNames = fieldNames.toString();
    }
    const std::vector<int>& key = d->lastLocateKey;
    if (values.size() != key.size())
        throw DataError(QStringLiteral("Locate on %1 got %2 values for %3 fields")
                            .arg(fieldNames.toString())
                            .arg(values.size())
                            .arg(key.size()));
    std::vector<Cell> cells(key.size());
    for (std::size_t i = 0; i < key.size(); ++i) {
        const FieldDef& def = d->fields[std::size_t(key[i])];
        if (detail::cellKindOf(def.type) == CellKind::Text) {
            // Not cut to the field's size: a longer text matches no row.
            cells[i] = d->store.encode(key[i], values[i].isNull() ? Value() : Value(values[i].toText()));
            continue;
        }
        try {
            cells[i] = d->store.encode(key[i], convertToField(values[i], def));
        } catch (const DataError&) {
            return -1;  // a value the field cannot hold equals no row
        }
    }
    const auto& rows = d->view();
    if (!opts.caseInsensitive && !opts.partialKey) {
        LocateIndex& ix = d->indexFor(key);
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < key.size(); ++i)
            h = combine(h, d->store.cellHash(key[i], cells[i]));
        const std::uint64_t tag = h >> 32;
        for (std::uint64_t at = h & ix.mask; ix.buckets[at] != 0; at = (at + 1) & ix.mask) {
            const std::uint64_t s = ix.buckets[at];
            if ((s >> 32) != tag)
                continue;
            const std::uint32_t row = std::uint32_t(s & 0xFFFFFFFFu) - 1;
            bool same = true;
            for (std::size_t i = 0; i < key.size() && same; ++i)
                same = d->store.cellEquals(rows[row], key[i], cells[i]);
            if (same)
                return int(row);
        }
        return -1;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i)
            same = d->store.cellMatches(rows[r], key[i], cells[i], opts.caseInsensitive, opts.partialKey);
        if (same)
            return int(r);
    }
    return -1;
}

}  // namespace davu
