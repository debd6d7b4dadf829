/*
 * Checks the helpers of the zsql command-line tool. appendField writes a Value as one
 * tab-separated output field. appendRawField writes the same field from a cell read off the wire,
 * and it must produce identical bytes. parseParamValue types a parameter by its prefix, parseArgs
 * accepts or refuses a whole command line, and helpText and usageText hold the help output. Each
 * Field case runs twice: once directly from the Value, and once after a round trip through
 * proto::Writer and proto::Reader.
 */
#include "tools/zsqlargs.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <string_view>
#include <utility>

using namespace davu;
using namespace davu::zsql;

namespace {

// One output case: the Value and the exact bytes its field must be.
struct FieldCase {
    const char* name;
    Value value;
    const char* text;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class Field : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Field, WrittenAsOneTabSeparatedField)
{
    // out starts empty, so the expected bytes show that appendField writes no separator of its
    // own. A null value and empty text both yield an empty field.
    QByteArray out;
    appendField(out, GetParam().value);
    EXPECT_EQ(out, QByteArray(GetParam().text));
}

// The same field from the cell as it lies in a received rows chunk.
TEST_P(Field, SameFromTheReceivedCell)
{
    // The value is serialized and then read back as a raw cell, without being decoded into a
    // Value.
    proto::Writer w;
    w.value(GetParam().value);
    proto::Reader r(w.buffer());
    // The prefilled "x\t" checks that appendRawField appends after existing bytes rather than
    // replacing them.
    QByteArray out("x\t");
    appendRawField(out, r.rawValue());
    EXPECT_EQ(out, QByteArray("x\t") + GetParam().text);
}

// Currency counts in ten-thousandths, so 12345000 units gives "1234.5000", and -50 units gives
// "-0.0050", which keeps its sign even though the whole part is zero. INT64_MIN cannot be negated
// within int64, and both the Currency and the integer forms of it must still print in full. Tab,
// newline, backslash and carriage return each become a backslash escape, and bytes become "\x"
// plus lowercase hex. The trailing "5" is a separate literal because a C++ hex escape would
// otherwise swallow it as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Values, Field,
    ::testing::Values(FieldCase{"NullIsEmpty", Value(), ""}, FieldCase{"Integer", Value(std::int64_t(-42)), "-42"},
                      FieldCase{"DoubleShortestExact", Value(0.1), "0.1"},
                      FieldCase{"CurrencyFourDecimals", Value(Currency::fromUnits(12345000)), "1234.5000"},
                      FieldCase{"NegativeCurrencyBelowOne", Value(Currency::fromUnits(-50)), "-0.0050"},
                      FieldCase{"DateIso", Value(QDate(2024, 2, 9)), "2024-02-09"},
                      FieldCase{"PlainText", Value("Acme Stores"), "Acme Stores"},
                      FieldCase{"TabNewlineBackslashEscaped", Value("a\tb\nc\\d\re"), "a\\tb\\nc\\\\d\\re"},
                      FieldCase{"NonAsciiAsUtf8", Value(QString::fromUtf8("Caf\u00e9 \u20ac5")),
                                "Caf\xc3\xa9 \xe2\x82\xac"
                                "5"},
                      FieldCase{"BytesAsHex", Value(QByteArray("\x01\xff", 2)), "\\x01ff"},
                      FieldCase{"EmptyText", Value(""), ""},
                      FieldCase{"MostNegativeCurrency", Value(Currency::fromUnits(INT64_MIN)), "-922337203685477.5808"},
                      FieldCase{"NegativeWholeNumber", Value(std::int64_t(INT64_MIN)), "-9223372036854775808"},
                      FieldCase{"NonAsciiNextToEscapes", Value(QString::fromUtf8("\u00e9\t\\\u00fc\n")),
                                "\xc3\xa9\\t\\\\\xc3\xbc\\n"},
                      FieldCase{"FirstDayOfYearOne", Value(QDate(1, 1, 1)), "0001-01-01"},
                      FieldCase{"LeapDay", Value(QDate(2000, 2, 29)), "2000-02-29"},
                      FieldCase{"DayAfterLeapDay", Value(QDate(2024, 3, 1)), "2024-03-01"},
                      FieldCase{"CenturyWithoutLeapDay", Value(QDate(1900, 3, 1)), "1900-03-01"},
                      FieldCase{"NewYearsEve", Value(QDate(2026, 12, 31)), "2026-12-31"},
                      FieldCase{"ProlepticBeforeTheCalendarReform", Value(QDate(1582, 10, 4)), "1582-10-04"},
                      FieldCase{"LastDayOfYear9999", Value(QDate(9999, 12, 31)), "9999-12-31"}),
    [](const auto& info) { return std::string(info.param.name); });

// A received date comes out as the date itself writes it, every day of a whole
// 400-year cycle of the calendar and of the years at both ends of the range.
TEST(RawDate, EveryDayAsTheDateWritesIt)
{
    // The first range spans one full 400-year Gregorian cycle, from 1-01-01 through 401-01-01
    // inclusive. The second covers the last years up to 9999-12-31.
    for (const auto& [from, to] :
         {std::pair{QDate(1, 1, 1), QDate(401, 1, 1)}, std::pair{QDate(9599, 1, 1), QDate(9999, 12, 31)}}) {
        // Each step is one Julian day number. A raw Date cell carries that number directly in num.
        for (std::int64_t jd = from.toJulianDay(); jd <= to.toJulianDay(); ++jd) {
            QByteArray expected;
            // The expected bytes come from appendField on the same date, so the raw path must
            // agree with the Value path on every day.
            appendField(expected, Value(QDate::fromJulianDay(jd)));
            proto::RawValue raw;
            raw.type = ValueType::Date;
            raw.num = jd;
            QByteArray out;
            appendRawField(out, raw);
            // ASSERT stops the test at the first wrong day and prints its Julian day, instead of
            // reporting thousands of failures.
            ASSERT_EQ(out, expected) << "Julian day " << jd;
        }
    }
}

// Text bytes that are not UTF-8 come out as a Value's text would: each bad
// byte as U+FFFD, escapes as usual.
struct RawTextCase {
    // The bytes sent and the exact bytes expected out. string_view keeps any embedded zero byte as
    // part of the length.
    const char* name;
    std::string_view sent;
    std::string_view text;
};
void PrintTo(const RawTextCase& c, std::ostream* os) { *os << c.name; }

class RawText : public ::testing::TestWithParam<RawTextCase> {};

TEST_P(RawText, WrittenAsTheDecodedText)
{
    proto::Writer w;
    // textValue writes the bytes exactly as given, so text that is not valid UTF-8 can reach the
    // reader.
    w.textValue(GetParam().sent.data(), GetParam().sent.size());
    proto::Reader r(w.buffer());
    QByteArray out;
    appendRawField(out, r.rawValue());
    // The explicit length keeps a zero byte in the expected output rather than ending the string
    // there.
    EXPECT_EQ(out, QByteArray(GetParam().text.data(), qsizetype(GetParam().text.size())));
}

// StrayByteAfterTab shows that the replacement of a bad byte and the escaping of the tab both
// apply in one field. NulKept shows a zero byte passes through unescaped.
INSTANTIATE_TEST_SUITE_P(Bytes, RawText,
                         ::testing::Values(RawTextCase{"ValidUtf8AsSent", "Caf\xc3\xa9", "Caf\xc3\xa9"},
                                           RawTextCase{"StrayByte", "ab\xff", "ab\xef\xbf\xbd"},
                                           RawTextCase{"StrayByteAfterTab", "a\t\xff", "a\\t\xef\xbf\xbd"},
                                           RawTextCase{"NulKept", std::string_view("a\0b", 3),
                                                       std::string_view("a\0b", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

// One parameter case: the command-line text and the typed Value it must become.
struct ParamCase {
    const char* name;
    const char* text;
    Value value;
};
void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.name; }

class ParamValue : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamValue, TypedByPrefix) { EXPECT_EQ(parseParamValue(QString::fromUtf8(GetParam().text)), GetParam().value); }

// The date:, int: and num: prefixes choose the type. An unknown prefix such as time: leaves the
// whole text, prefix included, as text.
INSTANTIATE_TEST_SUITE_P(Prefixes, ParamValue,
                         ::testing::Values(ParamCase{"Text", "ACME", Value("ACME")},
                                           ParamCase{"Date", "date:2024-12-31", Value(QDate(2024, 12, 31))},
                                           ParamCase{"Int", "int:-7", Value(std::int64_t(-7))},
                                           ParamCase{"Num", "num:2.5", Value(2.5)},
                                           ParamCase{"UnknownPrefixStaysText", "time:10:00", Value("time:10:00")},
                                           ParamCase{"EmptyText", "", Value("")}),
                         [](const auto& info) { return std::string(info.param.name); });

// A known prefix whose rest does not read throws UsageError instead of falling back to text. The
// three cases are month 13, a fraction given as int, and letters given as num.
TEST(ParamValueErrors, TypedValueThatDoesNotReadIsRefused)
{
    for (const char* bad : {"date:2024-13-01", "int:4.5", "num:abc"})
        EXPECT_THROW(parseParamValue(QString::fromUtf8(bad)), UsageError) << bad;
}

// Host, port, user and --password-stdin form a complete connection part with no request, so each
// case adds -c or --coded or leaves the request out.
const QStringList kBase{"--host", "localhost", "--port", "9400", "--user", "ACME", "--password-stdin"};

struct BadArgsCase {
    const char* name;
    QStringList args;
};
void PrintTo(const BadArgsCase& c, std::ostream* os) { *os << c.name; }

class BadArgs : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(BadArgs, RefusedWithUsageError) { EXPECT_THROW(parseArgs(GetParam().args), UsageError); }

// The refused cases cover: neither request and both requests together; a password on the command
// line; a missing --password-stdin; a port above 65535; a --param with nothing before "="; --text
// given with an SQL request; -c with no value after it; and an unknown option.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, BadArgs,
    ::testing::Values(
        BadArgsCase{"NoRequest", kBase},
        BadArgsCase{"BothRequests", kBase + QStringList{"-c", "SELECT 1", "--coded", "9399"}},
        BadArgsCase{"PasswordOnCommandLine", kBase + QStringList{"--password", "x", "-c", "SELECT 1"}},
        BadArgsCase{"PasswordStdinMissing", {"--host", "h", "--port", "1", "--user", "u", "-c", "SELECT 1"}},
        BadArgsCase{"PortOutOfRange", {"--host", "h", "--port", "70000", "--user", "u", "--password-stdin", "-c", "x"}},
        BadArgsCase{"ParamWithoutName", kBase + QStringList{"-c", "SELECT 1", "--param", "=1"}},
        BadArgsCase{"CodedParamWithSql", kBase + QStringList{"-c", "SELECT 1", "--text", "x"}},
        BadArgsCase{"IntThatIsNoNumber", kBase + QStringList{"--coded", "9399", "--int", "x"}},
        BadArgsCase{"ValueMissing", kBase + QStringList{"-c"}},
        BadArgsCase{"UnknownOption", kBase + QStringList{"-c", "SELECT 1", "--verbose"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoodArgs, SqlWithTypedParameters)
{
    // A timeout of 2.5 seconds is stored as a count of 2500. --param splits at the first "=", so
    // "A=x=y" gives value "x=y". A leading colon on ":B" is dropped from the name. With no --app
    // given, app takes its default.
    const auto o = parseArgs(kBase
                             + QStringList{"--ca", "ca.pem", "--timeout", "2.5", "-c", "SELECT :A, :B", "--param",
                                           "A=x=y", "--param", ":B=int:3"});
    EXPECT_EQ(o.caFile, "ca.pem");
    EXPECT_EQ(o.timeout.count(), 2500);
    EXPECT_EQ(o.app, "ZCorpAcct");
    ASSERT_EQ(o.params.size(), 2u);
    EXPECT_EQ(o.params[0].first, "A");
    EXPECT_EQ(o.params[0].second, Value("x=y"));
    EXPECT_EQ(o.params[1].first, "B");
    EXPECT_EQ(o.params[1].second, Value(std::int64_t(3)));
}

TEST(GoodArgs, CodedRequestKeepsParameterOrder)
{
    // The coded parameters keep the order in which --int and --text appeared, and --app replaces
    // the default app.
    const auto o =
        parseArgs(kBase + QStringList{"--app", "ZonveyAR", "--coded", "9399", "--int", "5", "--text", "DEMO"});
    EXPECT_TRUE(o.coded);
    EXPECT_EQ(o.code, 9399);
    EXPECT_EQ(o.app, "ZonveyAR");
    EXPECT_EQ(o.codedParams, (std::vector<Value>{Value(std::int64_t(5)), Value("DEMO")}));
}

TEST(GoodArgs, HelpWinsOverAnIncompleteCommandLine)
{
    // --help sets help even though the port and user are missing and --password would otherwise be
    // refused. Without --help, a complete line leaves help false.
    EXPECT_TRUE(parseArgs({"--host", "h", "--help", "--password", "x"}).help);
    EXPECT_FALSE(parseArgs(kBase + QStringList{"-c", "SELECT 1"}).help);
}

TEST(HelpText, ListsEachFormOnceInTheUsageAndOnceWithItsSummary)
{
    // The help text begins with the usage text, which has three lines. The -c form's line appears
    // twice: once in the usage and once above its summary.
    const QString help = helpText();
    EXPECT_TRUE(help.startsWith(usageText()));
    EXPECT_EQ(usageText().count(u'\n'), 3) << usageText().toStdString();
    EXPECT_TRUE(help.contains(u"\nzsql --help\n    prints this text.\n"_qs)) << help.toStdString();
    EXPECT_EQ(help.count(u"-c SQL [--param NAME=VALUE ...]\n"_qs), 2) << help.toStdString();
}

}  // namespace
