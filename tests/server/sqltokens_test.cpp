// The SQL tokenizer and the shape rules built on it: text inside comments and
// string literals never counts, quoted names are names, and a password column
// may be set from exactly one named parameter.
#include "server/sql/sqlrules.h"
#include "server/sql/sqltokens.h"

#include <gtest/gtest.h>

using namespace davu::server;

namespace {

// Maps each token to one letter by indexing kLetters with the kind's integer value. The letters
// must therefore follow the order of SqlTokenKind's enumerators. For example, "SELECT a.b FROM t"
// gives "WWOWWW".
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
    const char* kinds;     // one letter per token: Word Identifier String Blob Number Parameter Operator
    const char* lastText;  // text of the last token
    bool complete;
};

class Tokens : public ::testing::TestWithParam<TokenCase> {};

// The last token's text shows what a token stores. A string keeps its content without quotes and
// with doubled quotes undone, so 'O''Brien' becomes O'Brien, and a blob keeps only its hex digits.
TEST_P(Tokens, FollowSqlitesLexicalRules)
{
    const SqlTokens t = tokenizeSql(GetParam().sql);
    EXPECT_EQ(kinds(t), GetParam().kinds);
    EXPECT_EQ(t.complete, GetParam().complete);
    // With an unterminated string or identifier the open token is not kept, so only SELECT remains
    // and complete is false.
    if (!t.tokens.empty()) {
        EXPECT_EQ(t.tokens.back().text, GetParam().lastText);
    }
}

// Comments leave no tokens, so the ":p" inside them never shows up as a parameter. An unterminated
// block comment still runs to the end and leaves the text complete, unlike an unterminated quote.
INSTANTIATE_TEST_SUITE_P(
    Sql, Tokens,
    ::testing::Values(TokenCase{"WordsAndOperators", "SELECT a.b FROM t", "WWOWWW", "t", true},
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

// The tokens as "K[text]", one letter per kind as above, blank-separated.
std::string written(const SqlTokens& t)
{
    std::string out;
    for (const SqlToken& k : t.tokens) {
        static const char kLetters[] = "WISBNPO";
        // Tokens are separated by single blanks, with none before the first. Each token shows its
        // stored text, so quotes are already removed.
        out += std::string(out.empty() ? "" : " ") + kLetters[int(k.kind)] + "[" + k.text + "]";
    }
    return out;
}

struct SqliteFormCase {
    const char* name;
    std::string sql;
    const char* tokens;
    bool valid;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter. Printing only
// the row's name keeps NUL and non-ASCII bytes in sql out of the test output.
void PrintTo(const SqliteFormCase& c, std::ostream* os) { *os << c.name; }

class SqliteForms : public ::testing::TestWithParam<SqliteFormCase> {};

// Each row as SQLite 3.40 reads the text: which bytes make one token, of what
// kind, and whether SQLite knows every token (it refuses the text otherwise).
TEST_P(SqliteForms, AreReadAsSqliteReadsThem)
{
    // Every row must also be complete. valid is separate: text can be split into tokens completely
    // and still hold a token SQLite refuses.
    const SqlTokens t = tokenizeSql(GetParam().sql);
    EXPECT_EQ(written(t), GetParam().tokens);
    EXPECT_EQ(t.valid, GetParam().valid);
    EXPECT_TRUE(t.complete);
}

INSTANTIATE_TEST_SUITE_P(
    Sql, SqliteForms,
    ::testing::Values(
        SqliteFormCase{"TclParameterRunsToItsParenthesis", "SELECT :x(') , count(*) FROM main.AR_CUSTS --'",
                       "W[SELECT] P[:x(')] O[,] W[count] O[(] O[*] O[)] W[FROM] W[main] O[.] W[AR_CUSTS]", true},
        SqliteFormCase{"TclParameterUnclosedAtABlank", "SELECT $x(a b)", "W[SELECT] P[$x(a] W[b] O[)]", false},
        SqliteFormCase{"TclParameterOfEveryPrefix", "@y(1)z #w(q) :v::w(x)", "P[@y(1)] W[z] P[#w(q)] P[:v::w(x)]",
                       true},
        SqliteFormCase{"TclSuffixNeedsANameFirst", "@(1)", "O[@] O[(] N[1] O[)]", false},
        SqliteFormCase{"DoubleColonsInsideAName", "$a::b :::d", "P[$a::b] P[:::d]", true},
        SqliteFormCase{"ColonWithoutAName", "::c", "O[:] P[:c]", false},
        SqliteFormCase{"DollarInsideNames", "a$b $$x$$", "W[a$b] P[$$x$$]", true},
        SqliteFormCase{"NumberedParameters", "? ?7 ?012", "P[?] P[?7] P[?012]", true},
        SqliteFormCase{"HexNumberEndsAtItsLastDigit", "0x1Fg 0X1_0", "N[0x1F] W[g] N[0X1] W[_0]", true},
        SqliteFormCase{"DigitSeparatorsAreRefused", "1_000", "N[1_000]", false},
        SqliteFormCase{"ExponentWithoutDigits", "1e", "N[1] W[e]", false},
        SqliteFormCase{"HexPrefixWithoutDigits", "0x", "N[0] W[x]", false},
        SqliteFormCase{"FloatForms", "1e+5 1.e5 .5 1.5.3", "N[1e+5] N[1.e5] N[.5] N[1.5] N[.3]", true},
        SqliteFormCase{"EmptyBlob", "x'' X'00fF'", "B[] B[00fF]", true},
        SqliteFormCase{"BlobOfOddLength", "x'0'", "B[0]", false},
        SqliteFormCase{"BlobOfNonHex", "X'zz'", "B[zz]", false},
        SqliteFormCase{"BracketsDoNotDouble", "[a\"\"b] [c]]", "I[a\"\"b] I[c] O[]]", false},
        SqliteFormCase{"QuotesDouble", "'a''b' \"c\"\"d\" `e``f`", "S[a'b] I[c\"d] I[e`f]", true},
        SqliteFormCase{"VerticalTabCannotStartABlank", "\vSELECT", "O[\v] W[SELECT]", false},
        SqliteFormCase{"VerticalTabContinuesABlank", "SELECT \v1", "W[SELECT] N[1]", true},
        SqliteFormCase{"ByteOrderMarkIsABlankAtATokenStart", "\xEF\xBB\xBFSELECT 1", "W[SELECT] N[1]", true},
        SqliteFormCase{"ByteOrderMarkInsideAName",
                       "SELECT\xEF\xBB\xBF"
                       "1",
                       "W[SELECT\xEF\xBB\xBF"
                       "1]",
                       true},
        SqliteFormCase{"NulEndsTheText", std::string("SELECT 1\0 'open", 15), "W[SELECT] N[1]", true},
        SqliteFormCase{"SlashStarAtTheEndIsNoComment", "SELECT 4 /*", "W[SELECT] N[4] O[/] O[*]", true},
        SqliteFormCase{"SlashStarSlashOpensAComment", "1 /*/ 2", "N[1]", true},
        SqliteFormCase{"BangAlone", "1 ! 2 != 3", "N[1] O[!] N[2] O[!=] N[3]", false},
        SqliteFormCase{"BytesThatStartNoToken", "^", "O[^]", false},
        SqliteFormCase{"LongestOperatorFirst", "a->>b->c<<d<>e|f||g==h",
                       "W[a] O[->>] W[b] O[->] W[c] O[<<] W[d] O[<>] W[e] O[|] W[f] O[||] W[g] O[==] W[h]", true}),
    [](const auto& info) { return std::string(info.param.name); });

// tokens counts the tokens up to and including the semicolon that ends the first statement. offset
// is the byte where the tail starts. For "SELECT 1; SELECT 2" the tokens are SELECT, 1 and ;, so
// tokens is 3, and the ';' at byte 8 puts offset at 9.
struct StatementEndCase {
    const char* name;
    std::string sql;
    std::size_t tokens;
    std::size_t offset;
};

void PrintTo(const StatementEndCase& c, std::ostream* os) { *os << c.name; }

class StatementEnds : public ::testing::TestWithParam<StatementEndCase> {};

// Where SQLite's prepare leaves its tail after the first statement.
TEST_P(StatementEnds, WhereSqlitesTailStarts)
{
    // Without a semicolon, offset is the length of the text, or the position of a NUL. Leading
    // empty statements are counted and skipped: ";; SELECT 1 ;x" gives 5 tokens and offset 13.
    // Semicolons inside BEGIN … END of a trigger do not end it, while "trigger_log" is a plain
    // name and lets the first semicolon end the statement.
    const SqlStatementEnd end = firstStatementEnd(tokenizeSql(GetParam().sql));
    EXPECT_EQ(end.tokens, GetParam().tokens);
    EXPECT_EQ(end.offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Sql, StatementEnds,
    ::testing::Values(
        StatementEndCase{"PastTheFirstSemicolon", "SELECT 1; SELECT 2", 3, 9},
        StatementEndCase{"EmptyStatementsBeforeIt", ";; SELECT 1 ;x", 5, 13},
        StatementEndCase{"NoSemicolon", "SELECT 1", 2, 8},
        StatementEndCase{"SemicolonInAString", "SELECT 'a;b'; c", 3, 13},
        StatementEndCase{"OnlyAComment", "-- only a comment", 0, 17},
        StatementEndCase{"AtANul", std::string("SELECT 1\0; SELECT 2", 19), 2, 8},
        StatementEndCase{"TriggerBody", "CREATE TRIGGER t AFTER UPDATE ON x BEGIN SELECT 1; END; SELECT 2", 13, 55},
        StatementEndCase{
            "ExplainedTempTriggerWithCase",
            "EXPLAIN CREATE TEMP TRIGGER t AFTER UPDATE ON x BEGIN SELECT CASE WHEN 1 THEN 2 END; END; SELECT 2", 20,
            89},
        StatementEndCase{"TableNamedLikeATrigger", "CREATE TABLE trigger_log(a); x", 7, 28}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringsCase {
    const char* name;
    const char* sql;
    // For example, "VNN" means the first string is read as a value and the next two as names.
    const char* strings;  // per string literal in order: N read as a name, V a value
};

class StringNames : public ::testing::TestWithParam<StringsCase> {};

// nameTokens gives one flag per token. The test keeps only the string tokens and writes N where
// the string stands in for a name, since SQLite accepts a single-quoted string as an identifier in
// those positions, and V where it is a value.
TEST_P(StringNames, AreNamesWhereSqlitesGrammarWantsOne)
{
    const SqlTokens t = tokenizeSql(GetParam().sql);
    const std::vector<bool> names = nameTokens(t);
    std::string got;
    for (std::size_t i = 0; i < t.tokens.size(); ++i)
        if (t.tokens[i].kind == SqlTokenKind::String)
            got += names[i] ? 'N' : 'V';
    EXPECT_EQ(got, GetParam().strings);
}

// Tracing the first row: 'a' is a result value (V), 'b' a table (N), 'c' its alias (N), 'd' the
// joined table (N), 'e' and 'f' values in ON (V V), 'g' a table after the comma (N), and 'h' a
// value in WHERE (V). That gives "VNNNVVNV".
INSTANTIATE_TEST_SUITE_P(
    Sql, StringNames,
    ::testing::Values(
        StringsCase{"FromListAliasJoinAndOn", "SELECT 'a' FROM 'b' 'c' JOIN 'd' ON 'e' = 'f', 'g' WHERE 'h'",
                    "VNNNVVNV"},
        StringsCase{"CommonTableExpressions", "WITH 'a'('b') AS (SELECT 'c') SELECT 'd'.x", "NNVN"},
        StringsCase{"UpdateTargetAndSetList",
                    "UPDATE OR ROLLBACK 'a' SET 'b' = 'c', ('d', 'e') = ('f', 'g') WHERE 'h' IN 'i'", "NNVNNVVVN"},
        StringsCase{"ParenthesisedJoinSubqueryAndTableFunction",
                    "SELECT * FROM ('a' JOIN (SELECT 'b') AS 'c'), json_each('d') WHERE x IS DISTINCT FROM 'e'",
                    "NVNVV"},
        StringsCase{"QualifiedBothWays", "SELECT 'a'.'b'.c FROM main.'d'", "NNN"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShapeCase {
    const char* name;
    const char* sql;
    bool preSignOn, corporate;
    const char* refusal;  // part of the refusal, "" when accepted
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

// shapeRefusal returns an empty string to accept and a reason to refuse. A row with an empty
// refusal needs an empty result, and any other row needs the reason to contain its text. The two
// flags say whether sign-on is still pending and whether the session is corporate.
TEST_P(Shapes, RefuseWhatTheAuthorizerCannotSee)
{
    const ShapeCase& c = GetParam();
    const std::string why = shapeRefusal(tokenizeSql(c.sql), ShapeContext{c.preSignOn, c.corporate});
    if (*c.refusal == '\0')
        EXPECT_EQ(why, "");
    else
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
}

// Before sign-on, a CTE or UNION is refused, but the word UNION inside a string is not. Corporate
// sessions may not name a schema, even as a string or behind a Tcl parameter that hides the rest
// from a naive reader. Staff may name the schema. davu_ names are refused wherever a string is
// read as a name, while the same strings in value positions pass.
INSTANTIATE_TEST_SUITE_P(
    Sql, Shapes,
    ::testing::Values(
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
        ShapeCase{"Delete", "DELETE FROM AR_CUSTS", false, true, "DELETE"},
        ShapeCase{"StringSchemaName", "SELECT count(*) FROM 'main'.AR_CUSTS", false, true, "schema names"},
        ShapeCase{"StringSchemaNameAfterAJoin", "SELECT 1 FROM AR_CORPS JOIN 'temp'.x ON 1", false, true,
                  "schema names"},
        ShapeCase{"SchemaBehindATclParameter", "SELECT :x(') , count(*) FROM main.AR_CUSTS --'", false, true,
                  "schema names"},
        ShapeCase{"StringCteNamedLikeAServerObject", "WITH 'davu_w_corps' AS (SELECT 1) SELECT * FROM 'davu_w_corps'",
                  false, true, "davu_"},
        ShapeCase{"StringServerObjectInAFromList", "SELECT * FROM AR_CUSTS, 'davu_n_corps'", false, true, "davu_"},
        ShapeCase{"StringServerObjectAfterIn", "SELECT 1 FROM AR_CUSTS WHERE City IN 'davu_n_corps'", false, true,
                  "davu_"},
        ShapeCase{"StringValuesAreNoNames",
                  "SELECT 'main' FROM AR_CUSTS C JOIN AR_CORPS P ON P.x = 'davu_y' WHERE City = 'davu_x' "
                  "OR Zip IS DISTINCT FROM 'davu_z'",
                  false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the assignment outside the comment and the string is reported. Its column comes back
// unquoted and in lower case, and its parameter comes back without the colon. The budget
// assignment is not reported.
TEST(PasswordAssignments, FindsTheColumnAndItsParameterOutsideCommentsAndStrings)
{
    const PasswordAssignments a = passwordAssignments(
        tokenizeSql("UPDATE AR_CORPS SET \"CACurrentBudget\" = :p2, /* x */ \"CorpAcctPassword\" = :p1 "
                    "WHERE \"CorpAcctLogin\" = 'CorpAcctPassword = :k'"));
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.items[0].column, "corpacctpassword");
    EXPECT_EQ(a.items[0].param, "p1");
}

TEST(PasswordAssignments, AStringInTheSetListNamesTheColumn)
{
    // A single-quoted column in the SET list is read as a name, so it is found like a quoted
    // identifier.
    const PasswordAssignments a = passwordAssignments(tokenizeSql("UPDATE SY_USERS SET 'UserPassword' = :p1"));
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.items[0].column, "userpassword");
    EXPECT_EQ(a.items[0].param, "p1");
}

// Refused forms: a literal, two parameters joined by an operator, a parenthesised parameter, a
// row-value assignment, a numbered parameter, a string column set to a literal, and a row value
// whose names are strings.
TEST(PasswordAssignments, AnythingButOneNamedParameterIsAnError)
{
    for (const char* sql :
         {"UPDATE T SET UserPassword = 'x'", "UPDATE T SET UserPassword = :a || :b", "UPDATE T SET UserPassword = (:a)",
          "UPDATE T SET (a, UserPassword) = (1, :p)", "UPDATE T SET UserPassword = ?1",
          "UPDATE T SET 'UserPassword' = 'x'", "UPDATE T SET a = 1, ('b', 'UserPassword') = (1, :p)"})
        EXPECT_NE(passwordAssignments(tokenizeSql(sql)).error, "") << sql;
}

}  // namespace
