// Declared column types of the schema and the field types clients receive.
#include "server/sql/sqlvalues.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

using namespace davu;
using namespace davu::server;

namespace {

// Parameter row for the declared-type table: name becomes the test-name suffix, decl is the raw
// declaration passed to columnFromDeclType, and type and size are what the returned column must
// carry, with size 0 on every row except the VARCHAR ones.
struct DeclCase {
    const char* name;
    const char* decl;
    FieldType type;
    int size;
};

// Empty fixture; it exists only so TEST_P bodies can read a DeclCase through GetParam().
class DeclaredTypes : public ::testing::TestWithParam<DeclCase> {};

TEST_P(DeclaredTypes, MapToFieldTypes)
{
    // The column name is fixed because only type and size are compared; the declaration text is
    // the only input that varies.
    const auto c = columnFromDeclType(QStringLiteral("F"), GetParam().decl);
    // ASSERT rather than EXPECT, because the two checks below dereference c and must not run on an
    // empty optional.
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->type, GetParam().type);
    EXPECT_EQ(c->size, GetParam().size);
}

// The rows show that matching ignores case and blanks around the length ("varchar ( 8 )" gives
// String of size 8), that DOUBLE, FLOAT and REAL all give Float, and that MEMO and TEXT both give
// Memo; the lambda turns each row's name into its test-name suffix.
INSTANTIATE_TEST_SUITE_P(Schema, DeclaredTypes,
                         ::testing::Values(DeclCase{"Varchar", "VARCHAR(30)", FieldType::String, 30},
                                           DeclCase{"VarcharWithSpaces", "varchar ( 8 )", FieldType::String, 8},
                                           DeclCase{"SmallInt", "SMALLINT", FieldType::SmallInt, 0},
                                           DeclCase{"Integer", "INTEGER", FieldType::Integer, 0},
                                           DeclCase{"Double", "DOUBLE", FieldType::Float, 0},
                                           DeclCase{"Float", "FLOAT", FieldType::Float, 0},
                                           DeclCase{"Real", "REAL", FieldType::Float, 0},
                                           DeclCase{"Currency", "CURRENCY", FieldType::Currency, 0},
                                           DeclCase{"Date", "DATE", FieldType::Date, 0},
                                           DeclCase{"Timestamp", "TIMESTAMP", FieldType::DateTime, 0},
                                           DeclCase{"Memo", "MEMO", FieldType::Memo, 0},
                                           DeclCase{"Text", "TEXT", FieldType::Memo, 0},
                                           DeclCase{"Blob", "BLOB", FieldType::Binary, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null pointer, an empty string and an unrecognised type name must all give no column rather
// than a guessed one.
TEST(DeclaredTypes, UnknownOrMissingDeclarationsAreLeftToTheFirstRow)
{
    EXPECT_FALSE(columnFromDeclType(QStringLiteral("F"), nullptr).has_value());
    EXPECT_FALSE(columnFromDeclType(QStringLiteral("F"), "").has_value());
    EXPECT_FALSE(columnFromDeclType(QStringLiteral("F"), "GEOMETRY").has_value());
}

// hidden is the expected result of isPasswordColumn for column.
struct PasswordNameCase {
    const char* name;
    QString column;
    bool hidden;
};

class PasswordNames : public ::testing::TestWithParam<PasswordNameCase> {};

// Only names containing the whole word "Password" are expected to be hidden, in any case;
// "PassThrough" shows that the shared prefix alone does not count.
TEST_P(PasswordNames, AreRecognisedInAnyCase) { EXPECT_EQ(isPasswordColumn(GetParam().column), GetParam().hidden); }

INSTANTIATE_TEST_SUITE_P(Columns, PasswordNames,
                         ::testing::Values(PasswordNameCase{"CorporatePassword", QStringLiteral("CorpAcctPassword"),
                                                            true},
                                           PasswordNameCase{"StaffPassword", QStringLiteral("UserPassword"), true},
                                           PasswordNameCase{"UpperCase", QStringLiteral("PASSWORD"), true},
                                           PasswordNameCase{"Login", QStringLiteral("CorpAcctLogin"), false},
                                           PasswordNameCase{"PassThrough", QStringLiteral("PassThrough"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The streaming encoder takes shortcuts for common cells; each row here is a
// stored value whose encoding must equal that of the converted Value, and,
// where the wire rules fix it, the bytes worked out by hand (tag, then zigzag
// LEB128 or length and UTF-8; nullptr where a rounding or parsing choice decides).
struct CellCase {
    const char* name;
    const char* decl;
    const char* literal;  // SQL literal as stored
    // Expected bytes as lowercase hex, compared with QByteArray::toHex output; nullptr skips the
    // exact check and leaves only the agreement of the two encoders.
    const char* hex;
};

class CellEncoding : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellEncoding, EqualsTheEncodingOfTheConvertedValue)
{
    // Each case opens its own in-memory database, so no row ever sees another case's table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // decl and literal are spliced in unquoted, so literal must already be a complete SQL
    // expression, quotes included for text; "0.1 + 0.2" is stored as the computed sum, not as
    // text.
    const QByteArray setup =
        QByteArray("CREATE TABLE t (c ") + GetParam().decl + "); INSERT INTO t VALUES (" + GetParam().literal + ");";
    ASSERT_EQ(sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT c FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The column is built from the declared type that SQLite reports for the result column, so a
    // stored value whose storage class differs from its declaration (text '2.5' in INTEGER, 12 in
    // VARCHAR) reaches the encoder under the declared type.
    const auto column = columnFromDeclType(QStringLiteral("c"), sqlite3_column_decltype(st, 0));
    ASSERT_TRUE(column.has_value());
    // fast encodes straight from the statement through writeCell; reference first builds a Value
    // with readCell and then encodes it with Writer::value, so any shortcut in writeCell that
    // drifts from the general path shows up as a byte difference.
    proto::Writer fast, reference;
    writeCell(fast, st, 0, *column);
    reference.value(readCell(st, 0, *column));
    EXPECT_EQ(fast.buffer().toHex(), reference.buffer().toHex());
    if (GetParam().hex) {
        EXPECT_EQ(fast.buffer().toHex(), QByteArray(GetParam().hex));
    }
    // The statement is finalized before the connection is closed; sqlite3_close refuses to close
    // while a prepared statement is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Rows with a null hex are those where rounding or parsing decides the result, such as a half at
// the fifth decimal, a date carrying a time, a day that does not exist, or text that is no date at
// all; for these only agreement between the two paths is required.
INSTANTIATE_TEST_SUITE_P(Cells, CellEncoding,
                         ::testing::Values(CellCase{"Text", "VARCHAR(30)", "'Harbor Surgical Wing'",
                                                    "0614486172626f7220537572676963616c2057696e67"},
                                           CellCase{"TextWithUmlaut", "MEMO",
                                                    "'Gr\xc3\xbc\xc3\x9f"
                                                    "e'",
                                                    "06074772c3bcc39f65"},
                                           CellCase{"NumberInATextColumn", "VARCHAR(8)", "12", "06023132"},
                                           CellCase{"Null", "CURRENCY", "NULL", "00"},
                                           CellCase{"SmallInt", "SMALLINT", "-32768", "01ffff03"},
                                           CellCase{"IntegerStoredAsReal", "INTEGER", "'2.5'", nullptr},
                                           CellCase{"CurrencyWithCents", "CURRENCY", "12000.5", "039086b972"},
                                           CellCase{"CurrencyFromASum", "CURRENCY", "0.1 + 0.2", "03f02e"},
                                           CellCase{"CurrencyHalfAtTheFifthDecimal", "CURRENCY", "0.00015", nullptr},
                                           CellCase{"CurrencyHalfAtTheFifthDecimalOdd", "CURRENCY", "0.00025", nullptr},
                                           CellCase{"CurrencyNegative", "CURRENCY", "-1234.5678", "039b85e30b"},
                                           CellCase{"CurrencyWhole", "CURRENCY", "7", "03e0c508"},
                                           CellCase{"CurrencyAsText", "VARCHAR(10)", "'3.14159'", nullptr},
                                           CellCase{"Date", "DATE", "'2026-12-13'", "0498bbac02"},
                                           CellCase{"DateWithATime", "DATE", "'2026-12-13 08:00:00'", nullptr},
                                           CellCase{"DateThatIsNoDate", "DATE", "'2026-02-30'", nullptr},
                                           CellCase{"DateGarbage", "DATE", "'soon'", nullptr},
                                           CellCase{"Timestamp", "TIMESTAMP", "'2026-12-13T01:02:03.456'",
                                                    "0580c3dececd68"},
                                           CellCase{"Blob", "BLOB", "x'00ff10'", "070300ff10"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values no column can hold, and how the refusal says so: money as money is
// written, no number by name.
struct UnstorableCase {
    const char* name;
    Value value;
    // Expected message from unstorableValue; an empty QString means the value must be accepted.
    QString why;  // empty: storable
};

class Unstorable : public ::testing::TestWithParam<UnstorableCase> {};

// The whole refusal text is compared, so a change of wording or number format fails the test.
TEST_P(Unstorable, IsNamedInTheRefusal) { EXPECT_EQ(unstorableValue(GetParam().value), GetParam().why); }

// Currency values are built from units, and the messages print four decimals, so
// kMaxStoredCurrencyUnits + 1 is the smallest refused amount while the limit itself prints with
// only two decimals; the most negative int64 is refused with the same message form, NaN and
// infinity each get their own wording, and the largest finite double is accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, Unstorable,
    ::testing::Values(
        UnstorableCase{"LargestStoredAmount", Value(Currency::fromUnits(kMaxStoredCurrencyUnits)), {}},
        UnstorableCase{
            "OneTenThousandthMore", Value(Currency::fromUnits(kMaxStoredCurrencyUnits + 1)),
            QStringLiteral(
                "the amount 900,719,925,474.0993 is beyond what can be stored (at most 900,719,925,474.09)")},
        UnstorableCase{
            "LargestCurrencyBelowZero", Value(Currency::fromUnits(std::numeric_limits<std::int64_t>::min())),
            QStringLiteral(
                "the amount -922,337,203,685,477.5808 is beyond what can be stored (at most 900,719,925,474.09)")},
        UnstorableCase{"NaN", Value(std::numeric_limits<double>::quiet_NaN()),
                       QStringLiteral("NaN is not a number that can be stored")},
        UnstorableCase{"Infinity", Value(-std::numeric_limits<double>::infinity()),
                       QStringLiteral("an infinity is not a number that can be stored")},
        UnstorableCase{"LargestDouble", Value(std::numeric_limits<double>::max()), {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
