/*
 * Runs the explain command and checks the drawing and field list it prints for a code, or, with
 * --json, that it prints what decode prints. The codes come from literals, from standard input
 * through "-", and from the KnownCodes table, which one test feeds in whole to check the layout
 * and the names over all its entries.
 */
#include "command_runner.h"
#include "known_codes/known_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(RunIoctlCode, ExplainsACodeInADrawingOfItsBits)
{
    EXPECT_EQ(RunWith({"explain", "2D1400"}).output,
              "0x002D1400\n"
              "\n"
              "   3   2                   1\n"
              "   1 0 9 8 7 6 5 4 3 2 1 0 9 8 7 6 5 4 3 2 1 0 9 8 7 6 5 4 3 2 1 0\n"
              "  +-------------------------------+---+-----------------------+---+\n"
              "  |0 0 0 0 0 0 0 0 0 0 1 0 1 1 0 1|0 0|0 1 0 1 0 0 0 0 0 0 0 0|0 0|\n"
              "  +-------------------------------+---+-----------------------+---+\n"
              "   ^ Common      device type       acc ^ Custom  function      mth\n"
              "\n"
              "  device type  bits 31-16  0x2D    MASS_STORAGE\n"
              "  Common       bit 31      0       a Microsoft device type\n"
              "  access       bits 15-14  0       FILE_ANY_ACCESS\n"
              "  function     bits 13-2   0x500\n"
              "  Custom       bit 13      0       a Microsoft function\n"
              "  method       bits 1-0    0       METHOD_BUFFERED\n"
              "  names        IOCTL_STORAGE_QUERY_PROPERTY (winioctl.h)\n");
    // The low half 0xE007 splits into access 11, function 100000000001 (0x801) and method 11; bit
    // 13 is the function's top bit, so it is set from 0x800 up. The bad second argument makes the
    // status 1, but the first code is still drawn.
    const CommandRun vendor = RunWith({"explain", "0x8000E007", "zz"});
    EXPECT_EQ(vendor.status, 1);
    EXPECT_NE(vendor.output.find("|1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0|1 1|1 0 0 0 0 0 0 0 0 0 0 1|1 1|\n"),
              std::string::npos);
    EXPECT_NE(vendor.output.find("  Custom       bit 13      1       a vendor's function (0x800 and up)\n"),
              std::string::npos);
    EXPECT_NE(vendor.output.find("  names        none known\n"), std::string::npos);
    EXPECT_NE(vendor.errors.find("argument 2: \"zz\" is not a control code"), std::string::npos);
    // Without arguments explain is a usage error, whereas decode reads standard input; explain
    // needs "-" for that.
    EXPECT_EQ(RunWith({"explain"}).status, 2);
}

TEST(RunIoctlCode, ExplainsEveryKnownCodeInPlainAsciiWithinEightyColumns)
{
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(KnownCodes[i].code));
        codes.emplace_back(text);
    }
    // The pointers are taken only after codes is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<const char*> arguments = {"explain"};
    for (const std::string& code : codes) {
        arguments.push_back(code.c_str());
    }
    const CommandRun run = RunWith(arguments);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::size_t longest = 0;
    for (std::size_t start = 0; start < run.output.size(); start = run.output.find('\n', start) + 1) {
        // The newline itself is not counted in a line's width.
        longest = std::max(longest, run.output.find('\n', start) - start);
    }
    EXPECT_LE(longest, 80U);
    for (char c : run.output) {
        // Where char is signed, a byte from 0x80 up is negative and fails the lower bound; where
        // it is unsigned, it fails the upper one. Tabs are refused too.
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    }
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        // The newline in the searched text means that each name with its header must end a line.
        EXPECT_NE(run.output.find(std::string(KnownCodes[i].name) + " (" + KnownCodes[i].header + ")\n"),
                  std::string::npos);
    }
}

TEST(Explain, ReadsCodesFromStandardInputOrWritesDecodesJsonLines)
{
    const CommandRun piped = RunWith({"explain", "-"}, "2D1400\nIOCTL_CANCEL_IO\n");
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.output.find("0x002D1400\n\n"), 0U);
    // A blank line separates one explanation from the next, and another follows the code that
    // heads it.
    EXPECT_NE(piped.output.find("\n\n0x80002004\n\n"), std::string::npos);
    EXPECT_EQ(RunWith({"explain", "--json", "2D1400", "7"}).output,
              RunWith({"decode", "--json", "2D1400", "7"}).output);
}

}  // namespace
