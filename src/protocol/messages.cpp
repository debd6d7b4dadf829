/*
 * Encodes and decodes the wire protocol's messages. Writer appends big-endian integers, LEB128
 * varints, zigzag varints and tagged values to a QByteArray through a raw cursor. frame() or
 * takeFrame() then wraps the body as a 4-byte big-endian length, a type byte and the body.
 * FrameReader gathers socket bytes and cuts them into frames. Each decode function runs a Reader
 * over one body: it checks every length against the bytes left, charges decoded memory against the
 * Reader's budget, and calls end() so that trailing bytes are refused.
 */
#include "protocol/messages.h"

#include "core/errors.h"

#include <QTimeZone>
#include <algorithm>
#include <utility>
#include <cstring>

namespace davu::proto {

// ---- Writer ----------------------------------------------------------------

void Writer::u16(std::uint16_t v)
{
    // Most significant byte first; 0x1234 goes out as 12 34. The cursor moves only after the bytes
    // are stored, in the space that reserve() handed back.
    char* p = reserve(2);
    p[0] = char(v >> 8);
    p[1] = char(v);
    cur_ += 2;
}
void Writer::u32(std::uint32_t v)
{
    char* p = reserve(4);
    // Shifts 24, 16, 8, 0 put the highest byte first.
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (24 - 8 * i));
    cur_ += 4;
}
void Writer::u64(std::uint64_t v)
{
    char* p = reserve(8);
    for (int i = 0; i < 8; ++i)
        p[i] = char(v >> (56 - 8 * i));
    cur_ += 8;
}

namespace {
// The LEB128 bytes of `v` in `out`; returns how many (at most 10).
int putVarint(char* out, std::uint64_t v)
{
    // Seven bits per byte, low group first, with 0x80 set on every byte but the last. 300 becomes
    // AC 02, two bytes; a full 64-bit value takes 10.
    int n = 0;
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        if (v)
            b |= 0x80;
        out[n++] = char(b);
    } while (v);
    return n;
}

// Interleaves signs so that small magnitudes stay short: 0→0, -1→1, 1→2, -2→3. The arithmetic
// shift v >> 63 is all ones for negatives and zero otherwise.
std::uint64_t zigzag(std::int64_t v) { return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63); }

// A double as it goes on the wire: its IEEE 754 bits.
std::uint64_t doubleBits(double v)
{
    std::uint64_t bits;
    // memcpy copies the bit pattern without breaking aliasing rules; u64() then writes it
    // big-endian like any integer.
    std::memcpy(&bits, &v, 8);
    return bits;
}

// A value's tag and a varint in `out`; returns how many bytes (at most 11).
int taggedVarint(char* out, ValueType type, std::uint64_t v)
{
    // One tag byte plus up to 10 varint bytes, hence the 11 that callers reserve.
    out[0] = char(type);
    return 1 + putVarint(out + 1, v);
}
}  // namespace

Writer& Writer::operator=(const Writer& other)
{
    if (this != &other) {
        // Only the written bytes are copied and the cursor is left null, the same settled state
        // that settle() leaves. The next write must therefore set up room again.
        buf_ = other.bytesWritten();
        cur_ = end_ = nullptr;
    }
    return *this;
}

// The storage moves with the array, so the cursor stays valid in it.
Writer::Writer(Writer&& other) noexcept
    : buf_(std::move(other.buf_)), cur_(std::exchange(other.cur_, nullptr)), end_(std::exchange(other.end_, nullptr))
{}

Writer& Writer::operator=(Writer&& other) noexcept
{
    if (this == &other)
        return *this;
    buf_ = std::move(other.buf_);
    cur_ = std::exchange(other.cur_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    // Leaves the moved-from writer empty and settled whatever the moved-from QByteArray holds, so
    // it can be reused.
    other.buf_.clear();
    return *this;
}

void Writer::settle()
{
    // A null cursor means buf_ already holds exactly the written bytes.
    if (!cur_)
        return;
    // While writing, buf_ is sized to its whole capacity. This trims it back to what the cursor
    // has passed.
    buf_.resize(cur_ - buf_.constData());
    cur_ = end_ = nullptr;
}

void Writer::makeRoom(std::size_t n)
{
    // The written size is taken before settle() nulls the cursor, because the new cursor is placed
    // at that offset.
    const qsizetype used = size();
    settle();
    // Half as much again as held, at least 256 bytes: rarely, and without
    // doubling a chunk's buffer that was sized well ahead (beginFrame).
    const qsizetype want = used + qsizetype(n);
    // Example: with 1000 bytes used, a capacity of 1000 and 10 bytes requested, the capacity grows
    // to max(1010, 1500, 256) = 1500.
    if (want > buf_.capacity())
        buf_.reserve(std::max({want, used + used / 2, qsizetype(256)}));
    // Resizing within the capacity neither moves nor clears the bytes.
    buf_.resize(buf_.capacity());
    // The cursor and end are raw pointers into buf_'s data, valid until buf_ is next reallocated
    // or settled.
    char* base = buf_.data();
    cur_ = base + used;
    end_ = base + buf_.size();
}

QByteArray& Writer::buffer()
{
    // Callers get only the written bytes, never the spare capacity behind the cursor.
    settle();
    return buf_;
}

void Writer::put(const char* p, std::size_t n)
{
    if (n == 0)
        return;
    std::memcpy(reserve(n), p, n);
    cur_ += n;
}

// Reserves the 10-byte worst case; only the bytes putVarint produced are kept.
void Writer::varint(std::uint64_t v) { cur_ += putVarint(reserve(10), v); }

void Writer::zvarint(std::int64_t v) { varint(zigzag(v)); }

void Writer::textValue(const char* utf8, std::size_t size)
{
    // Tag, length varint and UTF-8 bytes in one reservation, so the room is checked once per text
    // value.
    char* p = reserve(11 + size);
    p += taggedVarint(p, ValueType::Text, size);
    if (size)
        std::memcpy(p, utf8, size);
    cur_ = p + size;
}

// Int-like payloads share the zigzag varint form; the caller passes the tag.
void Writer::numberValue(ValueType type, std::int64_t v) { cur_ += taggedVarint(reserve(11), type, zigzag(v)); }

void Writer::doubleValue(double v)
{
    u8(std::uint8_t(ValueType::Double));
    u64(doubleBits(v));
}

void Writer::str(const QString& s) { bytes(s.toUtf8()); }

void Writer::bytes(const QByteArray& b)
{
    varint(std::uint64_t(b.size()));
    put(b.constData(), std::size_t(b.size()));
}

void Writer::value(const Value& v)
{
    // Every value starts with its type tag. Null has no payload.
    u8(std::uint8_t(v.type()));
    switch (v.type()) {
    case ValueType::Null: break;
    case ValueType::Int: zvarint(std::get<std::int64_t>(v.storage())); break;
    case ValueType::Double: u64(doubleBits(std::get<double>(v.storage()))); break;
    // Currency goes as its integer units, Date as its Julian day and DateTime as milliseconds
    // since the epoch. Each is a zigzag varint.
    case ValueType::Currency: zvarint(std::get<Currency>(v.storage()).units()); break;
    case ValueType::Date: zvarint(std::get<QDate>(v.storage()).toJulianDay()); break;
    case ValueType::DateTime: zvarint(std::get<QDateTime>(v.storage()).toMSecsSinceEpoch()); break;
    case ValueType::Text: str(std::get<QString>(v.storage())); break;
    case ValueType::Bytes: bytes(std::get<QByteArray>(v.storage())); break;
    // One byte, 0 or 1; rawValue() refuses anything else.
    case ValueType::Bool: u8(std::get<bool>(v.storage()) ? 1 : 0); break;
    }
}

QByteArray Writer::frame(MsgType t) const
{
    QByteArray out;
    // size() counts the written bytes, whereas buf_ may still be sized to its spare capacity. Only
    // those size() bytes are copied.
    const qsizetype body = size();
    // The length covers the type byte and the body: a 10-byte body gives len 11 and a 15-byte
    // frame.
    const std::uint32_t len = std::uint32_t(body + 1);
    out.reserve(body + 5);
    out.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
    out.append(char(t));
    out.append(buf_.constData(), body);
    return out;
}

void Writer::beginFrame(qsizetype expectedBody)
{
    settle();
    // Reserving the header and the expected body ahead keeps makeRoom() from regrowing a large
    // chunk buffer.
    buf_.reserve(kFrameHeader + expectedBody);
    // Placeholder bytes for the length and type that takeFrame() fills in once the body size is
    // known.
    buf_.append(kFrameHeader, '\0');
}

QByteArray Writer::takeFrame(MsgType t)
{
    settle();
    // The body is everything after the header room; the +1 counts the type byte, as in frame().
    const std::uint32_t len = std::uint32_t(buf_.size() - kFrameHeader + 1);
    char* p = buf_.data();
    p[0] = char(len >> 24);
    p[1] = char(len >> 16);
    p[2] = char(len >> 8);
    p[3] = char(len);
    p[4] = char(t);
    // Hands over the built frame and leaves the writer empty for the next one.
    return std::exchange(buf_, QByteArray());
}

// ---- Reader ----------------------------------------------------------------

void Reader::tooShort() { throw ProtocolError(QStringLiteral("insufficient data left in message")); }

std::uint64_t Reader::bigEndian(int n)
{
    // Reads unchecked; u16(), u32() and u64() call need() first.
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | static_cast<unsigned char>(p_[i]);
    p_ += n;
    left_ -= n;
    return v;
}

std::uint16_t Reader::u16()
{
    need(2);
    return std::uint16_t(bigEndian(2));
}
std::uint32_t Reader::u32()
{
    need(4);
    return std::uint32_t(bigEndian(4));
}
std::uint64_t Reader::u64()
{
    need(8);
    return bigEndian(8);
}

std::uint64_t Reader::varint()
{
    std::uint64_t v = 0;
    // At most 10 bytes: shifts 0, 7, …, 63.
    for (int shift = 0; shift < 70; shift += 7) {
        const std::uint8_t b = u8();
        // At shift 63 only the lowest bit still fits in 64 bits. Any of the bits 0x7e would be
        // lost, so they are refused. A continuation bit there ends the loop and is refused below.
        if (shift == 63 && (b & 0x7e))
            throw ProtocolError(QStringLiteral("varint overflows 64 bits"));
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
    }
    throw ProtocolError(QStringLiteral("varint longer than 10 bytes"));
}

std::int64_t Reader::zvarint()
{
    const std::uint64_t u = varint();
    // Undoes zigzag: u = 3 gives (3 >> 1) ^ -1 = -2.
    return std::int64_t(u >> 1) ^ -std::int64_t(u & 1);
}

void Reader::charge(qsizetype bytes)
{
    // Each message may decode to at most budget_ bytes. Every charge takes from what is left, so
    // the total across all its fields is bounded.
    if (bytes < 0 || bytes > budget_)
        throw ProtocolError(QStringLiteral("message decodes to more memory than its size allows"));
    budget_ -= bytes;
}

void Reader::charge(std::uint64_t count, std::size_t size)
{
    // Compares by division so that count * size cannot overflow. With a budget of 1000, 300 items
    // of 4 bytes fail because 300 > 250.
    if (size != 0 && count > std::uint64_t(budget_) / size)
        throw ProtocolError(QStringLiteral("message decodes to more memory than its size allows"));
    charge(qsizetype(count * size));
}

QByteArray Reader::bytes()
{
    const std::uint64_t n = varint();
    // The length is checked against the remaining body before anything is allocated or copied.
    if (n > std::uint64_t(left_))
        throw ProtocolError(QStringLiteral("insufficient data left in message"));
    charge(qsizetype(n));
    QByteArray b(p_, qsizetype(n));
    p_ += n;
    left_ -= qsizetype(n);
    return b;
}

QString Reader::str()
{
    const std::uint64_t n = varint();
    if (n > std::uint64_t(left_))
        throw ProtocolError(QStringLiteral("insufficient data left in message"));
    // Charged before fromUtf8 allocates; QString stores two bytes per unit.
    charge(2 * qsizetype(n));  // UTF-16: at most one unit per byte
    QString s = QString::fromUtf8(p_, qsizetype(n));
    p_ += n;
    left_ -= qsizetype(n);
    return s;
}

RawValue Reader::rawValue()
{
    RawValue v;
    const std::uint8_t tag = u8();
    // Any byte is cast here; tags that match no case fall out of the switch to the throw at the
    // end.
    v.type = ValueType(tag);
    switch (v.type) {
    case ValueType::Null: return v;
    case ValueType::Int:
    case ValueType::Currency:
    case ValueType::DateTime: v.num = zvarint(); return v;
    case ValueType::Double: {
        const std::uint64_t bits = u64();
        std::memcpy(&v.real, &bits, 8);
        return v;
    }
    case ValueType::Date:
        v.num = zvarint();
        // Dates are checked when read, so that toValue() never builds an invalid QDate.
        if (!QDate::fromJulianDay(v.num).isValid())
            throw ProtocolError(QStringLiteral("invalid date value"));
        return v;
    case ValueType::Text:
    case ValueType::Bytes: {
        const std::uint64_t n = varint();
        if (n > std::uint64_t(left_))
            throw ProtocolError(QStringLiteral("insufficient data left in message"));
        // Text is charged as UTF-16: at most one unit per byte.
        charge(qsizetype(n) * (v.type == ValueType::Text ? 2 : 1));
        // The view points into the message body and is valid only while that QByteArray lives.
        v.bytes = std::string_view(p_, std::size_t(n));
        p_ += n;
        left_ -= qsizetype(n);
        return v;
    }
    case ValueType::Bool:
        // Anything but 0 or 1 is refused, so toValue() can test num == 1.
        v.num = u8();
        if (v.num > 1)
            throw ProtocolError(QStringLiteral("invalid bool value"));
        return v;
    }
    throw ProtocolError(QStringLiteral("unknown value tag %1").arg(tag));
}

Value Reader::value() { return rawValue().toValue(); }

bool RawValue::isAsciiText() const
{
    // An empty Text value counts as ASCII.
    return type == ValueType::Text
           && std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Value RawValue::toValue() const
{
    switch (type) {
    case ValueType::Null: break;
    case ValueType::Int: return Value(num);
    case ValueType::Double: return Value(real);
    case ValueType::Currency: return Value(Currency::fromUnits(num));
    case ValueType::Date: return Value(QDate::fromJulianDay(num));
    // DateTime values are rebuilt in UTC from their milliseconds.
    case ValueType::DateTime: return Value(QDateTime::fromMSecsSinceEpoch(num, Qt::UTC));
    case ValueType::Text: return Value(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    case ValueType::Bytes: return Value(QByteArray(bytes.data(), qsizetype(bytes.size())));
    case ValueType::Bool: return Value(num == 1);
    }
    // Null ends up here as a default Value.
    return Value();
}

void Reader::end() const
{
    // A body must be read exactly to its end; trailing bytes mean the two sides disagree on the
    // layout.
    if (left_ != 0)
        throw ProtocolError(QStringLiteral("message has %1 unread bytes").arg(left_));
}

// ---- messages --------------------------------------------------------------

namespace {
// A count of items that each take at least one byte: more items than bytes left
// is a broken message, refused before anything is reserved for them. The items'
// own memory (`itemSize` each) is charged against the message's budget here,
// before anything is reserved; what they hold is charged as it is read.
std::uint64_t readCount(Reader& r, std::size_t itemSize)
{
    // Example: a count of 50 with 20 bytes left is refused at once, since 50 items of at least one
    // byte each cannot fit.
    const std::uint64_t n = r.varint();
    if (n > std::uint64_t(r.left()))
        throw ProtocolError(QStringLiteral("insufficient data left in message"));
    r.charge(n, itemSize);
    return n;
}

void writeParams(Writer& w, const Params& ps)
{
    w.varint(ps.size());
    for (const auto& p : ps) {
        w.str(p.name);
        w.value(p.value);
    }
}

Params readParams(Reader& r)
{
    const std::uint64_t n = readCount(r, sizeof(Param));
    Params ps;
    // Safe to reserve, because readCount has already bounded and charged n.
    ps.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        Param p;
        p.name = r.str();
        p.value = r.value();
        ps.push_back(std::move(p));
    }
    return ps;
}

void writeValues(Writer& w, const std::vector<Value>& vs)
{
    w.varint(vs.size());
    for (const auto& v : vs)
        w.value(v);
}

std::vector<Value> readValues(Reader& r)
{
    const std::uint64_t n = readCount(r, sizeof(Value));
    std::vector<Value> vs;
    vs.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i)
        vs.push_back(r.value());
    return vs;
}
}  // namespace

QByteArray encode(const Hello& m)
{
    Writer w;
    w.u16(m.version);
    w.str(m.appName);
    w.str(m.appVersion);
    return w.frame(MsgType::Hello);
}
Hello decodeHello(const QByteArray& body)
{
    Reader r(body);
    Hello m;
    m.version = r.u16();
    m.appName = r.str();
    m.appVersion = r.str();
    r.end();
    return m;
}

QByteArray encode(const SignOn& m)
{
    Writer w;
    w.str(m.user);
    w.str(m.password);
    return w.frame(MsgType::SignOn);
}
SignOn decodeSignOn(const QByteArray& body)
{
    Reader r(body);
    SignOn m;
    m.user = r.str();
    m.password = r.str();
    r.end();
    return m;
}

QByteArray encode(const Query& m)
{
    Writer w;
    w.u32(m.id);
    w.str(m.sql);
    writeParams(w, m.params);
    return w.frame(MsgType::Query);
}
Query decodeQuery(const QByteArray& body)
{
    Reader r(body);
    Query m;
    m.id = r.u32();
    m.sql = r.str();
    m.params = readParams(r);
    r.end();
    return m;
}

// The flag byte precedes the statements, so decodeExecute reads it before the count.
QByteArray encode(const Execute& m)
{
    Writer w;
    w.u32(m.id);
    w.u8(m.requireRows ? 1 : 0);
    w.varint(m.statements.size());
    for (const auto& s : m.statements) {
        w.str(s.sql);
        writeParams(w, s.params);
    }
    return w.frame(MsgType::Execute);
}
Execute decodeExecute(const QByteArray& body)
{
    Reader r(body);
    Execute m;
    m.id = r.u32();
    m.requireRows = r.u8() != 0;
    const std::uint64_t n = readCount(r, sizeof(Statement));
    for (std::uint64_t i = 0; i < n; ++i) {
        Statement s;
        s.sql = r.str();
        s.params = readParams(r);
        m.statements.push_back(std::move(s));
    }
    r.end();
    return m;
}

QByteArray encode(const Coded& m)
{
    Writer w;
    w.u32(m.id);
    w.u8(m.flags);
    // The signed code travels as its 32-bit pattern and is cast back on decoding, so negative
    // codes survive the round trip.
    w.u32(std::uint32_t(m.code));
    writeValues(w, m.params);
    return w.frame(MsgType::Coded);
}
Coded decodeCoded(const QByteArray& body)
{
    Reader r(body);
    Coded m;
    m.id = r.u32();
    m.flags = r.u8();
    m.code = std::int32_t(r.u32());
    m.params = readValues(r);
    r.end();
    return m;
}

QByteArray encode(const HelloReply& m)
{
    Writer w;
    w.u16(m.version);
    w.str(m.serverName);
    w.u8(m.signOnRequired ? 1 : 0);
    return w.frame(MsgType::HelloReply);
}
HelloReply decodeHelloReply(const QByteArray& body)
{
    Reader r(body);
    HelloReply m;
    m.version = r.u16();
    m.serverName = r.str();
    m.signOnRequired = r.u8() != 0;
    r.end();
    return m;
}

QByteArray encode(const Verdict& m)
{
    Writer w;
    w.u8(m.ok ? 1 : 0);
    w.str(m.message);
    w.str(m.user);
    return w.frame(MsgType::Verdict);
}
Verdict decodeVerdict(const QByteArray& body)
{
    Reader r(body);
    Verdict m;
    m.ok = r.u8() != 0;
    m.message = r.str();
    m.user = r.str();
    r.end();
    return m;
}

QByteArray encode(const RowsBegin& m)
{
    Writer w;
    w.u32(m.id);
    w.varint(m.columns.size());
    for (const auto& c : m.columns) {
        w.str(c.name);
        w.u8(std::uint8_t(c.type));
        w.u32(std::uint32_t(c.size));
    }
    return w.frame(MsgType::RowsBegin);
}
RowsBegin decodeRowsBegin(const QByteArray& body)
{
    Reader r(body);
    RowsBegin m;
    m.id = r.u32();
    const std::uint64_t n = readCount(r, sizeof(Column));
    for (std::uint64_t i = 0; i < n; ++i) {
        Column c;
        c.name = r.str();
        const std::uint8_t t = r.u8();
        // Column type bytes above FieldType::Boolean are refused before the cast.
        if (t > std::uint8_t(FieldType::Boolean))
            throw ProtocolError(QStringLiteral("unknown field type %1").arg(t));
        c.type = FieldType(t);
        c.size = std::int32_t(r.u32());
        m.columns.push_back(std::move(c));
    }
    r.end();
    return m;
}

QByteArray encode(const RowsChunk& m)
{
    Writer w;
    w.u32(m.id);
    w.u32(m.rows);
    for (const auto& v : m.values)
        w.value(v);
    return w.frame(MsgType::RowsChunk);
}
namespace {
// A chunk's header and its rows × columns values, each read by `read`.
template <class Read>
std::uint32_t readChunk(Reader& r, std::uint32_t& id, std::size_t columns, std::size_t decodedSize, Read read)
{
    id = r.u32();
    // The chunk carries no column count: the caller passes the one from the query's RowsBegin, and
    // every row has that many values.
    const std::uint32_t rows = r.u32();
    // Example: 100 rows of 5 columns is 500 values, so at least 500 bytes must remain, one tag
    // byte per value.
    const std::uint64_t n = std::uint64_t(rows) * columns;
    if (n > std::uint64_t(r.left()))
        throw ProtocolError(QStringLiteral("insufficient data left in message"));
    // Charged for all values up front, at decodedSize each, before the first one is read.
    r.charge(n, decodedSize);
    for (std::uint64_t i = 0; i < n; ++i)
        read(n);
    r.end();
    return rows;
}
}  // namespace

RowsChunk decodeRowsChunk(const QByteArray& body, std::size_t columns)
{
    Reader r(body);
    RowsChunk m;
    m.rows = readChunk(r, m.id, columns, sizeof(Value), [&](std::uint64_t n) {
        if (m.values.empty())
            m.values.reserve(n);
        m.values.push_back(r.value());
    });
    return m;
}

RawRowsChunk decodeRawRowsChunk(const QByteArray& body, std::size_t columns, std::vector<RawValue>& values)
{
    // Charged as decodeRowsChunk charges, so that both refuse the same bodies.
    Reader r(body);
    RawRowsChunk m;
    // The caller's vector is reused across chunks and keeps its capacity. Its RawValues point into
    // `body`, which must outlive them.
    values.clear();
    m.rows = readChunk(r, m.id, columns, sizeof(Value), [&](std::uint64_t n) {
        if (values.empty())
            values.reserve(n);
        values.push_back(r.rawValue());
    });
    return m;
}

QByteArray encode(const RowsEnd& m)
{
    Writer w;
    w.u32(m.id);
    w.u64(m.total);
    return w.frame(MsgType::RowsEnd);
}
RowsEnd decodeRowsEnd(const QByteArray& body)
{
    Reader r(body);
    RowsEnd m;
    m.id = r.u32();
    m.total = r.u64();
    r.end();
    return m;
}

QByteArray encode(const ExecResult& m)
{
    Writer w;
    w.u32(m.id);
    w.varint(m.changed.size());
    for (auto c : m.changed)
        w.zvarint(c);
    return w.frame(MsgType::ExecResult);
}
ExecResult decodeExecResult(const QByteArray& body)
{
    Reader r(body);
    ExecResult m;
    m.id = r.u32();
    const std::uint64_t n = readCount(r, sizeof(std::int64_t));
    for (std::uint64_t i = 0; i < n; ++i)
        m.changed.push_back(r.zvarint());
    r.end();
    return m;
}

QByteArray encode(const CodedReply& m)
{
    Writer w;
    w.u32(m.id);
    writeValues(w, m.params);
    return w.frame(MsgType::CodedReply);
}
CodedReply decodeCodedReply(const QByteArray& body)
{
    Reader r(body);
    CodedReply m;
    m.id = r.u32();
    m.params = readValues(r);
    r.end();
    return m;
}

QByteArray encode(const ErrorMsg& m)
{
    Writer w;
    w.u32(m.id);
    w.str(m.text);
    return w.frame(MsgType::Error);
}
ErrorMsg decodeError(const QByteArray& body)
{
    Reader r(body);
    ErrorMsg m;
    m.id = r.u32();
    m.text = r.str();
    r.end();
    return m;
}

QByteArray encode(const ProtocolErrorMsg& m)
{
    Writer w;
    w.str(m.text);
    return w.frame(MsgType::ProtocolError);
}
ProtocolErrorMsg decodeProtocolError(const QByteArray& body)
{
    Reader r(body);
    ProtocolErrorMsg m;
    m.text = r.str();
    r.end();
    return m;
}

std::uint32_t peekRequestId(const QByteArray& body)
{
    // Reads only the leading id and skips end(). A body whose rest is broken still yields its id,
    // and one shorter than 4 bytes throws.
    Reader r(body);
    return r.u32();
}

// ---- FrameReader -----------------------------------------------------------

qint64 FrameReader::readFrom(QIODevice& device, qsizetype max)
{
    // Grows the buffer by `max`, reads into the tail, and trims back to what arrived. On a read
    // error (negative n) nothing is added and n is returned as is.
    const qsizetype at = buf_.size();
    buf_.resize(at + max);
    const qint64 n = device.read(buf_.data() + at, max);
    buf_.resize(at + qsizetype(std::max<qint64>(n, 0)));
    return n;
}

std::optional<FrameReader::Frame> FrameReader::next()
{
    const qsizetype avail = buf_.size() - pos_;
    // Not even a full length prefix has arrived yet. When everything has been consumed, the buffer
    // is reset so it does not grow without limit.
    if (avail < 4) {
        if (pos_ > 0 && avail == 0) {
            buf_.clear();
            pos_ = 0;
        }
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(buf_.constData() + pos_);
    const std::uint32_t len = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    // A length of zero cannot even hold the type byte.
    if (len == 0)
        throw ProtocolError(QStringLiteral("empty frame"));
    // The length is checked before waiting for the body, so an oversized length fails at once
    // instead of being buffered.
    if (len > max_)
        throw ProtocolError(QStringLiteral("frame of %1 bytes exceeds the maximum of %2").arg(len).arg(max_));
    // The frame is incomplete. With len 11, 15 bytes must be available.
    if (std::uint64_t(avail) < 4ull + len)
        return std::nullopt;
    Frame f;
    f.type = MsgType(p[4]);
    // Skips the 4 length bytes and the type byte; the body is the len - 1 bytes after them.
    f.body = buf_.mid(pos_ + 5, qsizetype(len) - 1);
    pos_ += 4 + qsizetype(len);
    // The consumed prefix is removed only when it exceeds 1 MiB and is over half the buffer, which
    // keeps the copying rare.
    if (pos_ > (1 << 20) && pos_ * 2 > buf_.size()) {  // compact now and then
        buf_.remove(0, pos_);
        pos_ = 0;
    }
    return f;
}

}  // namespace davu::proto
