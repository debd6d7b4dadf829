/*
 * Table-driven checks of small string helpers: splitting at a delimiter, ending paths with a
 * slash, cleaning codes, comparing addresses with a local prefix and quoting SQL text. Each table
 * row carries a name that is streamed into failures. The temporary-name tests use real temporary
 * folders, so they can check that names avoid existing files. They also check that the function
 * gives up with an error once every candidate is taken.
 */
#include "core/text.h"

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace davu {
namespace {

// When the delimiter is not found, the outputs must stay untouched, so the expected values are the
// same sentinels the loop seeds them with.
struct SplitCase {
    const char* name;
    QString text, delimiter;
    bool found;
    QString before, after;  // expected outputs ("keep" when not found)
};

TEST(SplitAt, Cases)
{
    const SplitCase cases[] = {
        {"no delimiter keeps outputs", "abc", ".", false, "keep-before", "keep-after"},
        {"first delimiter splits", "a.b.c", ".", true, "a", "b.c"},
        {"delimiter at the start", ".x", ".", true, "", "x"},
        {"delimiter at the end", "x.", ".", true, "x", ""},
        {"longer delimiter is skipped whole", "a::b", "::", true, "a", "b"},
        {"empty delimiter is never found", "abc", "", false, "keep-before", "keep-after"},
    };
    for (const auto& c : cases) {
        // Seeding both outputs with sentinel text shows whether a failed split writes to them.
        QString before = "keep-before", after = "keep-after";
        EXPECT_EQ(SplitAt(c.text, c.delimiter, before, after), c.found) << c.name;
        EXPECT_EQ(before, c.before) << c.name;
        EXPECT_EQ(after, c.after) << c.name;
    }
}

TEST(SplitAt, InputMayBeItsOwnBeforeOutput)
{
    QString text = "host:9400", port = "0";
    // The input and the before output are the same string, yet port must still receive 9400. The
    // split therefore has to take the text after the colon while the input is still whole.
    EXPECT_TRUE(SplitAt(text, ":", text, port));
    EXPECT_EQ(text, "host");
    EXPECT_EQ(port, "9400");
}

TEST(AddTrailingSlash, Cases)
{
    const struct {
        const char* name;
        QString in, out;
    } cases[] = {
        {"empty stays empty", "", ""},
        {"slash already there", "x/", "x/"},
        {"slash added", "x", "x/"},
        {"backslash is not a slash", "x\\", "x\\/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddTrailingSlash(c.in), c.out) << c.name;
}

TEST(CleanCode, Cases)
{
    const struct {
        const char* name;
        QString in, out;
    } cases[] = {
        {"space and slash dropped, letters upper-cased", "ab-12 /c#", "AB-12C#"},
        {"dollar and underscore kept", "a$_b", "A$_B"},
        {"dots dropped", "x.y.z", "XYZ"},
        {"accented letters dropped", QString::fromUtf8("caf\xC3\xA9"), "CAF"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanCode(c.in), c.out) << c.name;
}

TEST(IsRemoteAddress, Cases)
{
    const struct {
        const char* name;
        QString addr, prefix;
        bool remote;
    } cases[] = {
        {"prefix matches as text", "192.168.10.5", "192.168.1", false},
        {"final dot makes it differ", "192.168.10.5", "192.168.1.", true},
        {"loopback is local", "127.0.0.1", "10.", false},
        {"other network is remote", "10.1.2.3", "192.168.", true},
        {"empty prefix makes every address local", "8.8.8.8", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRemoteAddress(c.addr, c.prefix), c.remote) << c.name;
}

TEST(QuoteSqlText, Cases)
{
    // Each quote is doubled and the whole wrapped in quotes, so two quotes become four inside two
    // more, six in all.
    EXPECT_EQ(QuoteSqlText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuoteSqlText(""), "''");
    EXPECT_EQ(QuoteSqlText("''"), "''''''");
}

TEST(MakeTempFileName, FolderPrefixNumberExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The expected shape is the folder, the native separator, the first three letters of the
    // prefix, a number below 65000 without leading zeros, a dot and the extension.
    const QString name = MakeTempFileName(dir.path(), "Statement", "pdf");
    const QRegularExpression shape("^" + QRegularExpression::escape(dir.path() + QDir::separator())
                                   + "Sta(\\d+)\\.pdf$");
    const auto m = shape.match(name);
    ASSERT_TRUE(m.hasMatch()) << name.toStdString();
    EXPECT_LT(m.captured(1).toInt(), 65000);
    EXPECT_FALSE(m.captured(1).size() > 1 && m.captured(1).startsWith('0')) << "no leading zeros";
    EXPECT_FALSE(QFileInfo::exists(name)) << "only the name is chosen";
}

TEST(MakeTempFileName, EmptyFolderAndExtension)
{
    // With no folder there is no separator, and with no extension there is no dot. A prefix
    // shorter than three letters is kept whole.
    const QString name = MakeTempFileName("", "ab", "");
    EXPECT_TRUE(QRegularExpression("^ab\\d+$").match(name).hasMatch()) << name.toStdString();
}

TEST(MakeTempFileName, FolderEndingInSeparatorGetsNoSecond)
{
    QTemporaryDir dir;
    const QString name = MakeTempFileName(dir.path() + "/", "x", "tmp");
    EXPECT_FALSE(name.contains("//")) << name.toStdString();
}

TEST(MakeTempFileName, SkipsNamesThatExist)
{
    // Fill the folder with every name but one: the one left is the only answer.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This creates t0 to t64999 except t4242, leaving exactly one free number in the range the
    // function draws from.
    for (int i = 0; i < 65000; ++i) {
        if (i == 4242)
            continue;
        QFile f(dir.filePath(QString("t%1").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(MakeTempFileName(dir.path(), "t", ""), dir.filePath("t4242"));
    // Taking the last free name means the next call must throw Error instead of searching forever.
    QFile(dir.filePath("t4242")).open(QIODevice::WriteOnly);
    EXPECT_THROW(MakeTempFileName(dir.path(), "t", ""), Error) << "every name taken: an error, not a hang";
}

}  // namespace
}  // namespace davu
