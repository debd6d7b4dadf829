// Where the help contents come from: the program's INI file first, then
// zDefault.ini; nothing named means the window uses the server's host.
#include "app/helphost.h"
#include "folder.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

TEST(HelpHost, ProgramIniThenDefaultIniThenNone) {
    test::Folder f;
    const QString program = f.path("DavuACME");
    EXPECT_EQ(ReadHelpHost(program), "");
    f.write("zDefault.ini", "[Zelmarc]\nZelmarcHelpHost=help.default.example\n");
    EXPECT_EQ(ReadHelpHost(program), "help.default.example");
    f.write("DavuACME.ini", "[Zelmarc]\nZelmarcHost=zelmarc.example\nZelmarcHelpHost = help.acme.example \n");
    EXPECT_EQ(ReadHelpHost(program), "help.acme.example");
    f.write("DavuACME.ini", "[Zelmarc]\nZelmarcHelpHost=\n");
    EXPECT_EQ(ReadHelpHost(program), "help.default.example") << "an empty value does not count";
}

}  // namespace
}  // namespace davu
