// ColumnStore: the row storage behind Table, one column per field. Numbers,
// dates and flags take eight bytes a cell; text and binary cells are UTF-8 bytes
// with a length prefix in one byte arena per column, addressed by a four-byte
// offset. Rows are addressed by a physical id that never changes until the store
// is rebuilt; the order in which a table shows them is kept by the table.
//
// Internal to the dataset library (Table and the filter evaluate against it);
// other modules use Table. Empty text is stored as null: a text field has no
// separate "empty" state, so `is null` and `= ''` agree.
#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <string_view>
#include <vector>

namespace davu {
struct SortKey;
}

namespace davu::detail {

// How a field's cells are held.
enum class CellKind : std::uint8_t {
    Int,    // SmallInt, Integer: the number
    Flag,   // Boolean: 0 or 1
    Money,  // Currency: ten-thousandths
    Real,   // Float: the double's bits
    Day,    // Date: the Julian day
    Stamp,  // DateTime: milliseconds since 1970-01-01 UTC
    Text,   // String, Memo: UTF-8
    Bytes,  // Binary
};

CellKind cellKindOf(FieldType type);

// A cell in stored form, for comparing values with stored cells (locate keys).
struct Cell {
    bool null = true;
    std::int64_t num = 0;  // Int, Money, Day, Stamp, and Real's bits
    QByteArray bytes;      // Text (UTF-8) and Bytes
};

// Case-insensitive order of two UTF-8 texts: byte-wise with ASCII letters folded
// while both are plain ASCII, otherwise the full Unicode case-insensitive
// comparison. Returns <0, 0 or >0.
int compareTextNoCase(std::string_view a, std::string_view b);

// A well-mixed 64-bit hash of bytes.
std::uint64_t hashBytes(std::string_view s);

// The storage of one column's numbers, offsets or text: a growing array of
// plain values whose growth reallocates in place of copying. Large blocks are
// then moved by the system's page tables, so a column of millions of cells
// grows without copying its bytes or touching fresh pages for a copy.
template <typename T>
class CellBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CellBuffer() = default;
    CellBuffer(const CellBuffer& other) { append(other.data_, other.size_); }
    CellBuffer(CellBuffer&& other) noexcept { swap(other); }
    CellBuffer& operator=(CellBuffer other) noexcept
    {
        swap(other);
        return *this;
    }
    ~CellBuffer() { std::free(data_); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void reserve(std::size_t n)
    {
        if (n <= capacity_)
            return;
        void* grown = std::realloc(data_, n * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = n;
    }
    void push_back(T v)
    {
        if (size_ == capacity_)
            reserve(std::max<std::size_t>(16, capacity_ * 2));
        data_[size_++] = v;
    }
    void append(const T* from, std::size_t n)
    {
        if (n == 0)
            return;
        reserve(size_ + n);
        std::memcpy(data_ + size_, from, n * sizeof(T));
        size_ += n;
    }
    void assign(std::size_t n, T v)
    {
        size_ = 0;
        reserve(n);
        std::fill(data_, data_ + n, v);
        size_ = n;
    }
    void swap(CellBuffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Starts loading the cache line at `p`. The empty statement after it keeps the
// compiler from dropping a loop that does nothing but load ahead.
inline void loadAhead(const void* p)
{
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

class ColumnStore {
public:
    static constexpr std::uint32_t kNullOffset = 0xFFFFFFFFu;

    void setFields(const std::vector<FieldDef>& fields);
    void clear();
    void reserve(std::size_t rows);

    std::uint32_t rowCount() const { return rows_; }
    int columnCount() const { return int(cols_.size()); }
    CellKind kind(int col) const { return cols_[col].kind; }

    // Appends a row of nulls and returns its id.
    std::uint32_t appendRow();
    // Stores `v` (already converted to the field's type; other value types are
    // converted with Value's own conversions). Empty text becomes null.
    void set(std::uint32_t row, int col, const Value& v);
    Value get(std::uint32_t row, int col) const;

    bool isNull(std::uint32_t row, int col) const
    {
        const Column& c = cols_[col];
        if (c.kind == CellKind::Text || c.kind == CellKind::Bytes)
            return c.offsets[row] == kNullOffset;
        return (c.nulls[row >> 6] >> (row & 63)) & 1u;
    }
    // The number of a numeric cell (0 when null); Real cells give their bits.
    std::int64_t num(std::uint32_t row, int col) const { return cols_[col].nums[row]; }
    double real(std::uint32_t row, int col) const;
    // The bytes of a text or binary cell (empty when null).
    std::string_view bytes(std::uint32_t row, int col) const
    {
        const Column& c = cols_[col];
        const std::uint32_t off = c.offsets[row];
        if (off == kNullOffset)
            return {};
        const unsigned char* p = reinterpret_cast<const unsigned char*>(c.arena.data()) + off;
        std::uint32_t len = 0;
        int shift = 0;
        while (*p & 0x80u) {
            len |= std::uint32_t(*p++ & 0x7Fu) << shift;
            shift += 7;
        }
        len |= std::uint32_t(*p++) << shift;
        return {reinterpret_cast<const char*>(p), len};
    }

    // Starts loading a row's cells into the cache ahead of a read and, with
    // `text`, the bytes of its text cells (whose offsets should then have been
    // loaded by an earlier call): for readers that visit rows out of storage
    // order, which would otherwise wait on memory at every cell.
    void prefetch(std::uint32_t row, bool text) const
    {
        for (const Column& c : cols_) {
            if (c.kind == CellKind::Text || c.kind == CellKind::Bytes) {
                if (!text) {
                    loadAhead(c.offsets.data() + row);
                } else if (const std::uint32_t off = c.offsets[row]; off != kNullOffset) {
                    loadAhead(c.arena.data() + off);
                }
            } else if (!text) {
                loadAhead(c.nums.data() + row);
                loadAhead(c.nulls.data() + (row >> 6));
            }
        }
    }

    // Where a text or binary cell's bytes lie in its column (kNullOffset when
    // null): equal offsets, equal bytes.
    std::uint32_t textOffset(std::uint32_t row, int col) const { return cols_[col].offsets[row]; }
    // Stores a text or binary cell's bytes (empty: null).
    void setText(std::uint32_t row, int col, std::string_view data) { setBytes(cols_[col], row, data); }
    // Gives an empty text or binary cell the stored text of another row's cell;
    // false (nothing stored) when that cell is null or this one is not empty.
    bool shareText(std::uint32_t row, int col, std::uint32_t fromRow);
    // The same with the text given by where it lies (a textOffset() of this
    // column); false too when that is no place in the column's text.
    bool shareStoredText(std::uint32_t row, int col, std::uint32_t offset);
    // Stores a numeric cell in stored form (see CellKind).
    void setStored(std::uint32_t row, int col, bool null, std::int64_t value) { setNum(cols_[col], row, null, value); }

    // Copies a cell of the same kind from another store (or this one).
    void copyCell(std::uint32_t row, int col, const ColumnStore& from, std::uint32_t fromRow, int fromCol);

    Cell encode(int col, const Value& converted) const;
    bool cellEquals(std::uint32_t row, int col, const Cell& cell) const;
    std::uint64_t cellHash(std::uint32_t row, int col) const;
    std::uint64_t cellHash(int col, const Cell& cell) const;

    // Order of two rows on one column: nulls first, text without regard to case.
    int compare(std::uint32_t a, std::uint32_t b, int col) const;
    // Two rows hold the same cell (text compared exactly).
    bool sameCell(std::uint32_t a, std::uint32_t b, int col) const;
    // A row's cell matches a locate value: text optionally without regard to case
    // and optionally only as the beginning of the row's text; others exactly.
    bool cellMatches(std::uint32_t row, int col, const Cell& cell, bool noCase, bool prefix) const;

    // Arena bytes no longer referenced (text overwritten by edits); an estimate
    // that may count bytes still shared with other cells.
    std::size_t garbageBytes() const { return garbage_; }
    std::size_t liveTextBytes() const;
    // A copy holding only `rows`, in that order, numbered from 0.
    ColumnStore gathered(const std::vector<std::uint32_t>& rows) const;

    std::size_t memoryUsage() const;

private:
    struct Column {
        CellKind kind = CellKind::Int;
        CellBuffer<std::int64_t> nums;           // numeric kinds
        CellBuffer<std::uint64_t> nulls;         // numeric kinds: bit set = null
        CellBuffer<std::uint32_t> offsets;       // text kinds: arena offset or kNullOffset
        CellBuffer<char> arena;                  // text kinds: varint length + bytes
        std::uint32_t lastOffset = kNullOffset;  // text kinds: the last text stored
        std::vector<std::uint32_t> recent;       // text kinds: offsets of recent texts by hash
    };
    std::uint32_t findRecent(Column& c, std::string_view data, std::uint64_t& slot);
    void setBytes(Column& c, std::uint32_t row, std::string_view data);
    void setNum(Column& c, std::uint32_t row, bool null, std::int64_t value);

    std::vector<Column> cols_;
    std::uint32_t rows_ = 0;
    std::size_t garbage_ = 0;
};

// Stable sort of `order` (row ids) on the keys: nulls first ascending, text
// without regard to case; descending keys reverse their field's order only.
// From `parallelFrom` rows on, the work is shared between two threads; the
// order is the same either way.
constexpr std::size_t kParallelSortRows = std::size_t(1) << 17;
void sortRows(const ColumnStore& store, std::vector<std::uint32_t>& order, const std::vector<SortKey>& keys,
              std::size_t parallelFrom = kParallelSortRows);

}  // namespace davu::detail
