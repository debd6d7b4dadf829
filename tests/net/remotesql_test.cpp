/*
 * Checks two SQL helpers. sqlParamNames lists the :name parameters that appear outside quoted text
 * and comments. buildRowUpdate turns a row's values as read, and as changed, into an UPDATE
 * statement with named parameters. Each table of cases feeds one TEST_P, and PrintTo plus the name
 * lambda label every case by its name. The before and after vectors follow kFields index by index,
 * so the fifth value belongs to the memo field.
 */
#include "core/errors.h"
#include "dataset/remotesql.h"

#include <gtest/gtest.h>

using namespace davu;

namespace {

// One parse case: the SQL text and the names expected back, in order of first appearance.
struct ParamCase {
    const char* name;
    const char* sql;
    QStringList expected;
};
void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.name; }

class ParamNames : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamNames, FoundOutsideQuotedText)
{
    // The result is compared as a whole QStringList, so both the order and the count of names
    // matter, not only which names are found.
    EXPECT_EQ(sqlParamNames(QString::fromUtf8(GetParam().sql)), GetParam().expected);
}

// RepeatedOnce shows that names are deduplicated without regard to case, keeping the first
// spelling: ":x" adds nothing after ":X". CastIsNoParam shows a doubled colon starts no name.
// ColonBeforeDigitIsNoParam shows a colon followed by a digit starts no name.
// UnterminatedQuoteHidesRest shows everything after an unclosed quote counts as literal text.
INSTANTIATE_TEST_SUITE_P(
    Sql, ParamNames,
    ::testing::Values(ParamCase{"None", "SELECT * FROM AR_CUSTS", {}},
                      ParamCase{"OneAtEnd", "SELECT * FROM AR_CUSTS T WHERE T.\"Cust Acct\" = :CustAcct", {"CustAcct"}},
                      ParamCase{
                          "InOrderOfAppearance", "WHERE a = :B and c = :A and d >= :HistDate", {"B", "A", "HistDate"}},
                      ParamCase{"RepeatedOnce", "WHERE a = :X or b = :x or c = :X", {"X"}},
                      ParamCase{"InsideSingleQuotes", "WHERE a = ':NotParam' and b = :Real", {"Real"}},
                      ParamCase{"DoubledQuoteInsideLiteral", "WHERE a = 'O'':Brien' and b = :Real", {"Real"}},
                      ParamCase{"InsideDoubleQuotes", "SELECT \"a:b\" FROM t WHERE x = :Y", {"Y"}},
                      ParamCase{"CastIsNoParam", "SELECT x::text FROM t WHERE y = :Z", {"Z"}},
                      ParamCase{"LineComment", "SELECT 1 -- :Gone\nWHERE a = :Kept", {"Kept"}},
                      ParamCase{"BlockComment", "SELECT /* :Gone */ 1 WHERE a = :Kept", {"Kept"}},
                      ParamCase{"DigitsAndUnderscore", "WHERE a = :Cust_Acct2", {"Cust_Acct2"}},
                      ParamCase{"ColonBeforeDigitIsNoParam", "SELECT '12' || :1 WHERE a = :Ok", {"Ok"}},
                      ParamCase{"LoneColonAtEnd", "SELECT 1 WHERE a = :", {}},
                      ParamCase{"UnterminatedQuoteHidesRest", "WHERE a = 'abc :X", {}},
                      ParamCase{"AcrossLines", "SELECT *\nFROM T\nWHERE a = :A\n   and b = :B", {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// before and after hold one row's values in kFields order. paramNames and paramValues run in
// parallel, position by position.
struct UpdateCase {
    const char* name;
    std::vector<Value> before;
    std::vector<Value> after;
    QString sql;  // empty: no statement
    std::vector<QString> paramNames;
    std::vector<Value> paramValues;
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

// "Order #" is the key, "Size Code" a key that may be null.
const std::vector<FieldDef> kFields{{"Order #", FieldType::String, 8},
                                    {"Size Code", FieldType::String, 5},
                                    {"Status Code", FieldType::String, 1},
                                    {"Status", FieldType::String, 10},
                                    {"Say \"hi\"", FieldType::Memo, 0}};

class RowUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(RowUpdate, SetsChangedFieldsOfTheRowAsRead)
{
    const auto& c = GetParam();
    // Every case updates table OB_ORCTL, keyed on "Order #" and "Size Code" in that order.
    const auto st = buildRowUpdate("OB_ORCTL", kFields, {"Order #", "Size Code"}, c.before, c.after);
    // An empty expected statement means no field differs between before and after, so
    // buildRowUpdate must return an empty optional.
    if (c.sql.isEmpty()) {
        EXPECT_FALSE(st.has_value());
        return;
    }
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(st->sql, c.sql);
    ASSERT_EQ(st->params.size(), c.paramNames.size());
    // Parameters are checked pairwise by position: the SET values p1, p2 and so on come first,
    // then the key values k1, k2 and so on.
    for (std::size_t i = 0; i < st->params.size(); ++i) {
        EXPECT_EQ(st->params[i].name, c.paramNames[i]);
        EXPECT_EQ(st->params[i].value, c.paramValues[i]);
    }
}

// In ReleaseOrder, fields 2 and 3 differ, giving p1 = "N" and p2 = "New Order", and the keys give
// k1 = "1001" and k2 = "L". In NullKeyComparedWithIsNull, the null "Size Code" becomes IS NULL and
// takes no parameter, so k2 does not exist. In ChangedKeyFindsTheRowByItsOldKey, p1 carries the
// new "2002" while k1 keeps the old "1001". In QuoteInFieldNameDoubled, the double quotes inside
// the identifier are doubled, and the changed text appears only as p1, never inside the SQL.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowUpdate,
    ::testing::Values(
        UpdateCase{
            "NothingChanged", {"1001", "L", "H", "Davu Hold", {}}, {"1001", "L", "H", "Davu Hold", {}}, {}, {}, {}},
        UpdateCase{"ReleaseOrder",
                   {"1001", "L", "H", "Davu Hold", {}},
                   {"1001", "L", "N", "New Order", {}},
                   "UPDATE \"OB_ORCTL\" SET \"Status Code\" = :p1, \"Status\" = :p2 "
                   "WHERE \"Order #\" = :k1 and \"Size Code\" = :k2",
                   {"p1", "p2", "k1", "k2"},
                   {"N", "New Order", "1001", "L"}},
        UpdateCase{"NullKeyComparedWithIsNull",
                   {"1001", {}, "H", "Davu Hold", {}},
                   {"1001", {}, "N", "Davu Hold", {}},
                   "UPDATE \"OB_ORCTL\" SET \"Status Code\" = :p1 WHERE \"Order #\" = :k1 and \"Size Code\" IS NULL",
                   {"p1", "k1"},
                   {"N", "1001"}},
        UpdateCase{"ChangedKeyFindsTheRowByItsOldKey",
                   {"1001", "L", "H", "Davu Hold", {}},
                   {"2002", "L", "H", "Davu Hold", {}},
                   "UPDATE \"OB_ORCTL\" SET \"Order #\" = :p1 WHERE \"Order #\" = :k1 and \"Size Code\" = :k2",
                   {"p1", "k1", "k2"},
                   {"2002", "1001", "L"}},
        UpdateCase{"SetToNull",
                   {"1001", "L", "H", "Davu Hold", {}},
                   {"1001", "L", "H", {}, {}},
                   "UPDATE \"OB_ORCTL\" SET \"Status\" = :p1 WHERE \"Order #\" = :k1 and \"Size Code\" = :k2",
                   {"p1", "k1", "k2"},
                   {{}, "1001", "L"}},
        UpdateCase{"QuoteInFieldNameDoubled",
                   {"1001", "L", "H", "Davu Hold", {}},
                   {"1001", "L", "H", "Davu Hold", "x'; DROP TABLE t; --"},
                   "UPDATE \"OB_ORCTL\" SET \"Say \"\"hi\"\"\" = :p1 WHERE \"Order #\" = :k1 and \"Size Code\" = :k2",
                   {"p1", "k1", "k2"},
                   {"x'; DROP TABLE t; --", "1001", "L"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both calls must throw DataError. The first passes an empty key list. The second passes "Order",
// which matches no field, because only the exact "Order #" or a different-case spelling of it
// counts.
TEST(RowUpdateKeys, MissingOrUnknownKeyFieldIsAnError)
{
    const std::vector<Value> before{"1001", "L", "H", "Davu Hold", {}};
    const std::vector<Value> after{"1001", "L", "N", "Davu Hold", {}};
    EXPECT_THROW(buildRowUpdate("OB_ORCTL", kFields, {}, before, after), DataError);
    EXPECT_THROW(buildRowUpdate("OB_ORCTL", kFields, {"Order"}, before, after), DataError);
}

// "order #" finds "Order #", but the WHERE clause uses the field's own spelling. With a single key
// there is a single condition, k1.
TEST(RowUpdateKeys, KeyNamesMatchWithoutRegardToCase)
{
    const std::vector<Value> before{"1001", "L", "H", "Davu Hold", {}};
    const std::vector<Value> after{"1001", "L", "N", "Davu Hold", {}};
    const auto st = buildRowUpdate("OB_ORCTL", kFields, {"order #"}, before, after);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->sql, "UPDATE \"OB_ORCTL\" SET \"Status Code\" = :p1 WHERE \"Order #\" = :k1");
}

}  // namespace
