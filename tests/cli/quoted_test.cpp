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

}  // namespace
