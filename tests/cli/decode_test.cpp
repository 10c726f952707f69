/*
 * Runs the decode command, and in one table explain, on chosen arguments and standard input, then
 * checks the exit status, the output and the error text that RunWith hands back. Codes come from
 * the arguments, or from standard input one to a line when there are no arguments or the argument
 * is "-". A refused code turns the status to 1 but does not stop the run, so several tests mix
 * good and bad codes and check both streams.
 */
#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RunIoctlCode, GoesOnPastRefusedLinesAndReportsEachWithItsLineNumber)
{
    const CommandRun run = RunWith({"decode"}, "2D1400\n12.34\n\n0x70000\r\n123456789\n-1\n90073h");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "0x002D1400\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_STORAGE_QUERY_PROPERTY\n"
              "0x00070000\tDISK (0x7)\t0x0\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_DISK_GET_DRIVE_GEOMETRY\n"
              "0x00090073\tFILE_SYSTEM (0x9)\t0x1C\tFILE_ANY_ACCESS (0)\tMETHOD_NEITHER (3)\tcommon=0\tcustom=0"
              "\tnames=FSCTL_GET_RETRIEVAL_POINTERS\n");
    const char* refusals[] = {"line 2: \"12.34\"", "line 3: \"\"", "line 6: \"-1\""};
    for (const char* refusal : refusals) {
        EXPECT_NE(run.errors.find(std::string("ioctl-code: ") + refusal + " is not a control code"), std::string::npos)
            << run.errors;
    }
    // Digits without a prefix are hexadecimal here: nine of them need more than 32 bits, while
    // 123456789 read as decimal would have fitted.
    EXPECT_NE(run.errors.find("ioctl-code: line 5: \"123456789\" does not fit in 32 bits"), std::string::npos);
}

TEST(RunIoctlCode, RefusesALineLongerThanTheLimitSayingSoWithoutHoldingIt)
{
    // One mebibyte of digits, far past the limit of 256 characters, between two good lines that
    // must still be decoded.
    const std::string longLine(1 << 20, '7');
    const CommandRun run = RunWith({"decode", "-"}, "1\n" + longLine + "\n2\n" + std::string(300, ' ') + "3\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(0, 11), "0x00000001\t");
    EXPECT_NE(run.output.find("\n0x00000002\t"), std::string::npos);
    // The whole error text is compared: a quote stops after 64 characters and "..." stands for the
    // rest.
    EXPECT_EQ(run.errors, "ioctl-code: line 2 is longer than 256 characters, the most a line may hold: \"" +
                              std::string(64, '7') + "...\"\n" +
                              "ioctl-code: line 4 is longer than 256 characters, the most a line may hold: \"" +
                              std::string(64, ' ') + "...\"\n");
}

TEST(RunIoctlCode, QuotesARefusedInputExactly)
{
    // The second argument has a 64-bit value written in two halves, 0x100000000, which needs 33
    // bits. The standard input given here must go unread, since arguments are present; the exact
    // comparison of errors below would show a third message otherwise.
    const CommandRun run = RunWith({"decode", "a\"b\\c\x01\x1B[2J", "00000001`00000000"}, "\xFFx\t\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "ioctl-code: argument 1: \"a\\\"b\\\\c\\x01\\x1B[2J\" is not a control code "
              "(hexadecimal digits as 2D1400, 0x2D1400 or 2D1400h, decimal as 0n2954240, or a known name)\n"
              "ioctl-code: argument 2: \"00000001`00000000\" does not fit in 32 bits, as a control code must\n");
    EXPECT_TRUE(run.output.empty());
    // With no arguments the same input is read. The tab before the newline stays in the quote as
    // \x09, although blanks around a valid code are accepted.
    EXPECT_EQ(RunWith({"decode"}, "\xFFx\t\n").errors,
              "ioctl-code: line 1: \"\\xFFx\\x09\" is not a control code (hexadecimal digits as 2D1400, 0x2D1400 or "
              "2D1400h, decimal as 0n2954240, or a known name)\n");
}

// The line ending is no part of a line, nor of its quote, in every command that reads codes a line each.
TEST(Decode, QuotesARefusedLineWithoutItsLineEnding)
{
    const std::string notACode = " is not a control code (hexadecimal digits as 2D1400, 0x2D1400 or 2D1400h, decimal "
                                 "as 0n2954240, or a known name)\n";
    // Just one carriage return belongs to a line ending, whether a newline or the end of the input
    // follows it. So "zz\r\r\n" keeps its first \r, quoted as \x0D, and "zz\r" at the end of input
    // is quoted as "zz".
    const struct {
        int line;
        std::vector<const char*> arguments;
        std::string input;
        std::string errors;
    } cases[] = {
        {__LINE__, {"decode"}, "zz\r\n", "ioctl-code: line 1: \"zz\"" + notACode},
        {__LINE__,
         {"decode", "-"},
         "2D1400\r\n\r\nzz\r",
         "ioctl-code: line 2: \"\"" + notACode + "ioctl-code: line 3: \"zz\"" + notACode},
        {__LINE__, {"decode"}, "zz\r\r\n", R"(ioctl-code: line 1: "zz\x0D")" + notACode},
        {__LINE__,
         {"decode"},
         "123456789\r\n",
         "ioctl-code: line 1: \"123456789\" does not fit in 32 bits, as a control code must\n"},
        {__LINE__, {"decode"}, Utf16(u"zz\r\n", true), "ioctl-code: line 1: \"zz\"" + notACode},
        {__LINE__, {"explain", "-"}, "zz\r\n", "ioctl-code: line 1: \"zz\"" + notACode},
        {__LINE__, {"explain", "--json", "-"}, "\xEF\xBB\xBFzz\r\n", "ioctl-code: line 1: \"zz\"" + notACode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const CommandRun run = RunWith(c.arguments, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.errors);
    }
}

TEST(Decode, TakesCodesAsAssemblersDebuggersAndTheHeadersWriteThem)
{
    // Leading zeros do not count towards the 32 bits, so 0FFFFFFFFh fits with its nine digits. A
    // name must match whole, though in either case: one letter short is refused. The byte-order
    // mark is a literal of its own because a \x escape would swallow the hexadecimal digits 2D1400
    // after it. The last rows sit at the limit: 250 spaces and 6 digits make 256 characters, the
    // line ending not counted, and 251 spaces make 257.
    const struct {
        int line;
        std::vector<const char*> arguments;
        std::string input;
        std::string codes;  // the code column of each output line
        int status;
    } cases[] = {
        {__LINE__, {"decode", "IOCTL_DISK_GET_DRIVE_GEOMETRY"}, "", "0x00070000\n", 0},
        {__LINE__, {"decode", " ioctl_storage_query_property "}, "", "0x002D1400\n", 0},
        {__LINE__, {"decode", "IOCTL_DISK_GET_DRIVE_GEOMETR"}, "", "", 1},
        {__LINE__, {"decode"}, "IOCTL_CANCEL_IO\r\nfsctl_get_retrieval_pointers\n", "0x80002004\n0x00090073\n", 0},
        {__LINE__, {"decode", "0C0002004h", "0FFFFFFFFh", "0n2954240"}, "", "0xC0002004\n0xFFFFFFFF\n0x002D1400\n", 0},
        {__LINE__, {"decode", "0x00000000002D1400"}, "", "0x002D1400\n", 0},
        {__LINE__,
         {"decode"},
         "\xEF\xBB\xBF"
         "2D1400\n7\n",
         "0x002D1400\n0x00000007\n",
         0},
        {__LINE__,
         {"decode"},
         Utf16(u"2D1400\r\nIOCTL_CANCEL_IO\r\n7", true),
         "0x002D1400\n0x80002004\n0x00000007\n",
         0},
        {__LINE__, {"decode"}, Utf16(u"2D1400\n0x7\n", false), "0x002D1400\n0x00000007\n", 0},
        {__LINE__, {"decode"}, std::string(250, ' ') + "2D1400\r\n", "0x002D1400\n", 0},
        {__LINE__, {"decode"}, std::string(250, ' ') + "2D1400\n", "0x002D1400\n", 0},
        {__LINE__, {"decode"}, std::string(251, ' ') + "2D1400\n", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const CommandRun run = RunWith(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status) << run.errors;
        std::string codes;
        // Moves from the start of one output line to the next; the newline that ends the last line
        // brings start to size() and ends the loop.
        for (std::size_t start = 0; start < run.output.size(); start = run.output.find('\n', start) + 1) {
            // Ten characters are "0x" and eight digits, the whole code column.
            codes += run.output.substr(start, 10) + "\n";
        }
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(Decode, RefusesUtf16WithoutItsMarkOnceSayingWhatItLooksLike)
{
    const CommandRun little = RunWith({"decode"}, Utf16(u"2D1400\n7\n", true, false));
    EXPECT_EQ(little.status, 1);
    // The input holds two lines, yet the comparison is exact: one message covers the whole input,
    // in place of a refusal for each line.
    EXPECT_EQ(little.errors, "ioctl-code: standard input looks like UTF-16 (little-endian) without a byte-order mark: "
                             "save it as UTF-8, or as UTF-16 with its mark\n");
    EXPECT_TRUE(little.output.empty());
    EXPECT_NE(RunWith({"decode"}, Utf16(u"2D1400\n", false, false)).errors.find("UTF-16 (big-endian)"),
              std::string::npos);
}

TEST(Decode, CallsAnArgumentAnArgumentAndTakesOneOfTheLongestLength)
{
    // 248 spaces and the 8 characters of 0x2D1400 make exactly 256, the longest argument taken;
    // one more space below makes it 257.
    const std::string longest = std::string(248, ' ') + "0x2D1400";
    EXPECT_EQ(RunWith({"decode", longest.c_str()}).status, 0);
    EXPECT_EQ(RunWith({"decode", (" " + longest).c_str()}).status, 1);
    const CommandRun run = RunWith({"decode", std::string(300, '7').c_str()});
    // Position 0 means that the message opens the error text and speaks of an argument, not of a
    // line.
    EXPECT_EQ(run.errors.find("ioctl-code: argument 1 is longer than 256 characters, the most an argument may hold"),
              0U)
        << run.errors;
}

}  // namespace
