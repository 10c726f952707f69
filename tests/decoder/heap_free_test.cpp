// The decoder must make no heap allocation.
#include "heap_counter.h"
#include "ioctl_decoder.h"

#include <gtest/gtest.h>

namespace {

TEST(Decoder, AllocatesNothingOnTheHeap)
{
    const wchar_t* const texts[] = {L"2D1400", L"-1", L" 0x370000", L"12.34", L"FFFFFFFF", L"123456789", L"\uFF17"};
    StartCountingAllocations();
    InitDeviceTypeNames();
    for (const wchar_t* text : texts) {
        IoctlFieldTexts fields;
        DecodeIoctlValue(ParseIoctlText(text), fields);
    }
    EXPECT_EQ(StopCountingAllocations(), 0);
}

// Proves the counter sees allocations at all, so that a zero above means something.
TEST(Decoder, HeapCounterSeesAnAllocation)
{
    StartCountingAllocations();
    int* volatile block = new int(1);  // volatile: the pair may not be optimised away
    delete block;
    EXPECT_GE(StopCountingAllocations(), 1);
}

}  // namespace
