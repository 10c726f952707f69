#include "text/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedInput, EscapesEverythingATerminalCouldActOnAndCutsLongInput)
{
    EXPECT_EQ(Quoted("2D1400"), "\"2D1400\"");
    EXPECT_EQ(Quoted(std::string("\x1B[31m\"a\\b\"\t\r\x7F\xFF\0z", 16)), R"("\x1B[31m\"a\\b\"\x09\x0D\x7F\xFF\x00z")");
    EXPECT_EQ(Quoted(std::string(65, 'x')), "\"" + std::string(64, 'x') + "...\"");
    EXPECT_EQ(Quoted(std::string(64, 'x')), "\"" + std::string(64, 'x') + "\"");
}

// Paths in one folder often differ only at their end, so a path is never cut.
TEST(QuotedInput, PathsAreEscapedWholeWhateverTheirLength)
{
    const std::string folder = "/srv/drivers/" + std::string(80, 'd') + "/";
    EXPECT_EQ(QuotedPath(folder + "a.sys"), "\"" + folder + "a.sys\"");
    EXPECT_EQ(QuotedPath("C:\\x\t\x01\xC3\xBC.sys"), R"("C:\\x\x09\x01\xC3\xBC.sys")");
}

}  // namespace
