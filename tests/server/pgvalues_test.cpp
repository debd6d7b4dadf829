// PostgreSQL's result types and text output against the wire's field types and
// values, as the SQLite side reports the same schema.
#include "server/backend/postgres/pgvalues.h"

#include "core/errors.h"
#include "server/sql/sqlvalues.h"

#include <QTimeZone>
#include <cstring>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

// One row of the type table: the name labels the test instance, oid and typmod are what PostgreSQL
// reports for a result column, and type and size are the field type and declared size expected on
// the wire.
struct TypeRow {
    const char* name;
    unsigned oid;
    int typmod;
    FieldType type;
    int size;
};

class PgColumnTypes : public ::testing::TestWithParam<TypeRow> {};

// Builds a column named X from the row's oid and typmod alone and checks only its type and size,
// so the name given to columnFromPgType plays no part here.
TEST_P(PgColumnTypes, MapLikeTheDeclaredTypes)
{
    const TypeRow& r = GetParam();
    const proto::Column c = pg::columnFromPgType(QStringLiteral("X"), r.oid, r.typmod);
    EXPECT_EQ(c.type, r.type);
    EXPECT_EQ(c.size, r.size);
}

// Typmods follow PostgreSQL's encoding with the 4-byte header added: varchar(30) is 30 + 4, so
// size 30 is expected. numeric(19,4) is ((19 << 16) | 4) + 4 and is the only numeric read as
// Currency, while numeric(10,2) and an unconstrained numeric (typmod -1) become Float. A varchar
// with typmod -1 has no length and reads as Memo with size 0, like text. int8 and bool both map to
// Integer.
INSTANTIATE_TEST_SUITE_P(Types, PgColumnTypes,
                         ::testing::Values(TypeRow{"Varchar30", pg::kVarchar, 30 + 4, FieldType::String, 30},
                                           TypeRow{"VarcharUnbounded", pg::kVarchar, -1, FieldType::Memo, 0},
                                           TypeRow{"Text", pg::kText, -1, FieldType::Memo, 0},
                                           TypeRow{"SmallInt", pg::kInt2, -1, FieldType::SmallInt, 0},
                                           TypeRow{"BigInt", pg::kInt8, -1, FieldType::Integer, 0},
                                           TypeRow{"Money", pg::kNumeric, ((19 << 16) | 4) + 4, FieldType::Currency, 0},
                                           TypeRow{"ComputedNumeric", pg::kNumeric, -1, FieldType::Float, 0},
                                           TypeRow{"NumericOtherScale", pg::kNumeric, ((10 << 16) | 2) + 4,
                                                   FieldType::Float, 0},
                                           TypeRow{"Double", pg::kFloat8, -1, FieldType::Float, 0},
                                           TypeRow{"Date", pg::kDate, -1, FieldType::Date, 0},
                                           TypeRow{"Timestamp", pg::kTimestamp, -1, FieldType::DateTime, 0},
                                           TypeRow{"Bytea", pg::kBytea, -1, FieldType::Binary, 0},
                                           TypeRow{"Boolean", pg::kBool, -1, FieldType::Integer, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A column carrying only a field type, the one thing the value readers here are given to choose a
// conversion.
proto::Column col(FieldType t)
{
    proto::Column c;
    c.type = t;
    return c;
}

// Feeds a C string to valueFromPgText with its byte length; a null pointer means SQL NULL and is
// passed with length 0.
Value read(const char* text, FieldType t)
{
    return pg::valueFromPgText(text, text ? int(std::strlen(text)) : 0, col(t));
}

TEST(PgValues, CellsReadAsTheirColumnsType)
{
    EXPECT_TRUE(read(nullptr, FieldType::String).isNull());
    EXPECT_EQ(read("Mill Street", FieldType::String), Value(QStringLiteral("Mill Street")));
    // Currency counts ten-thousandths: 1234.5678 becomes 12345678 units and -0.0001 becomes -1.
    EXPECT_EQ(read("1234.5678", FieldType::Currency), Value(Currency::fromUnits(12345678)));
    EXPECT_EQ(read("-0.0001", FieldType::Currency), Value(Currency::fromUnits(-1)));
    EXPECT_EQ(read("42", FieldType::SmallInt), Value(std::int64_t(42)));
    // PostgreSQL's boolean text t, read into an Integer column, gives 1.
    EXPECT_EQ(read("t", FieldType::Integer), Value(std::int64_t(1)));
    EXPECT_EQ(read("0.1", FieldType::Float), Value(0.1));
    EXPECT_EQ(read("2026-02-28", FieldType::Date), Value(QDate(2026, 2, 28)));
    // Bytea's hex output: after the \x prefix each pair of hex digits is one byte, so 00ff41 is
    // 0x00, 0xff, 0x41. The explicit length 3 keeps the leading zero byte in the expected
    // QByteArray.
    EXPECT_EQ(read("\\x00ff41", FieldType::Binary), Value(QByteArray("\x00\xff"
                                                                     "A",
                                                                     3)));
    // A bare \x prefix is an empty bytea and reads as an empty byte array.
    EXPECT_EQ(read("\\x", FieldType::Binary), Value(QByteArray()));
}

// The direct encoder writes exactly what encoding the read Value writes.
TEST(PgValues, CellsAreEncodedAsTheirValues)
{
    // The cells cover the edges where the two paths could disagree. These include NULL beside
    // empty text, UTF-8, the smallest int64, boolean text in an Integer column, the largest and
    // negative currencies, and a day that does not exist. Also covered are negative zero,
    // out-of-range and non-finite floats, empty text in a Float column, a fractional timestamp and
    // bytea. Only agreement is checked, not what each cell decodes to.
    const struct {
        const char* text;
        FieldType type;
    } cells[] = {
        {nullptr, FieldType::String},
        {"", FieldType::String},
        {"Gr\xc3\xbcn", FieldType::Memo},
        {"0", FieldType::Integer},
        {"-9223372036854775808", FieldType::Integer},
        {"t", FieldType::Integer},
        {"12", FieldType::Currency},
        {"-0.0001", FieldType::Currency},
        {"1234.5", FieldType::Currency},
        {"999999999999999.9999", FieldType::Currency},
        {"-12.3400", FieldType::Currency},
        {"2026-02-28", FieldType::Date},
        {"0001-01-01", FieldType::Date},
        {"2026-02-30", FieldType::Date},
        {"0.1", FieldType::Float},
        {"-0", FieldType::Float},
        {"123456789", FieldType::Float},
        {"1e+100", FieldType::Float},
        {"-1.7976931348623157e+308", FieldType::Float},
        {"5e-324", FieldType::Float},
        {"1e+400", FieldType::Float},
        {"NaN", FieldType::Float},
        {"-Infinity", FieldType::Float},
        {"", FieldType::Float},
        {"2026-12-13 07:24:31.5", FieldType::DateTime},
        {"\\x00ff", FieldType::Binary},
    };
    for (const auto& c : cells) {
        const int n = c.text ? int(std::strlen(c.text)) : 0;
        // Two fresh writers, so each buffer holds exactly one encoded cell; comparing hex makes a
        // mismatch print readable bytes, labelled with the input text or NULL.
        proto::Writer direct, viaValue;
        pg::writePgCell(direct, c.text, n, col(c.type));
        viaValue.value(pg::valueFromPgText(c.text, n, col(c.type)));
        EXPECT_EQ(direct.buffer().toHex(), viaValue.buffer().toHex()) << (c.text ? c.text : "NULL");
    }
}

// Digits past the millisecond are not kept, so .5 and .500123 both give 500 ms. A timestamp
// without a fraction gives 0 ms, every result is in UTC, and text that is no timestamp gives an
// invalid QDateTime.
TEST(PgValues, TimestampsKeepMillisecondsAndReadAsUtc)
{
    const QDateTime expected(QDate(2026, 12, 13), QTime(7, 24, 31, 500), QTimeZone::utc());
    EXPECT_EQ(pg::parsePgTimestamp(QStringLiteral("2026-12-13 07:24:31.5")), expected);
    EXPECT_EQ(pg::parsePgTimestamp(QStringLiteral("2026-12-13 07:24:31.500123")), expected);
    EXPECT_EQ(pg::parsePgTimestamp(QStringLiteral("2026-12-13 07:24:31")),
              QDateTime(QDate(2026, 12, 13), QTime(7, 24, 31), QTimeZone::utc()));
    EXPECT_FALSE(pg::parsePgTimestamp(QStringLiteral("not a time")).isValid());
}

TEST(PgValues, ParametersAreTextTheServerTypesInPlace)
{
    // NULL is sent as no value at all. Currency goes out as decimal text with four places: 10001
    // units as 1.0001 and -5 as -0.0005. Dates go out as ISO text, timestamps with milliseconds,
    // and true as 1.
    EXPECT_FALSE(pg::pgParam(Value()).value.has_value());
    EXPECT_EQ(*pg::pgParam(Value(Currency::fromUnits(10001))).value, QByteArray("1.0001"));
    EXPECT_EQ(*pg::pgParam(Value(Currency::fromUnits(-5))).value, QByteArray("-0.0005"));
    EXPECT_EQ(*pg::pgParam(Value(QDate(2026, 1, 2))).value, QByteArray("2026-01-02"));
    EXPECT_EQ(*pg::pgParam(Value(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc()))).value,
              QByteArray("2026-01-02 03:04:05.006"));
    EXPECT_EQ(*pg::pgParam(Value(true)).value, QByteArray("1"));
    // Money beyond what SQLite stores exactly is refused on both engines alike.
    EXPECT_THROW(pg::pgParam(Value(Currency::fromUnits(kMaxStoredCurrencyUnits + 1))), ServerError);
    // Exactly -kMaxStoredCurrencyUnits is still accepted; only the value one past the positive
    // limit is shown refused.
    EXPECT_NO_THROW(pg::pgParam(Value(Currency::fromUnits(-kMaxStoredCurrencyUnits))));
    // Byte arrays are sent flagged binary with their raw bytes, two here, rather than as text.
    const PgParam bytes = pg::pgParam(Value(QByteArray("\x00\x01", 2)));
    EXPECT_TRUE(bytes.binary);
    EXPECT_EQ(bytes.value->size(), 2);
}

}  // namespace
