// Encoding and decoding of Davu wire messages. No sockets here: a message becomes
// a frame (4-byte big-endian length of what follows, 1-byte type, body) and a
// frame becomes a message again. Every decoder checks the bytes left before each
// read and rejects a body that is not consumed whole (ProtocolError).
//
// Byte rules: u8/u16/u32/u64 are big-endian; "varint" is unsigned LEB128, at most
// 10 bytes; "zvarint" is a zigzag-coded signed varint; "str" is varint length +
// UTF-8 bytes. A Value is a u8 tag (davu::ValueType) followed by:
//   Int, Currency (units of 1/10000), Date (Julian day), DateTime (ms since the
//   epoch, UTC): zvarint; Double: 8 bytes IEEE big-endian; Text, Bytes: varint
//   length + bytes; Bool: u8; Null: nothing.
#pragma once

#include "core/value.h"
#include "protocol/codes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace davu::proto {

// A value as it lies in a received body, for readers of many rows: nothing is
// allocated and text stays UTF-8 as sent (not checked: QString::fromUtf8 would
// replace what is not UTF-8). `num` holds Int, Currency units, the Julian day of
// a Date, a DateTime's milliseconds and a Bool's 0/1; `real` a Double; `bytes`
// Text and Bytes, pointing into the body it was read from.
struct RawValue {
    ValueType type = ValueType::Null;
    std::int64_t num = 0;
    double real = 0;
    std::string_view bytes;
    Value toValue() const;
    // Text of ASCII characters only: valid UTF-8 as sent, one character a byte.
    bool isAsciiText() const;
};

// Builds a message body. Bytes go through a raw cursor into room reserved
// ahead in the buffer, which grows by half its size when full: a cell costs a
// few stores, not a call into QByteArray's resize per field. buffer() hands
// out the bytes written so far, trimmed to them; the writer goes on after it.
class Writer {
public:
    Writer() = default;
    Writer(const Writer& other) : buf_(other.bytesWritten()) {}
    Writer& operator=(const Writer& other);
    Writer(Writer&& other) noexcept;
    Writer& operator=(Writer&& other) noexcept;
    ~Writer() = default;

    void u8(std::uint8_t v)
    {
        if (cur_ == end_) [[unlikely]]
            makeRoom(1);
        *cur_++ = char(v);
    }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void varint(std::uint64_t v);
    void zvarint(std::int64_t v);
    void str(const QString& s);
    void bytes(const QByteArray& b);
    void value(const Value& v);
    // The same bytes as value() of a Text, Int, Currency, Date, DateTime or
    // Double value, for encoders of many cells that hold no Value.
    void textValue(const char* utf8, std::size_t size);
    void numberValue(ValueType type, std::int64_t v);
    void doubleValue(double v);
    // Bytes written so far; cheaper than buffer().size() while writing.
    qsizetype size() const { return cur_ ? qsizetype(cur_ - buf_.constData()) : buf_.size(); }
    // The bytes written so far, the room ahead given back: the caller may read
    // or change them, and later writes go after whatever it leaves.
    QByteArray& buffer();
    // Prefixes the body with its length and type.
    QByteArray frame(MsgType t) const;
    // For large bodies, framed where they were written instead of copied by
    // frame(): begin on an empty writer with beginFrame(), which leaves room for
    // the header (buffer() then holds it ahead of the body), and end with
    // takeFrame(), which fills it in and hands over the whole frame.
    static constexpr qsizetype kFrameHeader = 5;
    void beginFrame(qsizetype expectedBody);
    QByteArray takeFrame(MsgType t);
private:
    // At least `n` bytes of room at the cursor.
    char* reserve(std::size_t n)
    {
        if (std::size_t(end_ - cur_) < n) [[unlikely]]
            makeRoom(n);
        return cur_;
    }
    void makeRoom(std::size_t n);
    void put(const char* p, std::size_t n);
    // Trims the buffer to the bytes written and leaves no room: buf_.size() is
    // then the length, as it is whenever cur_ is null.
    void settle();
    QByteArray bytesWritten() const { return QByteArray(buf_.constData(), size()); }
    // Invariant: either cur_ and end_ are null and buf_ holds just the bytes
    // written, or buf_ is unshared, cur_ points just past the bytes written in
    // it and end_ at its end (the room).
    QByteArray buf_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
};

constexpr qsizetype kDecodeFloor = 16 * 1024 * 1024;
constexpr qsizetype kDecodeRatio = 4;

class Reader {
public:
    Reader(const char* data, qsizetype size) : p_(data), left_(size), budget_(kDecodeFloor + kDecodeRatio * size) {}
    explicit Reader(const QByteArray& b) : Reader(b.constData(), b.size()) {}
    // Inline: a rows chunk reads a tag byte for every cell.
    std::uint8_t u8()
    {
        need(1);
        --left_;
        return std::uint8_t(*p_++);
    }
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::uint64_t varint();
    std::int64_t zvarint();
    QString str();
    QByteArray bytes();
    Value value();
    // The same checks and charges as value(), without building a Value.
    RawValue rawValue();
    qsizetype left() const { return left_; }
    // Counts `bytes` of decoded memory against the budget; throws ProtocolError
    // when the message would decode to more than it allows. `count` items of
    // `size` bytes each are charged without overflow.
    void charge(qsizetype bytes);
    void charge(std::uint64_t count, std::size_t size);
    // REQUIRES the whole body to have been consumed; throws ProtocolError otherwise.
    void end() const;
private:
    void need(qsizetype n) const
    {
        if (n < 0 || left_ < n) [[unlikely]]
            tooShort();
    }
    [[noreturn]] static void tooShort();
    // The next `n` bytes as a big-endian number; REQUIRES need(n).
    std::uint64_t bigEndian(int n);
    const char* p_;
    qsizetype left_;
    qsizetype budget_;
};

struct Param {
    QString name;  // without the leading ':'
    Value value;
};
using Params = std::vector<Param>;

struct Column {
    QString name;
    FieldType type = FieldType::String;
    std::int32_t size = 0;
};

struct Hello {
    std::uint16_t version = kProtocolVersion;
    QString appName;
    QString appVersion;
};
struct SignOn {
    QString user;
    QString password;
};
struct Query {
    std::uint32_t id = 0;
    QString sql;
    Params params;
};
struct Statement {
    QString sql;
    Params params;
};
// With requireRows, a statement that changes no row makes the server roll the
// whole batch back and answer with an Error whose text begins "no row changed".
struct Execute {
    std::uint32_t id = 0;
    bool requireRows = false;
    std::vector<Statement> statements;
};
struct Coded {
    std::uint32_t id = 0;
    std::uint8_t flags = 0;
    std::int32_t code = 0;
    std::vector<Value> params;
};

struct HelloReply {
    std::uint16_t version = kProtocolVersion;
    QString serverName;
    bool signOnRequired = true;
};
struct Verdict {
    bool ok = false;
    QString message;
    QString user;
};
struct RowsBegin {
    std::uint32_t id = 0;
    std::vector<Column> columns;
};
// Rows of a chunk are flattened row-major: values.size() == rows * columns.
struct RowsChunk {
    std::uint32_t id = 0;
    std::uint32_t rows = 0;
    std::vector<Value> values;
};
struct RowsEnd {
    std::uint32_t id = 0;
    std::uint64_t total = 0;
};
struct ExecResult {
    std::uint32_t id = 0;
    std::vector<std::int64_t> changed;
};
struct CodedReply {
    std::uint32_t id = 0;
    std::vector<Value> params;
};
struct ErrorMsg {
    std::uint32_t id = 0;
    QString text;
};
struct ProtocolErrorMsg {
    QString text;
};

// Each encode returns a whole frame; each decode takes the body of a frame of the
// matching type and throws ProtocolError on malformed input.
QByteArray encode(const Hello&);
Hello decodeHello(const QByteArray& body);
QByteArray encode(const SignOn&);
SignOn decodeSignOn(const QByteArray& body);
QByteArray encode(const Query&);
Query decodeQuery(const QByteArray& body);
QByteArray encode(const Execute&);
Execute decodeExecute(const QByteArray& body);
QByteArray encode(const Coded&);
Coded decodeCoded(const QByteArray& body);
QByteArray encode(const HelloReply&);
HelloReply decodeHelloReply(const QByteArray& body);
QByteArray encode(const Verdict&);
Verdict decodeVerdict(const QByteArray& body);
QByteArray encode(const RowsBegin&);
RowsBegin decodeRowsBegin(const QByteArray& body);
QByteArray encode(const RowsChunk&);
RowsChunk decodeRowsChunk(const QByteArray& body, std::size_t columns);
QByteArray encode(const RowsEnd&);
RowsEnd decodeRowsEnd(const QByteArray& body);
QByteArray encode(const ExecResult&);
ExecResult decodeExecResult(const QByteArray& body);
QByteArray encode(const CodedReply&);
CodedReply decodeCodedReply(const QByteArray& body);
QByteArray encode(const ErrorMsg&);
ErrorMsg decodeError(const QByteArray& body);
QByteArray encode(const ProtocolErrorMsg&);
ProtocolErrorMsg decodeProtocolError(const QByteArray& body);

// decodeRowsChunk for readers that take cells as they lie in the body: fills
// `values` (rows × columns, row-major, pointing into `body`) and returns the
// request id and row count. Accepts and refuses exactly the bodies that
// decodeRowsChunk does.
struct RawRowsChunk {
    std::uint32_t id = 0;
    std::uint32_t rows = 0;
};
RawRowsChunk decodeRawRowsChunk(const QByteArray& body, std::size_t columns, std::vector<RawValue>& values);

// Request id of a server->client frame body (the leading u32 of RowsBegin..Error).
std::uint32_t peekRequestId(const QByteArray& body);

// Splits an incoming byte stream into frames. Feed it whatever arrived; take
// frames while next() yields them. A declared length of 0 or above the maximum is
// a protocol error (next() throws ProtocolError and the stream is unusable after).
class FrameReader {
public:
    explicit FrameReader(std::uint32_t maxFrame = kDefaultMaxFrame) : max_(maxFrame) {}
    void feed(const char* data, qsizetype size) { buf_.append(data, size); }
    void feed(const QByteArray& b) { buf_.append(b); }
    // Reads at most `max` bytes of what `device` holds straight into the
    // buffer: one copy fewer than feed(device.readAll()), and no block of
    // whatever size has piled up. Returns what QIODevice::read returns.
    qint64 readFrom(QIODevice& device, qsizetype max);
    struct Frame {
        MsgType type;
        QByteArray body;
    };
    std::optional<Frame> next();
    qsizetype buffered() const { return buf_.size() - pos_; }
    // The maximum applies to frames not yet taken.
    void setMaxFrame(std::uint32_t maxFrame) { max_ = maxFrame; }
    std::uint32_t maxFrame() const { return max_; }
private:
    QByteArray buf_;
    qsizetype pos_ = 0;
    std::uint32_t max_;
};

}  // namespace davu::proto
