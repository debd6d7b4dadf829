// The command line's parser against a table of forms like the program's, with two
// more forms of the kind other modes add (a value with "|" and a form without a
// site), so that adding a form is shown to need nothing but its entry.
#include "davu/commandline.h"

#include <gtest/gtest.h>

namespace davu::cli {
namespace {

// Written by each test mode's run callback with that mode's index, which the callback also
// returns.
int ran = -1;

const std::vector<Mode>& testModes()
{
    // Four forms, in the order usageText lists them. The third carries extra exit-status text that
    // help appends after the shared codes, and the fourth takes no site. The table is static so
    // that parse can return a pointer into it, which Parses compares by address.
    static const std::vector<Mode> modes = {
        {u"[SITE] [--ca FILE]"_qs, u"the window"_qs, AppKind::Widgets, [](const Invocation&) { return ran = 0; }},
        {u"[SITE] --export DIR --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]"_qs, u"export"_qs,
         AppKind::Console, [](const Invocation&) { return ran = 1; }},
        {u"[SITE] --pdf invoice:N|statement:A --out FILE [--ca FILE]"_qs, u"a document"_qs, AppKind::Gui,
         [](const Invocation&) { return ran = 2; }, u"3 not on file, 4 sign-on refused"_qs},
        {u"--stamp FILE [--dry-run]"_qs, u"no site"_qs, AppKind::Console, [](const Invocation&) { return ran = 3; }},
    };
    return modes;
}

// The name doubles as the generated test name, so each must be a unique identifier.
struct Case {
    const char* name;
    QStringList args;
    Parsed::Action action;
    int mode = -1;        // index into testModes() for Run
    QString siteOrError;  // Run: the site; Usage: the error
    QStringList options;  // Run: "name=value" for every option given
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using A = Parsed::Action;
const Case kCases[] = {
    {"NoArgumentsOpenTheWindow", {}, A::Run, 0, {}, {}},
    {"SiteAloneOpensTheWindow", {u"abc"_qs}, A::Run, 0, u"abc"_qs, {}},
    {"CaWithSpaceOrEquals",
     {u"--ca"_qs, u"x.pem"_qs, u"127.0.0.1:9400"_qs},
     A::Run,
     0,
     u"127.0.0.1:9400"_qs,
     {u"--ca=x.pem"_qs}},
    {"CaWithEqualsSign", {u"--ca=x.pem"_qs}, A::Run, 0, {}, {u"--ca=x.pem"_qs}},
    {"ExportWithEverything",
     {u"S"_qs, u"--export"_qs, u"out"_qs, u"--user"_qs, u"bob"_qs, u"--password-stdin"_qs, u"--as-of=2024-03-15"_qs},
     A::Run,
     1,
     u"S"_qs,
     {u"--as-of=2024-03-15"_qs, u"--export=out"_qs, u"--password-stdin="_qs, u"--user=bob"_qs}},
    {"ValueWithBarInItsPlaceholder",
     {u"--pdf"_qs, u"invoice:7"_qs, u"--out"_qs, u"a.pdf"_qs},
     A::Run,
     2,
     {},
     {u"--out=a.pdf"_qs, u"--pdf=invoice:7"_qs}},
    {"FormWithoutSite", {u"--dry-run"_qs, u"--stamp"_qs, u"f"_qs}, A::Run, 3, {}, {u"--dry-run="_qs, u"--stamp=f"_qs}},
    {"HelpWinsWherever", {u"abc"_qs, u"--no-such"_qs, u"--help"_qs}, A::Help, -1, {}, {}},
    {"VersionWinsWherever", {u"--export"_qs, u"--version"_qs}, A::Version, -1, {}, {}},
    {"UnknownOption", {u"--no-such-option"_qs}, A::Usage, -1, u"unknown option --no-such-option"_qs, {}},
    {"UnknownOptionWithValue", {u"--frob=1"_qs}, A::Usage, -1, u"unknown option --frob"_qs, {}},
    {"SingleDashIsAnOptionNotASite", {u"-h"_qs}, A::Usage, -1, u"unknown option -h"_qs, {}},
    {"ExportNeedsUser",
     {u"--export"_qs, u"d"_qs, u"--password-stdin"_qs},
     A::Usage,
     -1,
     u"--export needs --user NAME"_qs,
     {}},
    {"ExportNeedsPasswordStdin",
     {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs},
     A::Usage,
     -1,
     u"--export needs --password-stdin"_qs,
     {}},
    {"ExportNeedsItsFolder",
     {u"--user"_qs, u"u"_qs, u"--password-stdin"_qs, u"--export"_qs},
     A::Usage,
     -1,
     u"--export needs a value (--export DIR)"_qs,
     {}},
    {"OptionIsNoValue",
     {u"--export"_qs, u"--user"_qs, u"u"_qs},
     A::Usage,
     -1,
     u"--export needs a value (--export DIR)"_qs,
     {}},
    {"EmptyValue", {u"--ca="_qs}, A::Usage, -1, u"--ca needs a value (--ca FILE)"_qs, {}},
    {"FlagTakesNoValue", {u"--password-stdin=yes"_qs}, A::Usage, -1, u"--password-stdin takes no value"_qs, {}},
    {"ModeOptionWithoutItsMode", {u"--user"_qs, u"u"_qs}, A::Usage, -1, u"--user is used only with --export"_qs, {}},
    {"OptionOfAnotherMode",
     {u"--pdf"_qs, u"invoice:1"_qs, u"--out"_qs, u"f"_qs, u"--as-of"_qs, u"2024-01-01"_qs},
     A::Usage,
     -1,
     u"--as-of does not go with --pdf"_qs,
     {}},
    {"TwoModes",
     {u"--export"_qs, u"d"_qs, u"--pdf"_qs, u"invoice:1"_qs},
     A::Usage,
     -1,
     u"--export and --pdf cannot be used together"_qs,
     {}},
    {"TwoSites", {u"abc"_qs, u"def"_qs}, A::Usage, -1, u"unexpected argument \"def\""_qs, {}},
    {"OptionTwice", {u"--ca"_qs, u"a"_qs, u"--ca"_qs, u"b"_qs}, A::Usage, -1, u"--ca is given twice"_qs, {}},
    {"SiteForAFormWithoutOne",
     {u"abc"_qs, u"--stamp"_qs, u"f"_qs},
     A::Usage,
     -1,
     u"--stamp takes no site argument (\"abc\")"_qs,
     {}},
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, Parses)
{
    const Case& c = GetParam();
    const Parsed p = parse(testModes(), c.args);
    // Actions are compared as ints so that a mismatch prints numbers; the parser's error is shown
    // to explain an unexpected action.
    ASSERT_EQ(int(p.action), int(c.action)) << p.error.toStdString();
    if (c.action == A::Usage) {
        EXPECT_EQ(p.error, c.siteOrError);
        return;
    }
    // Help and Version carry no mode or options to check.
    if (c.action != A::Run)
        return;
    // The chosen mode must be the very entry in the static table, compared by address.
    ASSERT_EQ(p.mode, &testModes()[std::size_t(c.mode)]);
    EXPECT_EQ(p.invocation.site, c.siteOrError);
    QStringList got;
    // Options become key=value strings and are sorted, so the expected list does not depend on the
    // map's iteration order.
    for (auto it = p.invocation.options.begin(); it != p.invocation.options.end(); ++it)
        got << it.key() + u'=' + it.value();
    got.sort();
    EXPECT_EQ(got, c.options);
    // Running the chosen mode returns its index, which shows the callback belongs to that entry.
    EXPECT_EQ(p.mode->run(p.invocation), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineText, UsageListsEveryFormThenHelpAndVersion)
{
    // The first form follows "usage: davu ", later forms are aligned beneath it, and --help and
    // --version close the list.
    EXPECT_EQ(usageText(testModes()),
              u"usage: davu [SITE] [--ca FILE]\n"
              u"       davu [SITE] --export DIR --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]\n"
              u"       davu [SITE] --pdf invoice:N|statement:A --out FILE [--ca FILE]\n"
              u"       davu --stamp FILE [--dry-run]\n"
              u"       davu --help\n"
              u"       davu --version\n"_qs);
}

TEST(CommandLineText, HelpStartsWithTheUsageAndDescribesEachForm)
{
    const QString help = helpText(testModes());
    EXPECT_TRUE(help.startsWith(usageText(testModes())));
    // Each form is repeated on its own line after the usage block, with its description indented
    // four spaces beneath it.
    EXPECT_TRUE(help.contains(u"\ndavu --stamp FILE [--dry-run]\n    no site\n"_qs)) << help.toStdString();
}

TEST(CommandLineText, EachFormSaysItsOwnExitStatuses)
{
    const QString help = helpText(testModes());
    // The shared statuses 0, 1 and 2 come before the form's own text, so 3 and 4 keep the meanings
    // that form gives them. The negative check that follows makes sure none of that text was
    // renumbered into the shared list.
    EXPECT_TRUE(
        help.contains(u"    a document\n    Exit codes: 0 done, 1 failed, 2 bad command line, 3 not on file, "
                      u"4 sign-on refused.\n"_qs))
        << help.toStdString();
    EXPECT_FALSE(help.contains(u"3 sign-on refused"_qs)) << "no form here refuses with 3: " << help.toStdString();
}

TEST(CommandLineText, SessionArgumentsAreTheSiteAndCaOnly)
{
    const Parsed p = parse(testModes(), {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs, u"--password-stdin"_qs,
                                         u"--ca=c.pem"_qs, u"abc"_qs});
    ASSERT_EQ(int(p.action), int(A::Run)) << p.error.toStdString();
    // Only the site and --ca pass on. They are separate arguments with the site first, although it
    // was given last, and --ca=c.pem is split into name and value.
    EXPECT_EQ(p.invocation.sessionArgs(), (QStringList{u"abc"_qs, u"--ca"_qs, u"c.pem"_qs}));
}

}  // namespace
}  // namespace davu::cli
