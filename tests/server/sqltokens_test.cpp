// The SQL tokenizer and the shape rules built on it: text inside comments and
// string literals never counts, quoted names are names, and a password column
// may be set from exactly one named parameter.
#include "server/sql/sqlrules.h"
#include "server/sql/sqltokens.h"

#include <gtest/gtest.h>

using namespace davu::server;

namespace {

std::string kinds(const SqlTokens& t)
{
    std::string out;
    for (const SqlToken& k : t.tokens) {
        static const char kLetters[] = "WISBNPO";
        out += kLetters[int(k.kind)];
    }
    return out;
}

struct TokenCase {
    const char* name;
    const char* sql;
    const char* kinds;      // one letter per token: Word Identifier String Blob Number Parameter Operator
    const char* lastText;   // text of the last token
    bool complete;
};

class Tokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, FollowSqlitesLexicalRules)
{
    const SqlTokens t = tokenizeSql(GetParam().sql);
    EXPECT_EQ(kinds(t), GetParam().kinds);
    EXPECT_EQ(t.complete, GetParam().complete);
    if (!t.tokens.empty())
        EXPECT_EQ(t.tokens.back().text, GetParam().lastText);
}

INSTANTIATE_TEST_SUITE_P(Sql, Tokens, ::testing::Values(
    TokenCase{"WordsAndOperators", "SELECT a.b FROM t", "WWOWWW", "t", true},
    TokenCase{"LineComment", "SELECT 1 -- CorpAcctPassword = :p\n", "WN", "1", true},
    TokenCase{"BlockComment", "SELECT /* x = :p */ 2", "WN", "2", true},
    TokenCase{"UnterminatedBlockCommentRunsToTheEnd", "SELECT 3 /* open", "WN", "3", true},
    TokenCase{"StringWithDoubledQuote", "SELECT 'O''Brien'", "WS", "O'Brien", true},
    TokenCase{"QuotedIdentifiers", "SELECT \"Cust \"\"Acct\", [main], `x``y`", "WIOIOI", "x`y", true},
    TokenCase{"BlobLiteral", "SELECT x'00ff'", "WB", "00ff", true},
    TokenCase{"Numbers", "SELECT 1.5e3, .5, 0x1F", "WNONON", "0x1F", true},
    TokenCase{"Parameters", "SELECT :Cust, @a, $b::c, ?7, ?", "WPOPOPOPOP", "?", true},
    TokenCase{"LongOperators", "a->>'x' || b <> c", "WOSOWOW", "c", true},
    TokenCase{"UnterminatedString", "SELECT 'abc", "W", "SELECT", false},
    TokenCase{"UnterminatedIdentifier", "SELECT \"abc", "W", "SELECT", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShapeCase {
    const char* name;
    const char* sql;
    bool preSignOn, corporate;
    const char* refusal;  // part of the refusal, "" when accepted
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, RefuseWhatTheAuthorizerCannotSee)
{
    const ShapeCase& c = GetParam();
    const std::string why = shapeRefusal(tokenizeSql(c.sql), ShapeContext{c.preSignOn, c.corporate});
    if (*c.refusal == '\0')
        EXPECT_EQ(why, "");
    else
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Sql, Shapes, ::testing::Values(
    ShapeCase{"PlainSelectBeforeSignOn", "SELECT Comp_Name FROM SY_Mastr T", true, false, ""},
    ShapeCase{"CteBeforeSignOn", "WITH SY_Mastr AS (SELECT 1) SELECT * FROM SY_Mastr", true, false, "sign-on"},
    ShapeCase{"UnionBeforeSignOn", "SELECT 1 FROM SY_Mastr UNION SELECT 2", true, false, "sign-on"},
    ShapeCase{"UnionInAStringBeforeSignOn", "SELECT 'UNION' FROM SY_Mastr", true, false, ""},
    ShapeCase{"SchemaNameOfACorporateSession", "SELECT * FROM \"main\" . AR_CUSTS", false, true, "schema names"},
    ShapeCase{"SchemaNameInACommentIsNoSchemaName", "SELECT 1 /* main.AR_CUSTS */", false, true, ""},
    ShapeCase{"AliasedColumnIsNoSchemaName", "SELECT T.main FROM AR_CUSTS T", false, true, ""},
    ShapeCase{"ServerObject", "SELECT * FROM DAVU_N_CORPS", false, true, "davu_"},
    ShapeCase{"StaffMayNameTheSchema", "SELECT * FROM main.SY_USERS", false, false, ""},
    ShapeCase{"Vacuum", "vacuum", false, false, "VACUUM"},
    ShapeCase{"Delete", "DELETE FROM AR_CUSTS", false, true, "DELETE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordAssignments, FindsTheColumnAndItsParameterOutsideCommentsAndStrings)
{
    const PasswordAssignments a = passwordAssignments(tokenizeSql(
        "UPDATE AR_CORPS SET \"CACurrentBudget\" = :p2, /* x */ \"CorpAcctPassword\" = :p1 "
        "WHERE \"CorpAcctLogin\" = 'CorpAcctPassword = :k'"));
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.items[0].column, "corpacctpassword");
    EXPECT_EQ(a.items[0].param, "p1");
}

TEST(PasswordAssignments, AnythingButOneNamedParameterIsAnError)
{
    for (const char* sql : {"UPDATE T SET UserPassword = 'x'", "UPDATE T SET UserPassword = :a || :b",
                            "UPDATE T SET UserPassword = (:a)", "UPDATE T SET (a, UserPassword) = (1, :p)",
                            "UPDATE T SET UserPassword = ?1"})
        EXPECT_NE(passwordAssignments(tokenizeSql(sql)).error, "") << sql;
}

}  // namespace
