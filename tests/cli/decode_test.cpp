#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>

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
    const char* refusals[] = {"line 2: \"12.34\"", "line 3: \"\"", "line 5: \"123456789\"", "line 6: \"-1\""};
    for (const char* refusal : refusals) {
        EXPECT_NE(run.errors.find(std::string("ioctl-code: ") + refusal + " is not a control code"), std::string::npos)
            << run.errors;
    }
}

TEST(RunIoctlCode, RefusesALineLongerThanTheLimitSayingSoWithoutHoldingIt)
{
    const std::string longLine(1 << 20, '7');
    const CommandRun run = RunWith({"decode", "-"}, "1\n" + longLine + "\n2\n" + std::string(300, ' ') + "3\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(0, 11), "0x00000001\t");
    EXPECT_NE(run.output.find("\n0x00000002\t"), std::string::npos);
    EXPECT_EQ(run.errors, "ioctl-code: line 2 is longer than 256 characters, the most a line may hold: \"" +
                              std::string(64, '7') + "...\"\n" +
                              "ioctl-code: line 4 is longer than 256 characters, the most a line may hold: \"" +
                              std::string(64, ' ') + "...\"\n");
}

TEST(RunIoctlCode, QuotesARefusedInputExactly)
{
    const CommandRun run = RunWith({"decode", "a\"b\\c\x01\x1B[2J", "00000001`00000000"}, "\xFFx\t\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "ioctl-code: argument 1: \"a\\\"b\\\\c\\x01\\x1B[2J\" is not a control code "
              "(1 to 8 hexadecimal digits, optionally 0x... or ...h)\n"
              "ioctl-code: argument 2: \"00000001`00000000\" does not fit in 32 bits, as a control code must\n");
    EXPECT_TRUE(run.output.empty());
    EXPECT_EQ(
        RunWith({"decode"}, "\xFFx\t\n").errors,
        "ioctl-code: line 1: \"\\xFFx\\x09\" is not a control code (1 to 8 hexadecimal digits, optionally 0x... or "
        "...h)\n");
}

}  // namespace
