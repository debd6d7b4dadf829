// Which file a client's path names, and that nothing outside the files folder is
// ever served.
#include "server/wire/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace davu::server;

namespace {

// One case for requestedFileName: path is what a client sends, file is the name expected back.
struct NameCase {
    const char* name;
    QString path;
    QString file;  // empty: refused
};

class RequestedNames : public ::testing::TestWithParam<NameCase> {};

// Only the text after the last slash or backslash is kept, so "a/b\\c.txt" gives "c.txt"; a last
// part that is ".", ".." or empty must give an empty string.
TEST_P(RequestedNames, KeepOnlyTheLastComponent) { EXPECT_EQ(requestedFileName(GetParam().path), GetParam().file); }

INSTANTIATE_TEST_SUITE_P(
    Paths, RequestedNames,
    ::testing::Values(NameCase{"WindowsPath", QStringLiteral("\\orvex\\invclogo.jpg"), QStringLiteral("invclogo.jpg")},
                      NameCase{"UnixPath", QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
                      NameCase{"MixedSeparators", QStringLiteral("a/b\\c.txt"), QStringLiteral("c.txt")},
                      NameCase{"BareName", QStringLiteral("InvcLogo.jpg"), QStringLiteral("InvcLogo.jpg")},
                      NameCase{"DotDot", QStringLiteral("..\\.."), QString()},
                      NameCase{"Dot", QStringLiteral("/."), QString()},
                      NameCase{"TrailingSeparator", QStringLiteral("orvex/"), QString()},
                      NameCase{"Empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a temporary root with files/InvcLogo.jpg, a secret.txt outside the files folder, a link
// inside the files folder that points at it, and an empty subfolder files/folder. QTemporaryDir
// removes it all when the fixture is destroyed.
class ServedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(root_.path()).mkpath(QStringLiteral("files"));
        write(QStringLiteral("files/InvcLogo.jpg"));
        write(QStringLiteral("secret.txt"));
        // The link's own path lies inside the served folder while its target does not, which is
        // what ALinkLeadingOutsideIsNotServed relies on.
        QFile::link(root_.filePath(QStringLiteral("secret.txt")), root_.filePath(QStringLiteral("files/secret-link")));
        QDir(root_.path()).mkpath(QStringLiteral("files/folder"));
    }
    // Creates the file with one byte of content at a path relative to the temporary root.
    void write(const QString& rel)
    {
        QFile f(root_.filePath(rel));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    // The path passed to resolveServedFile as the files folder; it is the "files" child of the
    // root, not the root itself.
    QString folder() const { return root_.filePath(QStringLiteral("files")); }
    QTemporaryDir root_;
};

TEST_F(ServedFiles, NameInAnotherCaseFindsTheFile)
{
    // The requested name differs from the stored one only in case; the returned path must carry
    // the stored spelling.
    const auto p = resolveServedFile(folder(), QStringLiteral("invclogo.JPG"));
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->endsWith(QStringLiteral("/files/InvcLogo.jpg")));
}

TEST_F(ServedFiles, ALinkLeadingOutsideIsNotServed)
{
    // Although the link's name exists in the folder, its target is outside, so no path may be
    // returned.
    EXPECT_FALSE(resolveServedFile(folder(), QStringLiteral("secret-link")).has_value());
}

TEST_F(ServedFiles, AFolderIsNotAFile)
{
    EXPECT_FALSE(resolveServedFile(folder(), QStringLiteral("folder")).has_value());
}

TEST_F(ServedFiles, WithoutAFilesFolderNothingIsServed)
{
    // An empty files folder means no file is served at all, even one whose name would otherwise
    // resolve.
    EXPECT_FALSE(resolveServedFile(QString(), QStringLiteral("InvcLogo.jpg")).has_value());
}

}  // namespace
