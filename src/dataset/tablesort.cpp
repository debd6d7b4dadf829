// The stable in-place sort of a table's order. Every key is first turned into one
// 64-bit ordinal per row that orders exactly as the key does (text: the rank of
// its value among the column's distinct values, found once per distinct value;
// numbers and dates: their bits made order-preserving). The sort then moves
// small records of ordinals and never reads a row, so a million rows sort in a
// few passes over memory instead of a chase through the text arenas.
#include "core/parallel.h"
#include "dataset/table.h"
#include "dataset/tablestore.h"

#include <algorithm>
#include <array>
#include <bit>

namespace davu::detail {

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t(1) << 63;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kMaxOrdinalKeys = 4;

std::uint64_t bytePrefix(std::string_view s, bool fold)
{
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
        if (fold && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        p = (p << 8) | c;
    }
    return p;
}

// A key's ordinals in row order: compact ranks for text and binary keys (0 for
// null), 64-bit ordinals for the others.
struct KeyOrdinals {
    bool ranked = false;
    std::vector<std::uint32_t> ranks;
    std::uint32_t top = 0;  // the largest rank
    std::vector<std::uint64_t> wide;

    std::uint64_t at(std::size_t i) const { return ranked ? ranks[i] : wide[i]; }
};

// Ranks (1, 2, ...; 0 for null) of a text or binary column's values, in the
// order of `order`. Values equal without regard to case share a rank.
KeyOrdinals textRanks(const ColumnStore& store, const std::vector<std::uint32_t>& order, int col)
{
    const bool fold = store.kind(col) == CellKind::Text;
    const std::size_t n = order.size();

    // Distinct values by their exact bytes; each represented by its first row.
    // `distinctOf` holds each row's distinct value (plus one; 0 for null) and then
    // its rank.
    std::vector<std::uint32_t> reps;
    KeyOrdinals out;
    out.ranked = true;
    std::vector<std::uint32_t>& distinctOf = out.ranks;
    distinctOf.assign(n, 0);
    // Slots hold 32 bits of the hash beside the distinct value's number (plus
    // one), so that a probe reads a row only when the hashes agree. The table
    // grows with the distinct values, which are usually far fewer than the rows.
    std::size_t cap = 1024;
    std::vector<std::uint64_t> table(cap, 0);
    const auto place = [&](std::uint64_t h, std::size_t number) {
        std::size_t at = h & (cap - 1);
        while (table[at] != 0)
            at = (at + 1) & (cap - 1);
        table[at] = ((h >> 32) << 32) | number;
    };
    // The store keeps one copy of a text repeated in nearby rows, so rows that
    // share a place in the column's arena share the distinct value without
    // hashing the text: a small cache by arena offset.
    struct ByOffset {
        std::uint32_t offset = ColumnStore::kNullOffset;
        std::uint32_t number = 0;
    };
    std::array<ByOffset, 4096> byOffset{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t id = order[i];
        const std::uint32_t offset = store.textOffset(id, col);
        if (offset == ColumnStore::kNullOffset)
            continue;
        ByOffset& seen = byOffset[(offset * 2654435761u) >> 20];
        if (seen.offset == offset) {
            distinctOf[i] = seen.number;
            continue;
        }
        const std::string_view v = store.bytes(id, col);
        const std::uint64_t h = hashBytes(v);
        const std::uint64_t tag = h >> 32;
        std::size_t at = h & (cap - 1);
        while (table[at] != 0
               && ((table[at] >> 32) != tag || store.bytes(reps[(table[at] & 0xFFFFFFFFu) - 1], col) != v))
            at = (at + 1) & (cap - 1);
        std::size_t number = table[at] & 0xFFFFFFFFu;
        if (number == 0) {
            reps.push_back(id);
            number = reps.size();
            table[at] = (tag << 32) | number;
            if (reps.size() * 2 > cap) {
                cap *= 2;
                table.assign(cap, 0);
                for (std::size_t j = 0; j < reps.size(); ++j)
                    place(hashBytes(store.bytes(reps[j], col)), j + 1);
            }
        }
        distinctOf[i] = std::uint32_t(number);
        seen = {offset, std::uint32_t(number)};
    }
    table = {};

    // Order the distinct values. A byte prefix settles most comparisons; it is
    // exact for ASCII text, which is the only text it is used for.
    struct Distinct {
        std::uint64_t prefix;
        std::uint32_t rep;
        std::uint32_t length;
    };
    bool ascii = true;
    std::vector<Distinct> ds(reps.size());
    for (std::size_t j = 0; j < reps.size(); ++j) {
        const std::string_view v = store.bytes(reps[j], col);
        if (fold && ascii)
            ascii = std::none_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) & 0x80u; });
        ds[j] = {bytePrefix(v, fold), std::uint32_t(j), std::uint32_t(std::min<std::size_t>(v.size(), kNone))};
    }
    const bool usePrefix = !fold || ascii;
    const auto compare = [&](const Distinct& a, const Distinct& b) {
        if (usePrefix) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix ? -1 : 1;
            if (a.length <= 8 && b.length <= 8)
                return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
        }
        const std::string_view x = store.bytes(reps[a.rep], col), y = store.bytes(reps[b.rep], col);
        if (fold)
            return compareTextNoCase(x, y);
        const int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    std::sort(ds.begin(), ds.end(), [&](const Distinct& a, const Distinct& b) { return compare(a, b) < 0; });
    // rankOf[number] for the distinct values' numbers (plus one); 0 stays 0.
    std::vector<std::uint32_t> rankOf(reps.size() + 1, 0);
    std::uint32_t rank = 0;
    for (std::size_t j = 0; j < ds.size(); ++j) {
        if (j == 0 || compare(ds[j - 1], ds[j]) != 0)
            ++rank;
        rankOf[ds[j].rep + 1] = rank;
    }
    for (std::uint32_t& d : distinctOf)
        d = rankOf[d];
    out.top = rank;
    return out;
}

// Order-preserving ordinals of a key, nulls before every value (descending keys
// reverse the order, nulls then coming after every value).
KeyOrdinals ordinals(const ColumnStore& store, const std::vector<std::uint32_t>& order, const SortKey& key)
{
    const int col = key.field;
    const CellKind kind = store.kind(col);
    if (kind == CellKind::Text || kind == CellKind::Bytes) {
        KeyOrdinals out = textRanks(store, order, col);
        if (key.descending)
            for (std::uint32_t& r : out.ranks)
                r = out.top - r;
        return out;
    }
    KeyOrdinals out;
    std::vector<std::uint64_t>& wide = out.wide;
    wide.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t id = order[i];
        if (store.isNull(id, col)) {
            wide[i] = 0;
        } else if (kind == CellKind::Real) {
            double v = store.real(id, col);
            if (v == 0)
                v = 0;  // -0 sorts with +0
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
            wide[i] = (bits & kSignBit) ? ~bits : (bits | kSignBit);
        } else {
            // Stored integers are far from the 64-bit minimum, so no value maps to 0.
            wide[i] = std::uint64_t(store.num(id, col)) ^ kSignBit;
        }
    }
    if (key.descending)
        for (std::uint64_t& o : wide)
            o = ~o;
    return out;
}

template <std::size_t K>
void sortOnOrdinals(const ColumnStore& store, std::vector<std::uint32_t>& order, const std::vector<SortKey>& keys,
                    const std::vector<KeyOrdinals>& ords)
{
    struct Item {
        std::array<std::uint64_t, K> k;
        std::uint32_t id;
    };
    std::vector<Item> items(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = 0; j < K; ++j)
            items[i].k[j] = ords[j].at(i);
        items[i].id = order[i];
    }
    const bool more = keys.size() > K;
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        for (std::size_t j = 0; j < K; ++j)
            if (a.k[j] != b.k[j])
                return a.k[j] < b.k[j];
        if (!more)
            return false;
        for (std::size_t j = K; j < keys.size(); ++j) {
            const int c = store.compare(a.id, b.id, keys[j].field);
            if (c != 0)
                return keys[j].descending ? c > 0 : c < 0;
        }
        return false;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].id;
}

// Sorts on one 64-bit word per row when every key's ordinals, less their
// smallest, and the row's position fit into it together: keys from the high
// bits down, the position last, so that equal keys keep their order without a
// stable sort's buffer. Returns false (order untouched) when they do not fit.
// From `parallelFrom` rows on, two keys' ordinals are worked out at once and
// the two halves of the words are sorted at once, then merged: every word is
// distinct, so the order is the one a single sort gives.
bool sortPacked(const ColumnStore& store, std::vector<std::uint32_t>& order, const std::vector<SortKey>& keys,
                std::size_t parallelFrom)
{
    const std::size_t n = order.size();
    const bool parallel = n >= parallelFrom;
    const int posBits = std::bit_width(n);
    int used = posBits;
    std::vector<std::uint64_t> packed(n, 0);
    // Shifts one key's ordinals, less their smallest, into the words; false when
    // they no longer fit.
    const auto foldIn = [&](const auto& ords) {
        const auto [lo, hi] = std::minmax_element(ords.begin(), ords.end());
        const std::uint64_t low = *lo;
        const int width = std::bit_width(std::uint64_t(*hi) - low);
        used += width;
        if (used > 64)
            return false;
        if (width == 0)
            return true;
        for (std::size_t i = 0; i < n; ++i)
            packed[i] = (packed[i] << width) | (ords[i] - low);
        return true;
    };
    const auto fold = [&](const KeyOrdinals& o) { return o.ranked ? foldIn(o.ranks) : foldIn(o.wide); };
    for (std::size_t j = 0; j < keys.size();) {
        if (parallel && j + 1 < keys.size()) {
            KeyOrdinals a, b;
            inParallel([&]() { b = ordinals(store, order, keys[j + 1]); },
                       [&]() { a = ordinals(store, order, keys[j]); });
            if (!fold(a))
                return false;
            a = {};
            if (!fold(b))
                return false;
            j += 2;
        } else {
            if (!fold(ordinals(store, order, keys[j])))
                return false;
            j += 1;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        packed[i] = posBits ? (packed[i] << posBits) | i : packed[i];
    const std::uint64_t mask = posBits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << posBits) - 1;
    std::vector<std::uint32_t> was(std::move(order));
    order.resize(n);
    if (parallel) {
        const auto middle = packed.begin() + std::ptrdiff_t(n / 2);
        inParallel([&]() { std::sort(middle, packed.end()); }, [&]() { std::sort(packed.begin(), middle); });
        std::inplace_merge(packed.begin(), middle, packed.end());
    } else {
        std::sort(packed.begin(), packed.end());
    }
    for (std::size_t i = 0; i < n; ++i)
        order[i] = was[packed[i] & mask];
    return true;
}

}  // namespace

void sortRows(const ColumnStore& store, std::vector<std::uint32_t>& order, const std::vector<SortKey>& keys,
              std::size_t parallelFrom)
{
    if (order.size() < 2 || sortPacked(store, order, keys, parallelFrom))
        return;
    const std::size_t k = std::min(keys.size(), kMaxOrdinalKeys);
    std::vector<KeyOrdinals> ords;
    for (std::size_t j = 0; j < k; ++j)
        ords.push_back(ordinals(store, order, keys[j]));
    switch (k) {
    case 1: sortOnOrdinals<1>(store, order, keys, ords); break;
    case 2: sortOnOrdinals<2>(store, order, keys, ords); break;
    case 3: sortOnOrdinals<3>(store, order, keys, ords); break;
    default: sortOnOrdinals<4>(store, order, keys, ords); break;
    }
}

}  // namespace davu::detail
