// Encode/decode pairs of every wire message, and one broken byte for each way a
// decoder can refuse its input.
#include "core/errors.h"
#include "protocol/messages.h"

#include <gtest/gtest.h>
#include <QTimeZone>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

using namespace davu;
using namespace davu::proto;

namespace {

// The body of a whole frame (length and type stripped), after checking both.
QByteArray bodyOf(const QByteArray& frame, MsgType expected)
{
    EXPECT_GE(frame.size(), 5);
    const auto* p = reinterpret_cast<const unsigned char*>(frame.constData());
    // The length is big-endian over bytes 0 to 3 and counts every byte after itself, type
    // included: a 17-byte frame carries 13. The checks are EXPECTs, so a bad header is reported
    // and the body is still returned.
    const std::uint32_t len = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    EXPECT_EQ(qsizetype(len) + 4, frame.size());
    EXPECT_EQ(MsgType(p[4]), expected);
    // The body starts after the 4 length bytes and the 1 type byte.
    return frame.mid(5);
}

// Writes one value with a bare Writer, no frame, and reads it back with a Reader over the same
// buffer. end() is then called on the reader, so the value alone must account for the bytes
// written.
Value roundTrip(const Value& v)
{
    Writer w;
    w.value(v);
    Reader r(w.buffer());
    Value out = r.value();
    r.end();
    return out;
}

struct ValueCase {
    const char* name;
    Value value;
};

class ValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

// Values compare with Value's own ==, so the type and the payload must both come back.
TEST_P(ValueRoundTrip, DecodesToTheSameValue) { EXPECT_EQ(roundTrip(GetParam().value), GetParam().value); }

// Readers of many rows take the cells without a Value; made into one, a cell is
// the value that was sent.
TEST_P(ValueRoundTrip, DecodesToTheSameCellInARowsChunk)
{
    // One row of two cells: the value under test, then the int 1. The first cell's length on the
    // wire must end exactly where the second begins. The id 7 and the row count 1 are checked too.
    const RowsChunk m{7, 1, {GetParam().value, Value(std::int64_t(1))}};
    const QByteArray body = bodyOf(encode(m), MsgType::RowsChunk);  // the cells point into it
    std::vector<RawValue> cells;
    // The decoder is told 2 columns per row and appends the cells to the vector passed in. The
    // returned header carries id and rows.
    const RawRowsChunk d = decodeRawRowsChunk(body, 2, cells);
    EXPECT_EQ(d.id, 7u);
    EXPECT_EQ(d.rows, 1u);
    ASSERT_EQ(cells.size(), 2u);
    // The raw cell's type tag must match before toValue rebuilds it.
    EXPECT_EQ(cells[0].type, GetParam().value.type());
    EXPECT_EQ(cells[0].toValue(), GetParam().value);
}

// The int cases straddle the one-byte zigzag varint: 63 zigzags to 126 and fits in 7 bits, 64
// zigzags to 128 and needs a second byte. The int64 extremes take the longest varints.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRoundTrip,
    ::testing::Values(ValueCase{"Null", Value()}, ValueCase{"IntZero", Value(std::int64_t(0))},
                      ValueCase{"IntMinusOne", Value(std::int64_t(-1))},
                      ValueCase{"IntSevenBitEdge", Value(std::int64_t(63))},
                      ValueCase{"IntPastSevenBitEdge", Value(std::int64_t(64))},
                      ValueCase{"IntMax", Value(std::numeric_limits<std::int64_t>::max())},
                      ValueCase{"IntMin", Value(std::numeric_limits<std::int64_t>::min())},
                      ValueCase{"DoubleFraction", Value(-1234.5678)},
                      ValueCase{"DoubleInfinity", Value(std::numeric_limits<double>::infinity())},
                      ValueCase{"CurrencyCents", Value(Currency::fromUnits(123450))},
                      ValueCase{"CurrencyNegative", Value(Currency::fromUnits(-1))},
                      ValueCase{"DateOrdinary", Value(QDate(2026, 2, 28))},
                      ValueCase{"DateBeforeEpoch", Value(QDate(1899, 12, 30))},
                      ValueCase{"DateTimeWithMilliseconds",
                                Value(QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3, 456), QTimeZone::utc()))},
                      ValueCase{"TextEmpty", Value(QString())},
                      ValueCase{"TextUnicode", Value(QStringLiteral("Gr\u00fc\u00dfe \u2014 \U0001F600"))},
                      ValueCase{"BytesWithZeros", Value(QByteArray("\0\1\2\0", 4))}, ValueCase{"BoolTrue", Value(true)},
                      ValueCase{"BoolFalse", Value(false)}),
    [](const auto& info) { return std::string(info.param.name); });

// One unsigned varint: value and the number of bytes it must take on the wire.
struct VarintCase {
    const char* name;
    std::uint64_t value;
    int bytes;
};

class VarintBoundaries : public ::testing::TestWithParam<VarintCase> {};

TEST_P(VarintBoundaries, TakesTheExpectedBytesAndComesBack)
{
    Writer w;
    w.varint(GetParam().value);
    // Each varint byte carries 7 bits, so n bytes hold values below 2^(7n). 16383 is 2^14-1 in two
    // bytes, 16384 needs three, 2^63-1 needs 63 bits in nine bytes, and all 64 bits take ten.
    EXPECT_EQ(w.buffer().size(), GetParam().bytes);
    Reader r(w.buffer());
    EXPECT_EQ(r.varint(), GetParam().value);
    r.end();
}

INSTANTIATE_TEST_SUITE_P(Varints, VarintBoundaries,
                         ::testing::Values(VarintCase{"Zero", 0, 1}, VarintCase{"OneByteMax", 127, 1},
                                           VarintCase{"TwoByteMin", 128, 2}, VarintCase{"TwoByteMax", 16383, 2},
                                           VarintCase{"ThreeByteMin", 16384, 3},
                                           VarintCase{"Int63Max", 0x7fffffffffffffffull, 9},
                                           VarintCase{"Uint64Max", 0xffffffffffffffffull, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writer writes into room reserved ahead of its cursor: whatever the room
// it starts with, and whatever is done to it halfway (its bytes looked at, the
// writer copied or moved), each writer holds exactly the cells written to it.
enum class Halfway { Nothing, Look, Copy, Move };
struct WriterGrowthCase {
    const char* name;
    qsizetype reservedBody;  // for beginFrame; negative: a plain writer
    // What happens to the writer just after cell 30 of 60 is written.
    Halfway halfway;
};

class WriterGrowth : public ::testing::TestWithParam<WriterGrowthCase> {};

TEST_P(WriterGrowth, HoldsTheCellsWrittenInOrder)
{
    const WriterGrowthCase& c = GetParam();
    // 60 cells of 102 bytes each: a type byte, a one-byte length of 100, and 100 letters. That is
    // 6,120 bytes, far past a 10-byte reservation.
    constexpr int kCells = 60;
    const auto cell = [](int i) { return QByteArray(100, char('a' + i % 26)); };
    Writer w;
    QByteArray expected;
    // A framed writer starts with kFrameHeader bytes of header room. The expected bytes hold them
    // as zeros, since no call here fills the header.
    if (c.reservedBody >= 0) {
        w.beginFrame(c.reservedBody);
        expected = QByteArray(Writer::kFrameHeader, '\0');
    }
    std::optional<Writer> other;
    QByteArray otherExpected;
    for (int i = 0; i < kCells; ++i) {
        const QByteArray text = cell(i);
        w.textValue(text.constData(), std::size_t(text.size()));
        expected += char(ValueType::Text) + QByteArray(1, char(text.size())) + text;
        // The halfway action runs once, at i == 30, after that cell is written.
        if (i != kCells / 2)
            continue;
        if (c.halfway == Halfway::Look) {
            // Reading buffer() in the middle must not disturb later writes, which still have to
            // land after it.
            EXPECT_EQ(w.buffer(), expected);
        } else if (c.halfway == Halfway::Copy) {
            // The copy holds the 31 cells written so far. Afterwards w goes on to 60 cells and the
            // copy gets one more word, so each must keep its own bytes.
            other.emplace(w);
            otherExpected = expected;
        } else if (c.halfway == Halfway::Move) {
            // After the move, w is reassigned a fresh plain writer and its expected bytes start
            // empty. The 29 remaining cells must land in it alone, and the moved-to writer keeps
            // the first 31.
            other.emplace(std::move(w));
            otherExpected = std::exchange(expected, QByteArray());
            w = Writer();
        }
    }
    if (other) {
        // Each goes on alone: a write to one is never seen in the other.
        other->u32(0x01020304);
        // u32 puts 0x01020304 on the wire as 01 02 03 04, most significant byte first.
        otherExpected += QByteArray("\x01\x02\x03\x04", 4);
        EXPECT_EQ(other->size(), otherExpected.size());
        EXPECT_EQ(other->buffer(), otherExpected);
    }
    // size() and buffer() are both checked, so the count of written bytes and the bytes themselves
    // must agree.
    EXPECT_EQ(w.size(), expected.size());
    EXPECT_EQ(w.buffer(), expected);
}

// FrameReservedTooSmall leaves 10 bytes of room for 6,120 bytes of cells, so the writer must grow.
// 1 << 16 is room enough for all of them.
INSTANTIATE_TEST_SUITE_P(Writers, WriterGrowth,
                         ::testing::Values(WriterGrowthCase{"FromNothing", -1, Halfway::Nothing},
                                           WriterGrowthCase{"FrameReservedTooSmall", 10, Halfway::Nothing},
                                           WriterGrowthCase{"FrameReservedAhead", 1 << 16, Halfway::Nothing},
                                           WriterGrowthCase{"LookedAtHalfway", 10, Halfway::Look},
                                           WriterGrowthCase{"CopiedHalfway", 10, Halfway::Copy},
                                           WriterGrowthCase{"MovedHalfway", 1 << 16, Halfway::Move}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each message: encode, check the frame, decode, compare field by field.
struct MessageCase {
    const char* name;
    // Encodes, decodes and runs its own EXPECTs. The test body only calls it.
    std::function<void()> check;
};

class MessageRoundTrip : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageRoundTrip, DecodesToTheSameMessage) { GetParam().check(); }

// A list compared index by index below, so decoded params must come back in the order they were
// sent, each with its type.
const Params kParams = {{QStringLiteral("CustAcct"), Value(QStringLiteral("C00012"))},
                        {QStringLiteral("Since"), Value(QDate(2026, 1, 1))},
                        {QStringLiteral("Limit"), Value(Currency::fromWhole(500))}};

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageRoundTrip,
    ::testing::Values(
        MessageCase{"Hello",
                    [] {
                        const Hello m{1, QStringLiteral("ZCorpAcct"), QStringLiteral("3.21")};
                        const Hello d = decodeHello(bodyOf(encode(m), MsgType::Hello));
                        EXPECT_EQ(d.version, 1);
                        EXPECT_EQ(d.appName, m.appName);
                        EXPECT_EQ(d.appVersion, m.appVersion);
                    }},
        MessageCase{"SignOn",
                    [] {
                        // A non-ASCII password with a blank in it must come back character for
                        // character.
                        const SignOn m{QStringLiteral("harborhq"), QStringLiteral("p\u00e4ss word")};
                        const SignOn d = decodeSignOn(bodyOf(encode(m), MsgType::SignOn));
                        EXPECT_EQ(d.user, m.user);
                        EXPECT_EQ(d.password, m.password);
                    }},
        MessageCase{
            "QueryWithParameters",
            [] {
                const Query m{7, QStringLiteral("SELECT * FROM AR_CUSTS WHERE \"Cust Acct\" = :CustAcct"), kParams};
                const Query d = decodeQuery(bodyOf(encode(m), MsgType::Query));
                EXPECT_EQ(d.id, 7u);
                EXPECT_EQ(d.sql, m.sql);
                ASSERT_EQ(d.params.size(), kParams.size());
                for (size_t i = 0; i < kParams.size(); ++i) {
                    EXPECT_EQ(d.params[i].name, kParams[i].name);
                    EXPECT_EQ(d.params[i].value, kParams[i].value);
                }
            }},
        MessageCase{"ExecuteTwoStatements",
                    [] {
                        Execute m;
                        // 0xfffffffe checks that the id keeps all 32 bits.
                        m.id = 0xfffffffe;
                        m.requireRows = true;
                        // One statement with three params and one with none. The decoder must read
                        // the first statement's params completely to find where the second begins,
                        // which the comparison of its sql checks.
                        m.statements = {{QStringLiteral("UPDATE a SET \"x\" = :p1"), kParams},
                                        {QStringLiteral("UPDATE b SET y = 1"), {}}};
                        const Execute d = decodeExecute(bodyOf(encode(m), MsgType::Execute));
                        EXPECT_EQ(d.id, m.id);
                        EXPECT_TRUE(d.requireRows);
                        ASSERT_EQ(d.statements.size(), 2u);
                        EXPECT_EQ(d.statements[0].params.size(), kParams.size());
                        EXPECT_EQ(d.statements[1].sql, m.statements[1].sql);
                    }},
        MessageCase{"CodedWithBinary",
                    [] {
                        const Coded m{
                            3,
                            kCodedExpectsReply,
                            kRelayMail,
                            {Value(QStringLiteral("Subject: x")), Value(std::int64_t(1)), Value(QByteArray(300, 'z'))}};
                        const Coded d = decodeCoded(bodyOf(encode(m), MsgType::Coded));
                        EXPECT_EQ(d.id, 3u);
                        EXPECT_EQ(d.flags, kCodedExpectsReply);
                        EXPECT_EQ(d.code, kRelayMail);
                        EXPECT_EQ(d.params, m.params);
                    }},
        MessageCase{"CodedNegativeCode",
                    [] {
                        // A negative code must come back negative.
                        const Coded m{0, 0, -5, {}};
                        EXPECT_EQ(decodeCoded(bodyOf(encode(m), MsgType::Coded)).code, -5);
                    }},
        MessageCase{"HelloReply",
                    [] {
                        const HelloReply m{1, QStringLiteral("zelmarcd directory"), false};
                        const HelloReply d = decodeHelloReply(bodyOf(encode(m), MsgType::HelloReply));
                        EXPECT_EQ(d.serverName, m.serverName);
                        EXPECT_FALSE(d.signOnRequired);
                    }},
        MessageCase{"VerdictRefused",
                    [] {
                        const Verdict m{false, QStringLiteral("Invalid user name or password."), QString()};
                        const Verdict d = decodeVerdict(bodyOf(encode(m), MsgType::Verdict));
                        EXPECT_FALSE(d.ok);
                        EXPECT_EQ(d.message, m.message);
                        EXPECT_TRUE(d.user.isEmpty());
                    }},
        MessageCase{"RowsBeginEveryFieldType",
                    [] {
                        RowsBegin m;
                        m.id = 9;
                        // One column per FieldType value from 0 to Boolean, named c0, c1 and so
                        // on. Only the first has size 30, so each column's size must decode
                        // separately from its neighbours'.
                        for (int t = 0; t <= int(FieldType::Boolean); ++t)
                            m.columns.push_back({QStringLiteral("c%1").arg(t), FieldType(t), t == 0 ? 30 : 0});
                        const RowsBegin d = decodeRowsBegin(bodyOf(encode(m), MsgType::RowsBegin));
                        ASSERT_EQ(d.columns.size(), m.columns.size());
                        for (size_t i = 0; i < m.columns.size(); ++i) {
                            EXPECT_EQ(d.columns[i].name, m.columns[i].name);
                            EXPECT_EQ(d.columns[i].type, m.columns[i].type);
                            EXPECT_EQ(d.columns[i].size, m.columns[i].size);
                        }
                    }},
        MessageCase{
            "RowsChunkTwoByTwo",
            [] {
                const RowsChunk m{
                    4, 2, {Value(QStringLiteral("a")), Value(), Value(std::int64_t(5)), Value(Currency::fromUnits(1))}};
                // The decoder is told 2 columns, so with rows 2 it reads 4 values in row order.
                const RowsChunk d = decodeRowsChunk(bodyOf(encode(m), MsgType::RowsChunk), 2);
                EXPECT_EQ(d.rows, 2u);
                EXPECT_EQ(d.values, m.values);
            }},
        MessageCase{"RowsEndLargeTotal",
                    [] {
                        // 0x1'0000'0001 needs 33 bits, so the total must survive beyond 32 bits.
                        const RowsEnd m{4, 0x1'0000'0001ull};
                        EXPECT_EQ(decodeRowsEnd(bodyOf(encode(m), MsgType::RowsEnd)).total, m.total);
                    }},
        MessageCase{"ExecResult",
                    [] {
                        // Counts of 1, 0 and 250000 mix one-byte and multi-byte varints in one
                        // list.
                        const ExecResult m{5, {1, 0, 250000}};
                        EXPECT_EQ(decodeExecResult(bodyOf(encode(m), MsgType::ExecResult)).changed, m.changed);
                    }},
        MessageCase{
            "CodedReplyLogo",
            [] {
                const CodedReply m{6, {Value(QStringLiteral("OK")), Value(), Value(QByteArray("\xff\xd8\xff", 3))}};
                EXPECT_EQ(decodeCodedReply(bodyOf(encode(m), MsgType::CodedReply)).params, m.params);
            }},
        MessageCase{"Error",
                    [] {
                        const ErrorMsg m{8, QStringLiteral("no such table: nosuch")};
                        const ErrorMsg d = decodeError(bodyOf(encode(m), MsgType::Error));
                        EXPECT_EQ(d.id, 8u);
                        EXPECT_EQ(d.text, m.text);
                        // peekRequestId must find the same id, 8, at the head of an Error body.
                        EXPECT_EQ(peekRequestId(bodyOf(encode(m), MsgType::Error)), 8u);
                    }},
        MessageCase{"ProtocolError",
                    [] {
                        const ProtocolErrorMsg m{QStringLiteral("frame too large")};
                        EXPECT_EQ(decodeProtocolError(bodyOf(encode(m), MsgType::ProtocolError)).text, m.text);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Bodies with one byte wrong or missing; every one must be refused with
// ProtocolError, never read past its end.
struct BadBodyCase {
    const char* name;
    QByteArray body;
    // Called with body. It must throw ProtocolError for the case to pass.
    std::function<void(const QByteArray&)> decode;
};

class BrokenBody : public ::testing::TestWithParam<BadBodyCase> {};

// Only ProtocolError counts: another exception type, or none, fails the case.
TEST_P(BrokenBody, IsRefused) { EXPECT_THROW(GetParam().decode(GetParam().body), ProtocolError); }

// Spells a body in hex digits. The compiler joins the split literals before fromHex sees them, so
// each piece can stand for one field.
QByteArray hexBytes(const char* hex) { return QByteArray::fromHex(hex); }
// Drops the 5-byte header and the last byte, giving a real body one byte short: a 20-byte frame
// yields bytes 5 to 18.
QByteArray dropLast(const QByteArray& frame) { return frame.mid(5, frame.size() - 6); }
// Gives decodeRawRowsChunk the one-argument shape of the other decoders. The cells vector is
// discarded with the call.
void rawChunk(const QByteArray& body, std::size_t columns)
{
    std::vector<RawValue> cells;
    decodeRawRowsChunk(body, columns, cells);
}
// A real body with one zero byte appended, so a decoder that stops before the body's end is
// caught.
QByteArray withExtra(const QByteArray& frame) { return frame.mid(5) + '\0'; }

// The hand-written bodies carry a fault named by their case. The rest are cut or padded from real
// encodes, so they are valid up to that one byte.
INSTANTIATE_TEST_SUITE_P(
    Decoders, BrokenBody,
    ::testing::Values(
        BadBodyCase{"HelloEmpty", QByteArray(), [](const QByteArray& b) { decodeHello(b); }},
        BadBodyCase{"HelloVersionHalf", hexBytes("00"), [](const QByteArray& b) { decodeHello(b); }},
        BadBodyCase{"HelloNameLongerThanBody",
                    hexBytes("0001"
                             "05"
                             "41"),
                    [](const QByteArray& b) { decodeHello(b); }},
        BadBodyCase{"HelloTrailingByte", withExtra(encode(Hello{1, "a", "b"})),
                    [](const QByteArray& b) { decodeHello(b); }},
        BadBodyCase{"SignOnPasswordCut", dropLast(encode(SignOn{"u", "pw"})),
                    [](const QByteArray& b) { decodeSignOn(b); }},
        BadBodyCase{"QueryIdCut", hexBytes("000000"), [](const QByteArray& b) { decodeQuery(b); }},
        BadBodyCase{"QueryParamCountBeyondBody",
                    hexBytes("00000001"
                             "00"
                             "7f"),
                    [](const QByteArray& b) { decodeQuery(b); }},
        BadBodyCase{"QueryUnknownValueTag",
                    hexBytes("00000001"
                             "00"
                             "01"
                             "01"
                             "70"
                             "09"),
                    [](const QByteArray& b) { decodeQuery(b); }},
        BadBodyCase{"ExecuteStatementCountBeyondBody",
                    hexBytes("00000001"
                             "01"
                             "05"),
                    [](const QByteArray& b) { decodeExecute(b); }},
        BadBodyCase{"ExecuteParamCut",
                    dropLast(encode(Execute{1, false, {{"UPDATE t SET a = :p", {{"p", Value(std::int64_t(300))}}}}})),
                    [](const QByteArray& b) { decodeExecute(b); }},
        BadBodyCase{"CodedBoolOutOfRange",
                    hexBytes("00000001"
                             "01"
                             "00001f40"
                             "01"
                             "08"
                             "02"),
                    [](const QByteArray& b) { decodeCoded(b); }},
        BadBodyCase{"CodedDoubleCut",
                    hexBytes("00000001"
                             "01"
                             "00001f40"
                             "01"
                             "02"
                             "00000000"),
                    [](const QByteArray& b) { decodeCoded(b); }},
        BadBodyCase{"CodedDateOutOfRange",
                    hexBytes("00000001"
                             "01"
                             "00001f40"
                             "01"
                             "04"
                             "feffffffffffffffff01"),
                    [](const QByteArray& b) { decodeCoded(b); }},
        BadBodyCase{"CodedVarintElevenBytes",
                    hexBytes("00000001"
                             "01"
                             "00001f40"
                             "01"
                             "01"
                             "8080808080808080808000"),
                    [](const QByteArray& b) { decodeCoded(b); }},
        BadBodyCase{"CodedVarintOverflows",
                    hexBytes("00000001"
                             "01"
                             "00001f40"
                             "01"
                             "01"
                             "ffffffffffffffffff7f"),
                    [](const QByteArray& b) { decodeCoded(b); }},
        BadBodyCase{"CodedBytesLongerThanBody",
                    hexBytes("00000001"
                             "01"
                             "00001f40"
                             "01"
                             "07"
                             "10"
                             "00"),
                    [](const QByteArray& b) { decodeCoded(b); }},
        BadBodyCase{"HelloReplyFlagMissing", dropLast(encode(HelloReply{1, "z", true})),
                    [](const QByteArray& b) { decodeHelloReply(b); }},
        BadBodyCase{"VerdictUserCut", dropLast(encode(Verdict{true, "ok", "HARBORHQ"})),
                    [](const QByteArray& b) { decodeVerdict(b); }},
        BadBodyCase{"RowsBeginUnknownFieldType",
                    hexBytes("00000001"
                             "01"
                             "01"
                             "61"
                             "0a"
                             "00000000"),
                    [](const QByteArray& b) { decodeRowsBegin(b); }},
        BadBodyCase{"RowsBeginSizeCut",
                    hexBytes("00000001"
                             "01"
                             "01"
                             "61"
                             "00"
                             "000000"),
                    [](const QByteArray& b) { decodeRowsBegin(b); }},
        BadBodyCase{"RowsChunkMoreRowsThanBytes",
                    hexBytes("00000001"
                             "00010000"
                             "00"),
                    [](const QByteArray& b) { decodeRowsChunk(b, 3); }},
        BadBodyCase{"RowsChunkLastValueCut", dropLast(encode(RowsChunk{1, 1, {Value(QStringLiteral("abc"))}})),
                    [](const QByteArray& b) { decodeRowsChunk(b, 1); }},
        BadBodyCase{"RowsChunkFewerColumnsThanSent",
                    encode(RowsChunk{1, 1, {Value(std::int64_t(1)), Value(std::int64_t(2))}}).mid(5),
                    [](const QByteArray& b) { decodeRowsChunk(b, 1); }},
        BadBodyCase{"RawRowsChunkMoreRowsThanBytes",
                    hexBytes("00000001"
                             "00010000"
                             "00"),
                    [](const QByteArray& b) { rawChunk(b, 3); }},
        BadBodyCase{"RawRowsChunkLastValueCut", dropLast(encode(RowsChunk{1, 1, {Value(QStringLiteral("abc"))}})),
                    [](const QByteArray& b) { rawChunk(b, 1); }},
        BadBodyCase{"RawRowsChunkFewerColumnsThanSent",
                    encode(RowsChunk{1, 1, {Value(std::int64_t(1)), Value(std::int64_t(2))}}).mid(5),
                    [](const QByteArray& b) { rawChunk(b, 1); }},
        BadBodyCase{"RawRowsChunkUnknownTag",
                    hexBytes("00000001"
                             "00000001"
                             "09"),
                    [](const QByteArray& b) { rawChunk(b, 1); }},
        BadBodyCase{"RawRowsChunkBoolOutOfRange",
                    hexBytes("00000001"
                             "00000001"
                             "0802"),
                    [](const QByteArray& b) { rawChunk(b, 1); }},
        BadBodyCase{"RawRowsChunkDateOutOfRange",
                    hexBytes("00000001"
                             "00000001"
                             "04"
                             "feffffffffffffffff01"),
                    [](const QByteArray& b) { rawChunk(b, 1); }},
        BadBodyCase{"RawRowsChunkTextLongerThanBody",
                    hexBytes("00000001"
                             "00000001"
                             "0605"
                             "41"),
                    [](const QByteArray& b) { rawChunk(b, 1); }},
        BadBodyCase{"RowsEndTotalCut",
                    hexBytes("00000001"
                             "00000000000000"),
                    [](const QByteArray& b) { decodeRowsEnd(b); }},
        BadBodyCase{"ExecResultCountBeyondBody",
                    hexBytes("00000001"
                             "09"
                             "02"),
                    [](const QByteArray& b) { decodeExecResult(b); }},
        BadBodyCase{"CodedReplyTrailingByte", withExtra(encode(CodedReply{1, {Value(QStringLiteral("OK"))}})),
                    [](const QByteArray& b) { decodeCodedReply(b); }},
        BadBodyCase{"ErrorTextCut", dropLast(encode(ErrorMsg{1, "boom"})), [](const QByteArray& b) { decodeError(b); }},
        BadBodyCase{"ProtocolErrorEmpty", QByteArray(), [](const QByteArray& b) { decodeProtocolError(b); }},
        BadBodyCase{"RequestIdCut", hexBytes("0000"), [](const QByteArray& b) { peekRequestId(b); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every proper prefix of a valid body is refused: a truncated frame never
// decodes into a shorter message.
// Whole frames written out by hand from the byte rules of docs/protocol.md
// (length, type, body; zigzag and LEB128 worked by hand), so that an encoder
// and its decoder cannot drift from the documented bytes together.
struct GoldenCase {
    const char* name;
    // Encoding runs inside the test, so a throw counts against that case.
    std::function<QByteArray()> encoded;
    // The whole frame as lowercase hex, the form toHex gives. It is split into length, type and
    // body fields so each piece lines up with its rule.
    const char* hex;
};

class GoldenFrames : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrames, MatchTheDocumentedBytes) { EXPECT_EQ(GetParam().encoded().toHex(), QByteArray(GetParam().hex)); }

INSTANTIATE_TEST_SUITE_P(
    Wire, GoldenFrames,
    ::testing::Values(
        GoldenCase{"Hello",
                   [] {
                       return encode(Hello{1, QStringLiteral("Davu"), QStringLiteral("3.2")});
                   },
                   "0000000c"
                   "01"
                   "0001"
                   "0444617675"
                   "03332e32"},
        GoldenCase{"SignOn",
                   [] {
                       return encode(SignOn{QStringLiteral("ACME"), QStringLiteral("pw")});
                   },
                   "00000009"
                   "02"
                   "0441434d45"
                   "027077"},
        // :a = -1: zigzag 1.
        GoldenCase{
            "Query",
            [] {
                return encode(Query{7, QStringLiteral("SELECT :a"), {{QStringLiteral("a"), Value(std::int64_t(-1))}}});
            },
            "00000014"
            "10"
            "00000007"
            "0953454c454354203a61"
            "01"
            "0161"
            "0101"},
        GoldenCase{"Execute",
                   [] {
                       return encode(Execute{2, true, {{QStringLiteral("U"), {}}}});
                   },
                   "0000000a"
                   "11"
                   "00000002"
                   "01"
                   "01"
                   "0155"
                   "00"},
        // Code -1 as u32; 300 -> zigzag 600 -> d8 04; 1.5 -> 15000 units -> zigzag
        // 30000 -> b0 ea 01; 2000-01-01 is Julian day 2451545 -> zigzag 4903090 ->
        // b2 a1 ab 02; one second after the epoch -> 1000 ms -> zigzag 2000 -> d0 0f.
        GoldenCase{"CodedWithEveryValueTag",
                   [] {
                       // Nine values in the order the comment above works out, one per value tag,
                       // so this one frame pins the encoding of each value type.
                       return encode(
                           Coded{3,
                                 kCodedExpectsReply,
                                 -1,
                                 {Value(), Value(std::int64_t(300)), Value(1.0), Value(Currency::fromUnits(15000)),
                                  Value(QDate(2000, 1, 1)),
                                  Value(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1), QTimeZone::utc())),
                                  Value(QStringLiteral("\u00e9")), Value(QByteArray("\xff", 1)), Value(true)}});
                   },
                   "0000002d"
                   "20"
                   "00000003"
                   "01"
                   "ffffffff"
                   "09"
                   "00"
                   "01d804"
                   "023ff0000000000000"
                   "03b0ea01"
                   "04b2a1ab02"
                   "05d00f"
                   "0602c3a9"
                   "0701ff"
                   "0801"},
        GoldenCase{"HelloReply",
                   [] {
                       return encode(HelloReply{1, QStringLiteral("zelmarcd"), true});
                   },
                   "0000000d"
                   "81"
                   "0001"
                   "087a656c6d61726364"
                   "01"},
        GoldenCase{"Verdict",
                   [] {
                       return encode(Verdict{true, QString(), QStringLiteral("ACME")});
                   },
                   "00000008"
                   "82"
                   "01"
                   "00"
                   "0441434d45"},
        GoldenCase{"RowsBegin",
                   [] {
                       return encode(RowsBegin{5,
                                               {{QStringLiteral("A"), FieldType::Currency, 0},
                                                {QStringLiteral("Name"), FieldType::String, 30}}});
                   },
                   "00000017"
                   "90"
                   "00000005"
                   "02"
                   "0141"
                   "04"
                   "00000000"
                   "044e616d65"
                   "00"
                   "0000001e"},
        GoldenCase{
            "RowsChunk",
            [] {
                return encode(RowsChunk{5, 1, {Value(Currency::fromUnits(15000)), Value(QStringLiteral("\u00e9"))}});
            },
            "00000011"
            "91"
            "00000005"
            "00000001"
            "03b0ea01"
            "0602c3a9"},
        GoldenCase{"RowsEnd",
                   [] {
                       return encode(RowsEnd{5, 1});
                   },
                   "0000000d"
                   "92"
                   "00000005"
                   "0000000000000001"},
        GoldenCase{"ExecResult",
                   [] {
                       return encode(ExecResult{2, {3, 0}});
                   },
                   "00000008"
                   "93"
                   "00000002"
                   "02"
                   "06"
                   "00"},
        GoldenCase{"CodedReply",
                   [] {
                       return encode(CodedReply{3, {Value(QStringLiteral("ok"))}});
                   },
                   "0000000a"
                   "94"
                   "00000003"
                   "01"
                   "06026f6b"},
        GoldenCase{"Error",
                   [] {
                       return encode(ErrorMsg{0, QStringLiteral("no")});
                   },
                   "00000008"
                   "9f"
                   "00000000"
                   "026e6f"},
        GoldenCase{"ProtocolError", [] { return encode(ProtocolErrorMsg{QStringLiteral("bad")}); },
                   "00000005"
                   "ff"
                   "03626164"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Truncation, EveryPrefixOfACodedRequestIsRefused)
{
    // The body of a Coded request with six values of different types. mid(5) drops the length and
    // type.
    const QByteArray body =
        encode(Coded{12,
                     kCodedExpectsReply,
                     kRelayMail,
                     {Value(QStringLiteral("Subject: s\r\nTo: a@b.example\r\n\r\nbody")), Value(std::int64_t(1)),
                      Value(QByteArray("PDF", 3)), Value(QDate(2026, 1, 2)), Value(2.5), Value(true)}})
            .mid(5);
    // Every length from 0 to size-1 must throw ProtocolError. The message names the prefix length
    // that was accepted.
    for (qsizetype n = 0; n < body.size(); ++n)
        EXPECT_THROW(decodeCoded(body.left(n)), ProtocolError) << "prefix of " << n << " bytes";
    // The whole body must decode, so the refusals above come from the cut and not from the
    // content.
    EXPECT_NO_THROW(decodeCoded(body));
}

// Bodies whose every item takes a byte on the wire but dozens decoded: a body
// large enough to decode beyond its budget is refused before anything is built;
// the same items in a small body still decode.
struct BlowUpCase {
    const char* name;
    // Builds a body of about items bytes from the case's repeated item, so body(kDecodeFloor) is
    // large.
    std::function<QByteArray(std::uint64_t items)> body;
    // Decodes the body and discards the result. Refusal shows as a thrown ProtocolError.
    std::function<void(const QByteArray&)> decode;
};

// The head, then items as a varint count, then item repeated that many times. With items 1000 and
// a 2-byte item, that is the head, two count bytes and 2,000 item bytes.
QByteArray manyItems(const QByteArray& head, std::uint64_t items, const QByteArray& item)
{
    Writer w;
    w.buffer().append(head);
    w.varint(items);
    QByteArray b = w.buffer();
    // One reserve up front, so even the large bodies grow the buffer only once.
    b.reserve(b.size() + qsizetype(items) * item.size());
    for (std::uint64_t i = 0; i < items; ++i)
        b.append(item);
    return b;
}

class DecodedSize : public ::testing::TestWithParam<BlowUpCase> {};

TEST_P(DecodedSize, IsBoundedByTheBodysSize)
{
    // kDecodeFloor items must be refused, while 1000 of the same items must decode, so the limit
    // falls between those two sizes.
    const std::uint64_t many = std::uint64_t(kDecodeFloor);  // each decodes to far more than a byte
    EXPECT_THROW(GetParam().decode(GetParam().body(many)), ProtocolError);
    EXPECT_NO_THROW(GetParam().decode(GetParam().body(1000)));
}

// Each case scales n by its item's width so the items come to about n bytes: halved for 2-byte
// items, sixths for 6-byte ones, and doubled for ExecResultZeros, which gives 2n.
INSTANTIATE_TEST_SUITE_P(
    Decoders, DecodedSize,
    ::testing::Values(
        BlowUpCase{"CodedNulls",
                   [](std::uint64_t n) {
                       return manyItems(hexBytes("00000001"
                                                 "01"
                                                 "00001f40"),
                                        n, hexBytes("00"));
                   },
                   [](const QByteArray& b) { decodeCoded(b); }},
        BlowUpCase{"CodedReplyEmptyTexts",
                   [](std::uint64_t n) { return manyItems(hexBytes("00000001"), n / 2, hexBytes("0600")); },
                   [](const QByteArray& b) { decodeCodedReply(b); }},
        BlowUpCase{"QueryNullParamsWithoutNames",
                   [](std::uint64_t n) {
                       return manyItems(hexBytes("00000001"
                                                 "00"),
                                        n / 2, hexBytes("0000"));
                   },
                   [](const QByteArray& b) { decodeQuery(b); }},
        BlowUpCase{"ExecuteEmptyStatements",
                   [](std::uint64_t n) {
                       return manyItems(hexBytes("00000001"
                                                 "00"),
                                        n / 2, hexBytes("0000"));
                   },
                   [](const QByteArray& b) { decodeExecute(b); }},
        BlowUpCase{"ExecResultZeros",
                   [](std::uint64_t n) { return manyItems(hexBytes("00000001"), n * 2, hexBytes("00")); },
                   [](const QByteArray& b) { decodeExecResult(b); }},
        BlowUpCase{"RowsBeginEmptyColumns",
                   [](std::uint64_t n) { return manyItems(hexBytes("00000001"), n / 6, hexBytes("000000000000")); },
                   [](const QByteArray& b) { decodeRowsBegin(b); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodedSize, AChunkOfRowsFullOfNullsIsRefusedBeyondTheBudget)
{
    Writer w;
    w.u32(1);
    // The row count times 16 columns asks for at most kDecodeFloor cells, and kDecodeFloor
    // one-byte nulls follow, so each cell has its byte and the body itself is not short.
    w.u32(std::uint32_t(kDecodeFloor / 16));
    // A Null tag is one byte, as WriterGrowth's expected bytes also write a tag as one char.
    QByteArray b = w.buffer() + QByteArray(kDecodeFloor, char(ValueType::Null));
    // The full decoder and the raw one must both refuse the same body.
    EXPECT_THROW(decodeRowsChunk(b, 16), ProtocolError);
    EXPECT_THROW(rawChunk(b, 16), ProtocolError);
    // An ordinary chunk: 1,000 rows of 200 null columns.
    Writer ok;
    ok.u32(1);
    ok.u32(1000);
    // 1,000 rows of 200 nulls: 200,000 one-byte cells. Both decoders must accept a chunk of this
    // size.
    const QByteArray ordinary = ok.buffer() + QByteArray(200000, char(ValueType::Null));
    EXPECT_NO_THROW(decodeRowsChunk(ordinary, 200));
    EXPECT_NO_THROW(rawChunk(ordinary, 200));
}

}  // namespace
