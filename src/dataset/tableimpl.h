// Table::Impl (detail::TableImpl): the state behind a Table, shared by the files
// that implement it (rows, order, filter, cursor, edit buffer, display links,
// locate indexes). Internal to the dataset library. A type of its own rather than
// a class nested in Table, so that this header stands without the table's header.
#pragma once

#include "core/errors.h"
#include "core/value.h"
#include "dataset/filter.h"
#include "dataset/tablestore.h"

#include <algorithm>
#include <numeric>

namespace davu {

class DisplayLink;

namespace detail {
// A hash index from a key (one or more fields) to the first visible row, in the
// current order, that holds it. Slots keep 32 bits of the hash beside the row
// (plus one; 0 is an empty slot) so that most mismatches cost no row access.
struct LocateIndex {
    std::vector<int> fields;
    std::vector<std::uint64_t> buckets;
    std::uint64_t mask = 0;
    std::size_t entries = 0;
};

inline std::uint64_t combine(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

constexpr std::size_t kMaxIndexes = 4;

// Appends a row id, growing by a quarter rather than doubling (as the store does),
// so that a table loaded row by row stays close to its rows' size.
inline void pushId(std::vector<std::uint32_t>& ids, std::uint32_t id)
{
    if (ids.size() == ids.capacity())
        ids.reserve(std::max<std::size_t>(64, ids.capacity() + ids.capacity() / 4));
    ids.push_back(id);
}
struct TableImpl {
    QString name;
    std::vector<FieldDef> fields;
    bool open = false;

    ColumnStore store;
    std::vector<std::uint32_t> order;  // live rows' ids in table order
    std::size_t deadRows = 0;          // ids in the store no longer in `order`

    QString filterText;
    bool filtered = false;
    Filter compiled;
    FilterOptions filterOptions;
    std::vector<std::uint32_t> visible;  // ids that pass, in table order (active filter only)

    int cursor = 0;
    bool bof = true;

    enum class Mode { Browse, Edit, Insert } mode = Mode::Browse;
    std::vector<Value> buffer;
    std::vector<bool> touched;
    std::uint32_t editId = 0;

    std::vector<DisplayLink*> links;
    int disabled = 0;
    bool pending = false;

    std::vector<LocateIndex> indexes;
    QString lastLocateNames;         // field names of the last locate
    std::vector<int> lastLocateKey;  // and their fields (empty: none yet)

    bool filterActive() const { return filtered && !compiled.isEmpty(); }
    const std::vector<std::uint32_t>& view() const { return filterActive() ? visible : order; }
    int viewCount() const { return int(view().size()); }

    void rebuildVisible()
    {
        visible.clear();
        if (!filterActive())
            return;
        // Rows are tested in storage order, which reads each column front to back
        // however the table is sorted; the verdicts are then taken in table order.
        std::vector<std::uint8_t> passes(store.rowCount());
        std::size_t n = 0;
        for (std::uint32_t id = 0; id < store.rowCount(); ++id) {
            passes[id] = compiled.matches(store, id) ? 1 : 0;
            n += passes[id];
        }
        visible.reserve(n);
        for (std::uint32_t id : order)
            if (passes[id])
                visible.push_back(id);
    }

    std::uint64_t rowHash(std::uint32_t id, const std::vector<int>& key) const
    {
        std::uint64_t h = 0;
        for (int f : key)
            h = combine(h, store.cellHash(id, f));
        return h;
    }

    bool rowsEqual(std::uint32_t a, std::uint32_t b, const std::vector<int>& key) const
    {
        for (int f : key)
            if (!store.sameCell(a, b, f))
                return false;
        return true;
    }

    // Enters visible row `row` into an index unless an earlier row holds its key.
    // Returns false when the index is too full to take it.
    bool enter(LocateIndex& ix, std::size_t row)
    {
        if ((ix.entries + 1) * 2 > ix.buckets.size())
            return false;
        const auto& rows = view();
        const std::uint64_t h = rowHash(rows[row], ix.fields);
        const std::uint64_t tag = h >> 32;
        std::uint64_t at = h & ix.mask;
        while (ix.buckets[at] != 0) {
            const std::uint64_t s = ix.buckets[at];
            if ((s >> 32) == tag && rowsEqual(rows[(s & 0xFFFFFFFFu) - 1], rows[row], ix.fields))
                return true;  // the earlier row stays the one found
            at = (at + 1) & ix.mask;
        }
        ix.buckets[at] = (tag << 32) | (row + 1);
        ++ix.entries;
        return true;
    }

    LocateIndex& indexFor(const std::vector<int>& key)
    {
        for (LocateIndex& ix : indexes)
            if (ix.fields == key)
                return ix;
        if (indexes.size() >= kMaxIndexes)
            indexes.erase(indexes.begin());
        LocateIndex ix;
        ix.fields = key;
        const std::size_t n = view().size();
        std::size_t cap = 16;
        while (cap < n * 2 + 2)
            cap <<= 1;
        ix.buckets.assign(cap, 0);
        ix.mask = cap - 1;
        for (std::size_t i = 0; i < n; ++i)
            enter(ix, i);
        indexes.push_back(std::move(ix));
        return indexes.back();
    }

    // A row appended at the end of the view keeps the indexes valid: it is found
    // only when no earlier row holds its key.
    void enterAppended()
    {
        const std::size_t row = view().size() - 1;
        std::erase_if(indexes, [&](LocateIndex& ix) { return !enter(ix, row); });
    }

    void dropIndexes() { indexes.clear(); }
    void dropIndexesOn(const std::vector<bool>& changed)
    {
        std::erase_if(indexes, [&](const LocateIndex& ix) {
            return std::any_of(ix.fields.begin(), ix.fields.end(), [&](int f) { return changed[std::size_t(f)]; });
        });
    }

    // Rebuilds the store when deleted rows or replaced text outweigh the live rows,
    // so that a table that is edited for long still holds about its rows' bytes.
    void compactIfWorthIt()
    {
        const bool manyDead = deadRows > 4096 && deadRows > order.size();
        const std::size_t garbage = store.garbageBytes();
        const bool muchGarbage = garbage > (std::size_t(1) << 20) && garbage > store.liveTextBytes();
        if (!manyDead && !muchGarbage)
            return;
        std::vector<std::uint32_t> newId(store.rowCount(), 0);
        for (std::size_t i = 0; i < order.size(); ++i)
            newId[order[i]] = std::uint32_t(i);
        store = store.gathered(order);
        for (std::uint32_t& id : visible)
            id = newId[id];
        std::iota(order.begin(), order.end(), 0u);
        deadRows = 0;
        if (mode == Mode::Edit)
            editId = newId[editId];
    }

    void dropRows()
    {
        store.clear();
        order.clear();
        order.shrink_to_fit();
        visible.clear();
        visible.shrink_to_fit();
        deadRows = 0;
        dropIndexes();
        mode = Mode::Browse;
        cursor = 0;
        bof = true;
    }

    int fieldIndex(QStringView n) const
    {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (QStringView(fields[i].name).compare(n, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    std::vector<int> fieldList(QStringView names) const
    {
        std::vector<int> out;
        for (QStringView part : names.split(u';')) {
            const QStringView trimmed = part.trimmed();
            if (trimmed.isEmpty())
                continue;
            const int f = fieldIndex(trimmed);
            if (f < 0)
                throw DataError(QStringLiteral("Field '%1' not found").arg(trimmed.toString()));
            out.push_back(f);
        }
        if (out.empty())
            throw DataError(QStringLiteral("No field named in '%1'").arg(names.toString()));
        return out;
    }
};

}  // namespace detail
}  // namespace davu
