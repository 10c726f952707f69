// Decoding allocates nothing per code: not the lines with their names, nor the stream.
#include "heap_counter.h"
#include "known_codes/known_codes.h"
#include "next_random.h"
#include "output/decode_lines.h"
#include "run_ioctl_code.h"
#include "temporary_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <io.h>
// The Windows C runtime spells it _fileno; the macro lets the call below read the same on each
// platform.
#define fileno _fileno
#endif

namespace {

TEST(IoctlCodeHeap, FormatsLinesWithTheirNamesWithoutAllocating)
{
    char line[LineCapacity];
    std::uint32_t state = 0x2D1400;
    StartCountingAllocations();
    for (int i = 0; i < 10000; ++i) {
        // Takes generated codes and table codes in turn, so lines with known names are sure to be
        // among those formatted.
        const std::uint32_t code = i % 2 == 0 ? NextRandom(state) : KnownCodes[NextRandom(state) % KnownCodeCount].code;
        FormatDecodeTextLine(code, line);
        FormatDecodeJsonLine(code, line);
    }
    EXPECT_EQ(StopCountingAllocations(), 0);
}

// What the whole command allocates for lines of codes on its standard input.
long AllocationsToDecode(int lines)
{
    std::FILE* in = OpenTemporaryFile();
    std::FILE* out = OpenTemporaryFile();
    std::FILE* err = OpenTemporaryFile();
    if (in == nullptr || out == nullptr || err == nullptr) {
        // Records the failure here because two runs that both return -1 would compare equal in the
        // test.
        ADD_FAILURE() << "no temporary file for the program's streams";
        return -1;
    }
    std::uint32_t state = 0x22E01A;
    for (int i = 0; i < lines; ++i) {
        std::fprintf(in, "%X\n", static_cast<unsigned>(KnownCodes[NextRandom(state) % KnownCodeCount].code));
    }
    // Flushes the text and moves the offset back to the start, since the command reads the
    // descriptor and not the FILE.
    std::rewind(in);
    const char* arguments[] = {"ioctl-code", "decode"};
    StartCountingAllocations();
    const int status = RunIoctlCode(2, arguments, fileno(in), fileno(out), fileno(err));
    // Read before the check on status, so nothing that the test framework allocates is counted.
    const long allocations = StopCountingAllocations();
    EXPECT_EQ(status, 0);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return allocations;
}

// Allocations made once per run cancel out; one allocation per line would make the two counts
// differ by 99990.
TEST(IoctlCodeHeap, DecodesAStreamWithAsManyAllocationsForAHundredThousandLinesAsForTen)
{
    EXPECT_EQ(AllocationsToDecode(100000), AllocationsToDecode(10));
}

}  // namespace
