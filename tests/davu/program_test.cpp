// The davu program's own answers to its command line: --help, --version and a bad
// command line, run as a user would run them. The platform plugin is set to one
// that does not exist, so that opening a window would end the program abnormally.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome davu(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"no-such-platform"_qs);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DAVU_BINARY), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// The usage part of --help: the lines up to the first empty one.
QString usageOf(const QString& help) { return help.left(help.indexOf(u"\n\n") + 1); }

TEST(Program, HelpPrintsEveryFormAndExitsWithoutAWindow)
{
    const Outcome r = davu({u"--help"_qs});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(u"usage: davu [SITE] [--app NAME] [--ca FILE]\n"_qs)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"       davu --version\n"_qs)) << r.out.toStdString();
    EXPECT_EQ(r.err, QString());
}

TEST(Program, VersionPrintsTheVersion)
{
    const Outcome r = davu({u"--version"_qs});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, u"davu " DAVU_VERSION "\n"_qs);
}

// Every form of --help is in the README's command-line section, one line each, and
// the README gives no form that the program does not know.
TEST(Program, UsageMatchesTheReadme)
{
    QFile readme(QStringLiteral(DAVU_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QStringList documented;
    static const QRegularExpression form(u"^    (davu( .*)?)$"_qs);
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        const auto m = form.match(line);
        if (m.hasMatch())
            documented << m.captured(1).trimmed().replace(QRegularExpression(u" +"_qs), u" "_qs);
    }
    QStringList printed;
    for (QString line : usageOf(davu({u"--help"_qs}).out).split(u'\n', Qt::SkipEmptyParts))
        printed << line.remove(QRegularExpression(u"^(usage:)? +"_qs));
    EXPECT_EQ(documented.join(u'\n').toStdString(), printed.join(u'\n').toStdString());
}

struct BadCase {
    const char* name;
    QStringList args;
    const char* firstLine;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const BadCase kBad[] = {
    {"UnknownOption", {u"--no-such-option"_qs}, "davu: unknown option --no-such-option"},
    {"UnknownShortOption", {u"-h"_qs}, "davu: unknown option -h"},
    {"SecondSite", {u"abc"_qs, u"def"_qs}, "davu: unexpected argument \"def\""},
    {"ExportWithoutPassword",
     {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs},
     "davu: --export needs --password-stdin"},
    {"ExportBadDate",
     {u"--export"_qs, u"d"_qs, u"--user"_qs, u"u"_qs, u"--password-stdin"_qs, u"--as-of"_qs, u"2024-13-01"_qs},
     "davu: --as-of needs a date as YYYY-MM-DD, not \"2024-13-01\"."},
};

class BadCommandLine : public testing::TestWithParam<BadCase> {};

// One line saying what is wrong, then the usage, on standard error; exit 2.
TEST_P(BadCommandLine, SaysWhatIsWrongThenTheUsage)
{
    const BadCase& c = GetParam();
    const Outcome r = davu(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    const QString usage = usageOf(davu({u"--help"_qs}).out);
    EXPECT_EQ(r.err.toStdString(), (QString::fromUtf8(c.firstLine) + u'\n' + usage).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, BadCommandLine, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
