// What the budget boxes show and read, in the English (United States) and German
// (Germany) locales.
#include "core/currency.h"
#include "ui/kit/fieldbox.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::ui;

namespace {

// Both locales are built once and shared by every row. The English one uses a point for decimals
// and a comma for grouping, the German one the reverse.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// One row of the display table: a stored amount and the exact text the box must show for it in
// each locale.
struct ShownCase {
    const char* name;
    // For example, 12345678 units is 1234.5678 and -50 units is -0.005.
    std::int64_t units;  // ten-thousandths
    const char* english;
    const char* german;
};

// gtest prints a parameter through PrintTo, so a failing row is reported by its name rather than
// as raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

// Up to four decimals are shown, at least two are always shown, and only zeros past the second
// decimal are dropped. So 12345000 units (1234.5000) shows as 1234.50. No grouping separator
// appears, even for ten-digit amounts.
const ShownCase kShown[] = {
    {"FourDecimalsShownWhole", 12345678, "1234.5678", "1234,5678"},
    {"ThirdDecimalKept", 1001250, "100.125", "100,125"},
    {"TwoDecimalsAtLeast", 120000000, "12000.00", "12000,00"},
    {"TrailingZerosBeyondTwoDropped", 12345000, "1234.50", "1234,50"},
    {"Negative", -50, "-0.005", "-0,005"},
    {"NoGroupingEvenWhenLarge", 12345678900000, "1234567890.00", "1234567890,00"},
};

class BoxShows : public testing::TestWithParam<ShownCase> {};

TEST_P(BoxShows, TheStoredValueExactly)
{
    const ShownCase& c = GetParam();
    const Value v(Currency::fromUnits(c.units));
    // The same stored value is formatted for both locales.
    EXPECT_EQ(boxText(v, FieldType::Currency, kEnglish), QString::fromLatin1(c.english));
    EXPECT_EQ(boxText(v, FieldType::Currency, kGerman), QString::fromLatin1(c.german));
    // What a box shows reads back as the same value.
    EXPECT_EQ(parseBox(QString::fromLatin1(c.english), FieldType::Currency, kEnglish), v);
    // Each shown text must parse back to an identical Value in its own locale, so nothing shown is
    // rounded away.
    EXPECT_EQ(parseBox(QString::fromLatin1(c.german), FieldType::Currency, kGerman), v);
}

INSTANTIATE_TEST_SUITE_P(Table, BoxShows, testing::ValuesIn(kShown),
                         [](const testing::TestParamInfo<ShownCase>& i) { return std::string(i.param.name); });

// One typed input and its expected outcome. When units is empty the input must be refused, and the
// warning must then match word for word. The empty default only matters for accepted rows.
struct ReadCase {
    const char* name;
    const QLocale* locale;
    const char* typed;
    std::optional<std::int64_t> units;  // nullopt: refused
    const char* warning = "";
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// A single group separator followed by exactly three digits and no decimal part is refused as
// ambiguous. Several groups are read as grouping: "1.234.567" in German is 1234567, which is
// 12345670000 units. A separator that is not followed by three digits, or a second decimal
// separator, is not a valid amount.
const ReadCase kRead[] = {
    {"EnglishDecimals", &kEnglish, "1500.25", 15002500},
    {"GermanDecimals", &kGerman, "1500,25", 15002500},
    {"GermanPointIsNotADecimalPoint", &kGerman, "1.5", std::nullopt, "'1.5' is not a valid amount."},
    {"GermanThousandsWithoutDecimalsIsAmbiguous", &kGerman, "1.500", std::nullopt,
     "'1.500' could mean 1500 or 1,5: type the amount without thousands separators."},
    {"EnglishThousandsWithoutDecimalsIsAmbiguous", &kEnglish, "1,500", std::nullopt,
     "'1,500' could mean 1500 or 1.5: type the amount without thousands separators."},
    {"GermanGroupedWithDecimals", &kGerman, "1.500,5", 15005000},
    {"EnglishGroupedWithDecimals", &kEnglish, "1,250.50", 12505000},
    {"SeveralGroupsAreNoDecimals", &kGerman, "1.234.567", 12345670000},
    {"MisplacedGroup", &kEnglish, "12,50", std::nullopt, "'12,50' is not a valid amount."},
    {"GermanTypedWithPointDecimals", &kGerman, "1500.00", std::nullopt, "'1500.00' is not a valid amount."},
    {"TwoDecimalSeparators", &kEnglish, "1.2.3", std::nullopt, "'1.2.3' is not a valid amount."},
    {"FiveDecimals", &kEnglish, "1.23456", std::nullopt, "'1.23456' has more than four decimals."},
    {"NegativeGerman", &kGerman, "-12,5", -125000},
    {"LeadingPlus", &kEnglish, "+7", 70000},
    {"DecimalsOnly", &kEnglish, ".5", 5000},
    {"SignAlone", &kEnglish, "-", std::nullopt, "'-' is not a valid amount."},
    {"Words", &kEnglish, "lots", std::nullopt, "'lots' is not a valid amount."},
    {"SpacesAroundAreIgnored", &kGerman, "  3,75 ", 37500},
};

class BoxReads : public testing::TestWithParam<ReadCase> {};

TEST_P(BoxReads, InTheUsersLocale)
{
    const ReadCase& c = GetParam();
    QString warning;
    // The warning pointer is passed so the text of a refusal can be checked.
    const auto v = parseBox(QString::fromUtf8(c.typed), FieldType::Currency, *c.locale, &warning);
    if (c.units) {
        // ASSERT stops the test before *v is read when parsing failed, and prints the warning it
        // gave.
        ASSERT_TRUE(v.has_value()) << warning.toStdString();
        EXPECT_EQ(*v, Value(Currency::fromUnits(*c.units)));
    } else {
        // A refused input yields no value at all, not a null Value.
        EXPECT_FALSE(v.has_value());
        EXPECT_EQ(warning, QString::fromUtf8(c.warning));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoxReads, testing::ValuesIn(kRead),
                         [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// Blank input is not refused: it reads as a null Value, which stands for an empty field.
TEST(BoxReadsEmpty, AsNull) { EXPECT_EQ(parseBox(QStringLiteral("  "), FieldType::Currency, kGerman), Value()); }

}  // namespace
