// Reading results through COPY: parameters written into the text as typed
// literals, and rows of COPY's text format split into fields.
#include "server/backend/postgres/pgcopy.h"

#include <gtest/gtest.h>

using namespace davu::server;

namespace {

struct InlineRow {
    const char* name;
    std::string sql;
    std::string expected;  // empty: refused
};

class InlineParams : public ::testing::TestWithParam<InlineRow> {};

TEST_P(InlineParams, ReplaceOnlyTheParameters)
{
    const InlineRow& r = GetParam();
    EXPECT_EQ(pg::inlineParams(r.sql, {"(A)", "(B)"}), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InlineParams,
    ::testing::Values(InlineRow{"InOrder", "SELECT $1, $2", "SELECT (A), (B)"},
                      InlineRow{"UsedTwice", "SELECT $2 WHERE x = $2 OR y = $1", "SELECT (B) WHERE x = (B) OR y = (A)"},
                      InlineRow{"FollowedByACast", "SELECT $1::text", "SELECT (A)::text"},
                      InlineRow{"InsideAStringLiteral", "SELECT '$1', $1", "SELECT '$1', (A)"},
                      InlineRow{"InsideAQuotedName", "SELECT \"$1\" FROM t WHERE a = $2",
                                "SELECT \"$1\" FROM t WHERE a = (B)"},
                      InlineRow{"InsideAComment", "SELECT $1 -- $2\n", "SELECT (A) -- $2\n"},
                      InlineRow{"NoParameters", "SELECT 1", "SELECT 1"}, InlineRow{"BeyondTheList", "SELECT $3", ""},
                      InlineRow{"UnendedString", "SELECT $1, 'x", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParamLiteral, TakesTheInferredTypeAndQuotesTheText)
{
    constexpr unsigned kInt4 = 23, kVarchar = 1043, kUnlisted = 3802;
    EXPECT_EQ(pg::paramLiteral(PgParam::text(QByteArray("12")), kInt4), "('12'::integer)");
    EXPECT_EQ(pg::paramLiteral(PgParam::text(QByteArray("it's")), kVarchar), "('it''s'::varchar)");
    EXPECT_EQ(pg::paramLiteral(PgParam::text(QByteArray("a\\b")), kVarchar), "(E'a\\\\b'::varchar)");
    EXPECT_EQ(pg::paramLiteral(PgParam::text(QByteArray("x")), kUnlisted), "('x')");
    EXPECT_EQ(pg::paramLiteral(PgParam::null(), kInt4), "(NULL::integer)");
    EXPECT_EQ(pg::paramLiteral(PgParam::bytes(QByteArray("\x01\xff", 2)), 0), "(E'\\\\x01ff'::bytea)");
}

struct RowCase {
    const char* name;
    std::string row;
    int columns;
    std::vector<const char*> fields;  // nullptr: NULL
    bool ok = true;
};

class CopyRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(CopyRows, SplitIntoFields)
{
    const RowCase& r = GetParam();
    std::vector<pg::CopyField> fields;
    std::string scratch;
    ASSERT_EQ(pg::splitCopyRow(r.row.data(), int(r.row.size()), r.columns, fields, scratch), r.ok);
    if (!r.ok)
        return;
    ASSERT_EQ(fields.size(), r.fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!r.fields[i]) {
            EXPECT_EQ(fields[i].text, nullptr) << i;
            continue;
        }
        ASSERT_NE(fields[i].text, nullptr) << i;
        EXPECT_EQ(std::string(fields[i].text, std::size_t(fields[i].length)), r.fields[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CopyRows,
    ::testing::Values(RowCase{"Plain", "1\tabc\t2026-12-13\n", 3, {"1", "abc", "2026-12-13"}},
                      RowCase{"NullAndEmpty", "\\N\t\t\\N\n", 3, {nullptr, "", nullptr}},
                      RowCase{"EscapedControls", "a\\tb\\nc\\\\d\\re\n", 1, {"a\tb\nc\\d\re"}},
                      RowCase{"BackslashNIsText", "\\\\N\n", 1, {"\\N"}},
                      RowCase{"SeveralEscapedFields", "\\\\\t\\b\\f\\v\tx\n", 3, {"\\", "\b\f\v", "x"}},
                      RowCase{"PlainBesideEscapedAndNull", "abc\tx\\ty\t\\N\n", 3, {"abc", "x\ty", nullptr}},
                      RowCase{"NoTrailingNewline", "1\t2", 2, {"1", "2"}},
                      RowCase{"OneColumnTooMany", "1\t2\n", 1, {}, false},
                      RowCase{"OneColumnTooFew", "1\n", 2, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
