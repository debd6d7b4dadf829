// Declared column types of the schema and the field types clients receive.
#include "server/sqlvalues.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::server;

namespace {

struct DeclCase {
    const char* name;
    const char* decl;
    FieldType type;
    int size;
};

class DeclaredTypes : public ::testing::TestWithParam<DeclCase> {};

TEST_P(DeclaredTypes, MapToFieldTypes)
{
    const auto c = columnFromDeclType(QStringLiteral("F"), GetParam().decl);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->type, GetParam().type);
    EXPECT_EQ(c->size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Schema, DeclaredTypes, ::testing::Values(
    DeclCase{"Varchar", "VARCHAR(30)", FieldType::String, 30},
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

TEST(DeclaredTypes, UnknownOrMissingDeclarationsAreLeftToTheFirstRow)
{
    EXPECT_FALSE(columnFromDeclType(QStringLiteral("F"), nullptr).has_value());
    EXPECT_FALSE(columnFromDeclType(QStringLiteral("F"), "").has_value());
    EXPECT_FALSE(columnFromDeclType(QStringLiteral("F"), "GEOMETRY").has_value());
}

struct PasswordNameCase {
    const char* name;
    QString column;
    bool hidden;
};

class PasswordNames : public ::testing::TestWithParam<PasswordNameCase> {};

TEST_P(PasswordNames, AreRecognisedInAnyCase)
{
    EXPECT_EQ(isPasswordColumn(GetParam().column), GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(Columns, PasswordNames, ::testing::Values(
    PasswordNameCase{"CorporatePassword", QStringLiteral("CorpAcctPassword"), true},
    PasswordNameCase{"StaffPassword", QStringLiteral("UserPassword"), true},
    PasswordNameCase{"UpperCase", QStringLiteral("PASSWORD"), true},
    PasswordNameCase{"Login", QStringLiteral("CorpAcctLogin"), false},
    PasswordNameCase{"PassThrough", QStringLiteral("PassThrough"), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
