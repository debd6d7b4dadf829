// The stable in-place sort of a table's order. Each row carries a 64-bit prefix
// of its first key, built so that a smaller prefix always means an earlier row;
// most comparisons end there and only ties read the rows themselves.
#include "dataset/table.h"
#include "dataset/tablestore.h"

#include <algorithm>
#include <bit>

namespace davu::detail {

namespace {

struct Item {
    std::uint64_t prefix;
    std::uint32_t id;
};

constexpr std::uint64_t kSignBit = std::uint64_t(1) << 63;

std::uint64_t textPrefix(std::string_view s, bool fold)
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

bool columnIsAscii(const ColumnStore& store, const std::vector<std::uint32_t>& order, int col)
{
    for (std::uint32_t id : order)
        for (char c : store.bytes(id, col))
            if (static_cast<unsigned char>(c) & 0x80u)
                return false;
    return true;
}

}  // namespace

void sortRows(const ColumnStore& store, std::vector<std::uint32_t>& order, const std::vector<SortKey>& keys)
{
    const int lead = keys.front().field;
    const CellKind kind = store.kind(lead);
    // Texts beyond ASCII order by full Unicode case folding, which a byte prefix
    // cannot express; such a column sorts on full comparisons alone.
    const bool usePrefix = kind != CellKind::Text || columnIsAscii(store, order, lead);

    std::vector<Item> items(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t id = order[i];
        std::uint64_t p = 0;
        if (usePrefix && !store.isNull(id, lead)) {
            switch (kind) {
            case CellKind::Text: p = textPrefix(store.bytes(id, lead), true); break;
            case CellKind::Bytes: p = textPrefix(store.bytes(id, lead), false); break;
            case CellKind::Real: {
                double v = store.real(id, lead);
                if (v == 0)
                    v = 0;  // -0 sorts with +0
                const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
                p = (bits & kSignBit) ? ~bits : (bits | kSignBit);
                break;
            }
            default: p = std::uint64_t(store.num(id, lead)) ^ kSignBit; break;
            }
        }
        items[i] = {keys.front().descending ? ~p : p, id};
    }

    const auto full = [&](std::uint32_t a, std::uint32_t b) {
        for (const SortKey& k : keys) {
            const int c = store.compare(a, b, k.field);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return full(a.id, b.id);
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].id;
}

}  // namespace davu::detail
