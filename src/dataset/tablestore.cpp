/*
 * Implements ColumnStore, a store with one column per field. Numeric kinds keep one int64 per row
 * plus a null bitmap with one bit per row. Text and binary kinds keep a four-byte offset per row
 * into a per-column arena of length-prefixed byte strings. appendRow must create a row before any
 * of its cells is set, because set, setBytes and setNum index the per-row arrays directly. Before
 * writing a text, setBytes asks findRecent whether the last stored text or a hash slot already
 * holds equal bytes, so repeated values share one arena copy. Overwritten text is never reclaimed;
 * its size only accumulates in garbage_.
 */
#include "dataset/tablestore.h"

#include "core/errors.h"

#include <QTimeZone>
#include <bit>
#include <cstring>
#include <limits>

namespace davu::detail {

namespace {
// Grows by a quarter rather than doubling, so that a full table never holds much
// more than its rows need; a cell buffer's growth seldom copies (see CellBuffer).
template <class V>
void makeRoom(V& v, std::size_t extra)
{
    const std::size_t need = v.size() + extra;
    // Returns early while the new elements fit, so a push_back after makeRoom never triggers
    // CellBuffer's own doubling.
    if (need <= v.capacity())
        return;
    // Example: capacity 1000 plus one element grows to 1250. An empty buffer reaches the floor
    // below and reserves 64 slots.
    std::size_t cap = v.capacity() + v.capacity() / 4;
    if (cap < need)
        cap = need;
    if (cap < 64)
        cap = 64;
    v.reserve(cap);
}

// Scrambles the bits of x with alternating xor-shifts and multiplications. Both the byte hashes
// and the numeric cell hashes pass through it.
std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

// Folds the text in eight-byte words. The seed includes the length, so "a" and "a" followed by a
// zero byte hash apart even though their padded last words are equal. Words are read in machine
// byte order.
std::uint64_t hashBytes(std::string_view s)
{
    std::uint64_t h = 0xcbf29ce484222325ULL ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = mix(h ^ w);
    }
    std::uint64_t w = 0;
    // Copies the 0 to 7 leftover bytes into a zero-padded word. For 19 bytes, i stops at 16 and 3
    // bytes are copied. The final mix runs even when nothing is left over.
    std::memcpy(&w, s.data() + i, s.size() - i);
    return mix(h ^ w ^ 0x9e3779b97f4a7c15ULL);
}

namespace {

// The size of a length prefix, at one byte per seven bits. Lengths up to 127 take 1 byte, 200
// takes 2, and 20000 takes 3 (20000 >> 7 = 156, 156 >> 7 = 1).
std::size_t prefixSize(std::size_t len)
{
    std::size_t n = 1;
    while (len >= 0x80u) {
        len >>= 7;
        ++n;
    }
    return n;
}

// Both cellHash overloads return this for any null cell, so nulls of every kind hash alike.
constexpr std::uint64_t kNullHash = 0x51ed2701f3a5c7b9ULL;

std::int64_t toStamp(const QDateTime& dt) { return dt.toMSecsSinceEpoch(); }
// Stored stamps carry no zone: get returns every DateTime in UTC, whatever zone it was stored
// with.
QDateTime fromStamp(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// Lowercases only the bytes A to Z; every other byte is returned unchanged.
int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

CellKind cellKindOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer: return CellKind::Int;
    case FieldType::Boolean: return CellKind::Flag;
    case FieldType::Currency: return CellKind::Money;
    case FieldType::Float: return CellKind::Real;
    case FieldType::Date: return CellKind::Day;
    case FieldType::DateTime: return CellKind::Stamp;
    case FieldType::String:
    case FieldType::Memo: return CellKind::Text;
    case FieldType::Binary: return CellKind::Bytes;
    }
    // Reached only for a value outside the listed enumerators, which is then held as text.
    return CellKind::Text;
}

int compareTextNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x | y) & 0x80u) {
            // Past the common ASCII part: the full comparison decides, so that the
            // order is the same whichever path a pair of texts takes.
            return QString::compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                                    QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive);
        }
        // Example: "Abc" against "abd" folds equal at the first two bytes, then c < d gives -1.
        const int fx = foldAscii(x), fy = foldAscii(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    // The common part is equal, so the shorter text sorts first: "ab" comes before "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Drops all rows and stored text and rebuilds one empty column per field, with its kind taken from
// the field type.
void ColumnStore::setFields(const std::vector<FieldDef>& fields)
{
    cols_.clear();
    cols_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        cols_[i].kind = cellKindOf(fields[i].type);
    rows_ = 0;
    garbage_ = 0;
}

void ColumnStore::clear()
{
    for (Column& c : cols_) {
        const CellKind k = c.kind;
        // Resetting the whole Column also empties lastOffset and recent, which would otherwise
        // point into the released arena.
        c = Column();
        c.kind = k;
    }
    rows_ = 0;
    garbage_ = 0;
}

void ColumnStore::reserve(std::size_t rows)
{
    for (Column& c : cols_) {
        // Only per-row arrays are reserved. The arena cannot be sized ahead because text lengths
        // are unknown.
        if (c.kind == CellKind::Text || c.kind == CellKind::Bytes) {
            c.offsets.reserve(rows);
        } else {
            c.nums.reserve(rows);
            // The bitmap needs one word per 64 rows, rounded up: 100 rows need 2 words.
            c.nulls.reserve((rows + 63) / 64);
        }
    }
}

std::uint32_t ColumnStore::appendRow()
{
    // Rejecting at this count keeps rows_ below the uint32 maximum, so the increment below cannot
    // wrap.
    if (rows_ == std::numeric_limits<std::uint32_t>::max() - 1)
        throw DataError(QStringLiteral("A local table cannot hold more than 4294967294 rows"));
    const std::uint32_t row = rows_++;
    for (Column& c : cols_) {
        if (c.kind == CellKind::Text || c.kind == CellKind::Bytes) {
            makeRoom(c.offsets, 1);
            // A new text cell starts null by holding kNullOffset.
            c.offsets.push_back(kNullOffset);
        } else {
            makeRoom(c.nums, 1);
            c.nums.push_back(0);
            // Adds a bitmap word whenever the row opens a new group of 64 (rows 0, 64, 128 and so
            // on).
            if ((row & 63) == 0) {
                makeRoom(c.nulls, 1);
                c.nulls.push_back(0);
            }
            // A new numeric cell starts null, with 0 as its number.
            c.nulls[row >> 6] |= std::uint64_t(1) << (row & 63);
        }
    }
    return row;
}

void ColumnStore::setNum(Column& c, std::uint32_t row, bool null, std::int64_t value)
{
    // Null cells keep 0 as their number, because num(), compare and the hashes read nums directly.
    // Row 70 uses word 1, bit 6.
    c.nums[row] = null ? 0 : value;
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        c.nulls[row >> 6] |= bit;
    else
        c.nulls[row >> 6] &= ~bit;
}

namespace {
constexpr std::uint32_t kRecentFrom = 256;   // rows before texts are looked up
constexpr std::size_t kRecentSmall = 4096;   // slots while a table is small
constexpr std::size_t kRecentLarge = 65536;  // slots from kLargeRows rows on
constexpr std::uint32_t kLargeRows = 1u << 18;

// Decodes the length prefix low seven bits first, where a set high bit means another byte follows.
// The bytes 0xC8 0x01 give 72 + (1 << 7) = 200.
std::string_view textAt(const CellBuffer<char>& arena, std::uint32_t off)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(arena.data()) + off;
    std::uint32_t len = 0;
    int shift = 0;
    while (*p & 0x80u) {
        len |= std::uint32_t(*p++ & 0x7Fu) << shift;
        shift += 7;
    }
    len |= std::uint32_t(*p++) << shift;
    return {reinterpret_cast<const char*>(p), len};
}
}  // namespace

// The offset of an earlier equal text of the column, or kNullOffset; `slot` is
// where a new text is to be remembered (or ~0 when nothing is remembered).
std::uint32_t ColumnStore::findRecent(Column& c, std::string_view data, std::uint64_t& slot)
{
    // A slot of ~0 tells setBytes that there is no hash slot to record the new text in.
    slot = ~std::uint64_t(0);
    // The cheapest check comes first, against the previous text stored. It catches runs of repeats
    // even in tables too small for hashing.
    if (c.lastOffset != kNullOffset && textAt(c.arena, c.lastOffset) == data)
        return c.lastOffset;
    if (rows_ < kRecentFrom)
        return kNullOffset;
    // Both sizes are powers of two, so masking the hash below always gives an index in range.
    // Reassigning when growing clears every earlier entry.
    const std::size_t want = rows_ >= kLargeRows ? kRecentLarge : kRecentSmall;
    if (c.recent.size() < want)
        c.recent.assign(want, kNullOffset);
    // Each slot holds a single offset. A different text with the same slot later replaces the
    // remembered one.
    slot = hashBytes(data) & (c.recent.size() - 1);
    const std::uint32_t off = c.recent[slot];
    // Compares the real bytes, so a slot that holds another text yields kNullOffset rather than a
    // wrong share.
    if (off != kNullOffset && textAt(c.arena, off) == data)
        return off;
    return kNullOffset;
}

bool ColumnStore::shareText(std::uint32_t row, int col, std::uint32_t fromRow)
{
    // A null source row holds kNullOffset, which shareStoredText refuses.
    return shareStoredText(row, col, cols_[col].offsets[fromRow]);
}

bool ColumnStore::shareStoredText(std::uint32_t row, int col, std::uint32_t off)
{
    Column& c = cols_[col];
    if (off == kNullOffset || off >= c.arena.size() || c.offsets[row] != kNullOffset)
        return false;
    c.offsets[row] = off;
    // Setting lastOffset lets an immediately following setBytes of the same text reuse it without
    // hashing.
    c.lastOffset = off;
    return true;
}

void ColumnStore::setBytes(Column& c, std::uint32_t row, std::string_view data)
{
    std::uint32_t& off = c.offsets[row];
    if (off != kNullOffset) {
        const std::size_t old = textAt(c.arena, off).size();
        // The old text and its prefix count as garbage even when other cells still share them,
        // which is why garbageBytes is only an estimate.
        garbage_ += old + prefixSize(old);
    }
    // Empty input stores null, so an empty text and a null cell are one state.
    if (data.empty()) {
        off = kNullOffset;
        return;
    }
    if (data.size() > std::numeric_limits<std::uint32_t>::max() / 2)
        throw DataError(QStringLiteral("A value of %1 bytes is too long for a local table").arg(data.size()));
    std::uint64_t slot = 0;
    const std::uint32_t earlier = findRecent(c, data, slot);
    if (earlier != kNullOffset) {
        off = earlier;
        c.lastOffset = earlier;
        return;
    }
    // Five bytes is the longest prefix a 32-bit length needs (4 × 7 = 28 bits is too few).
    const std::size_t at = c.arena.size();
    makeRoom(c.arena, data.size() + 5);
    // Keeps every stored offset and text end below kNullOffset, so no real offset can read as
    // null.
    if (at + data.size() + 5 >= kNullOffset)
        throw DataError(QStringLiteral("A local table column cannot hold more than 4 GiB of text"));
    std::uint32_t len = std::uint32_t(data.size());
    // Writes the prefix low seven bits first. For example, length 300 is written as 0xAC 0x02.
    while (len >= 0x80u) {
        c.arena.push_back(char((len & 0x7Fu) | 0x80u));
        len >>= 7;
    }
    c.arena.push_back(char(len));
    c.arena.append(data.data(), data.size());
    off = std::uint32_t(at);
    c.lastOffset = off;
    // Records the offset under the slot findRecent chose, but only once the table has 256 rows and
    // so has slots.
    if (slot != ~std::uint64_t(0))
        c.recent[slot] = off;
}

void ColumnStore::set(std::uint32_t row, int col, const Value& v)
{
    Column& c = cols_[col];
    const bool null = v.isNull();
    switch (c.kind) {
    case CellKind::Int: setNum(c, row, null, v.toInt()); break;
    case CellKind::Flag: setNum(c, row, null, v.toBool() ? 1 : 0); break;
    case CellKind::Money: setNum(c, row, null, v.toCurrency().units()); break;
    // Keeps the exact bits of the double, so -0.0 stays distinct from 0.0.
    case CellKind::Real: setNum(c, row, null, std::bit_cast<std::int64_t>(v.toDouble())); break;
    case CellKind::Day: {
        const QDate d = v.toDate();
        // An invalid date is stored as null, and setNum then zeroes its number.
        setNum(c, row, null || !d.isValid(), d.toJulianDay());
        break;
    }
    case CellKind::Stamp: {
        const QDateTime d = v.toDateTime();
        setNum(c, row, null || !d.isValid(), d.isValid() ? toStamp(d) : 0);
        break;
    }
    case CellKind::Text: {
        if (null) {
            setBytes(c, row, {});
            break;
        }
        const QByteArray utf8 =
            v.type() == ValueType::Text ? std::get<QString>(v.storage()).toUtf8() : v.toText().toUtf8();
        setBytes(c, row, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        break;
    }
    case CellKind::Bytes: {
        if (null) {
            setBytes(c, row, {});
            break;
        }
        const QByteArray b = v.toBytes();
        setBytes(c, row, std::string_view(b.constData(), std::size_t(b.size())));
        break;
    }
    }
}

void ColumnStore::copyCell(std::uint32_t row, int col, const ColumnStore& from, std::uint32_t fromRow, int fromCol)
{
    Column& c = cols_[col];
    if (c.kind == CellKind::Text || c.kind == CellKind::Bytes) {
        if (&from == this) {
            const std::string_view b = bytes(fromRow, fromCol);
            const std::string copy(b);  // the arena may move while it grows
            setBytes(c, row, copy);
        } else {
            // The view points into the other store's arena, which this call never grows.
            setBytes(c, row, from.bytes(fromRow, fromCol));
        }
        return;
    }
    // Copies the raw stored number and null bit, so both cells must be of one kind. A Real copied
    // into an Int column would keep the double's bits.
    setNum(c, row, from.isNull(fromRow, fromCol), from.num(fromRow, fromCol));
}

double ColumnStore::real(std::uint32_t row, int col) const
{
    const Column& c = cols_[col];
    switch (c.kind) {
    case CellKind::Real: return std::bit_cast<double>(c.nums[row]);
    case CellKind::Money: return double(c.nums[row]) / Currency::kScale;
    // Int, Flag, Day and Stamp are returned as plain numbers; a Day gives its Julian day.
    default: return double(c.nums[row]);
    }
}

Value ColumnStore::get(std::uint32_t row, int col) const
{
    if (isNull(row, col))
        return Value();
    const Column& c = cols_[col];
    switch (c.kind) {
    case CellKind::Int: return Value(c.nums[row]);
    case CellKind::Flag: return Value(c.nums[row] != 0);
    case CellKind::Money: return Value(Currency::fromUnits(c.nums[row]));
    case CellKind::Real: return Value(std::bit_cast<double>(c.nums[row]));
    case CellKind::Day: return Value(QDate::fromJulianDay(c.nums[row]));
    // Timestamps come back in UTC; see fromStamp.
    case CellKind::Stamp: return Value(fromStamp(c.nums[row]));
    case CellKind::Text: {
        const std::string_view s = bytes(row, col);
        return Value(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    case CellKind::Bytes: {
        const std::string_view s = bytes(row, col);
        return Value(QByteArray(s.data(), qsizetype(s.size())));
    }
    }
    return Value();
}

// Produces the same stored form that set would write, so cellEquals and cellHash can compare a
// value against many rows without converting each row. An empty text or binary value becomes null,
// just as setBytes stores it.
Cell ColumnStore::encode(int col, const Value& v) const
{
    Cell cell;
    if (v.isNull())
        return cell;
    cell.null = false;
    switch (cols_[col].kind) {
    case CellKind::Int: cell.num = v.toInt(); break;
    case CellKind::Flag: cell.num = v.toBool() ? 1 : 0; break;
    case CellKind::Money: cell.num = v.toCurrency().units(); break;
    case CellKind::Real: cell.num = std::bit_cast<std::int64_t>(v.toDouble()); break;
    case CellKind::Day: {
        const QDate d = v.toDate();
        if (!d.isValid())
            cell.null = true;
        cell.num = d.toJulianDay();
        break;
    }
    case CellKind::Stamp: {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            cell.null = true;
        else
            cell.num = toStamp(d);
        break;
    }
    case CellKind::Text:
        cell.bytes = v.toText().toUtf8();
        cell.null = cell.bytes.isEmpty();
        break;
    case CellKind::Bytes:
        cell.bytes = v.toBytes();
        cell.null = cell.bytes.isEmpty();
        break;
    }
    // Every null Cell is normalised to 0 and no bytes, matching how null cells are stored.
    if (cell.null) {
        cell.num = 0;
        cell.bytes.clear();
    }
    return cell;
}

bool ColumnStore::cellEquals(std::uint32_t row, int col, const Cell& cell) const
{
    const bool null = isNull(row, col);
    if (null || cell.null)
        return null == cell.null;
    const Column& c = cols_[col];
    if (c.kind == CellKind::Text || c.kind == CellKind::Bytes)
        return bytes(row, col) == std::string_view(cell.bytes.constData(), std::size_t(cell.bytes.size()));
    return c.nums[row] == cell.num;
}

// Uses the same computation as the Cell overload, so a row and its encoded value produce the same
// hash when cellEquals holds.
std::uint64_t ColumnStore::cellHash(std::uint32_t row, int col) const
{
    if (isNull(row, col))
        return kNullHash;
    const Column& c = cols_[col];
    if (c.kind == CellKind::Text || c.kind == CellKind::Bytes)
        return hashBytes(bytes(row, col));
    return mix(std::uint64_t(c.nums[row]) + 0x9e3779b97f4a7c15ULL);
}

std::uint64_t ColumnStore::cellHash(int col, const Cell& cell) const
{
    if (cell.null)
        return kNullHash;
    const Column& c = cols_[col];
    if (c.kind == CellKind::Text || c.kind == CellKind::Bytes)
        return hashBytes(std::string_view(cell.bytes.constData(), std::size_t(cell.bytes.size())));
    return mix(std::uint64_t(cell.num) + 0x9e3779b97f4a7c15ULL);
}

int ColumnStore::compare(std::uint32_t a, std::uint32_t b, int col) const
{
    const bool na = isNull(a, col), nb = isNull(b, col);
    // Nulls sort before every value, and two nulls are equal.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const Column& c = cols_[col];
    switch (c.kind) {
    case CellKind::Text: return compareTextNoCase(bytes(a, col), bytes(b, col));
    case CellKind::Bytes: {
        const int r = bytes(a, col).compare(bytes(b, col));
        // Binary cells compare byte by byte and case-sensitively; the result is reduced to -1, 0
        // or 1.
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case CellKind::Real: {
        const double x = std::bit_cast<double>(c.nums[a]), y = std::bit_cast<double>(c.nums[b]);
        // Compared as doubles, unlike cellEquals, so 0.0 and -0.0 are equal here. A NaN is neither
        // less nor greater than anything, so it compares as 0.
        return x < y ? -1 : y < x ? 1 : 0;
    }
    default: {
        // Int, Flag, Money, Day and Stamp order by their stored number: dates and stamps run
        // oldest first, and false comes before true.
        const std::int64_t x = c.nums[a], y = c.nums[b];
        return x < y ? -1 : y < x ? 1 : 0;
    }
    }
}

// Exact equality, unlike compare: for Text, "abc" and "ABC" compare as 0 but are not the same
// cell.
bool ColumnStore::sameCell(std::uint32_t a, std::uint32_t b, int col) const
{
    const bool na = isNull(a, col), nb = isNull(b, col);
    if (na || nb)
        return na == nb;
    const Column& c = cols_[col];
    if (c.kind == CellKind::Text || c.kind == CellKind::Bytes)
        return bytes(a, col) == bytes(b, col);
    return c.nums[a] == c.nums[b];
}

bool ColumnStore::cellMatches(std::uint32_t row, int col, const Cell& cell, bool noCase, bool prefix) const
{
    const CellKind k = cols_[col].kind;
    // Non-text kinds, exact text matches and null locate values all reduce to cellEquals.
    if (k != CellKind::Text || (!noCase && !prefix) || cell.null)
        return cellEquals(row, col, cell);
    const std::string_view have = bytes(row, col);
    const std::string_view want(cell.bytes.constData(), std::size_t(cell.bytes.size()));
    if (!noCase)
        return prefix ? have.substr(0, want.size()) == want : have == want;
    if (!prefix)
        return compareTextNoCase(have, want) == 0;
    // A case-insensitive prefix needs Unicode case folding, so both texts are converted to QString
    // for each row.
    const QString h = QString::fromUtf8(have.data(), qsizetype(have.size()));
    return h.startsWith(QString::fromUtf8(want.data(), qsizetype(want.size())), Qt::CaseInsensitive);
}

std::size_t ColumnStore::liveTextBytes() const
{
    std::size_t n = 0;
    for (const Column& c : cols_)
        n += c.arena.size();
    // Floored at 0 because garbage_ may count text that is still shared and so exceed the arena
    // sizes.
    return n > garbage_ ? n - garbage_ : 0;
}

// The listed rows get new ids 0 to n-1 in list order. A row listed twice is copied twice.
ColumnStore ColumnStore::gathered(const std::vector<std::uint32_t>& rows) const
{
    ColumnStore out;
    out.cols_.resize(cols_.size());
    // rows_ is set to the final count first, so the copy's findRecent uses its hash slots from the
    // start once the copy has 256 or more rows.
    out.rows_ = std::uint32_t(rows.size());
    for (std::size_t ci = 0; ci < cols_.size(); ++ci) {
        const Column& from = cols_[ci];
        Column& to = out.cols_[ci];
        to.kind = from.kind;
        if (from.kind == CellKind::Text || from.kind == CellKind::Bytes) {
            to.offsets.reserve(rows.size());
            for (std::uint32_t r : rows) {
                to.offsets.push_back(kNullOffset);
                // The offset is pushed as null first, giving setBytes a cell to write without
                // counting any garbage. Texts are stored afresh, so the copy's arena holds only
                // the texts that are referenced.
                out.setBytes(to, std::uint32_t(to.offsets.size() - 1), bytes(r, int(ci)));
            }
        } else {
            to.nums.reserve(rows.size());
            // The bitmap starts all zero here, and only the null cells get their bit set, whereas
            // appendRow starts every cell null.
            to.nulls.assign((rows.size() + 63) / 64, 0);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                to.nums.push_back(from.nums[rows[i]]);
                if (isNull(rows[i], int(ci)))
                    to.nulls[i >> 6] |= std::uint64_t(1) << (i & 63);
            }
        }
    }
    return out;
}

std::size_t ColumnStore::memoryUsage() const
{
    // Counts capacities rather than sizes, with 8 and 4 being the element sizes of the numeric and
    // offset buffers.
    std::size_t n = cols_.capacity() * sizeof(Column);
    for (const Column& c : cols_)
        n += c.nums.capacity() * 8 + c.nulls.capacity() * 8 + c.offsets.capacity() * 4 + c.arena.capacity()
             + c.recent.capacity() * 4;
    return n;
}

}  // namespace davu::detail
