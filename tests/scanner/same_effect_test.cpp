// Whether two blocks do the same before they meet, on code written into the test image: a case
// that stores the default's status and jumps to the common end does what the default does; a
// different status, or a call on the way, does not.
#include "analysis/same_effect.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// x86, at .text + 0x00 ... the end at + 0x40.
const Bytes Code = {
    // +0x00 the default: status 0xC00000BB, a no-op, then the end
    0xC7, 0x45, 0xF4, 0xBB, 0x00, 0x00, 0xC0,  // mov dword [ebp-0xc], 0xC00000BB
    0x90,                                      // nop
    0xEB, 0x36,                                // jmp +0x40
    // +0x0A a case that does the same
    0xC7, 0x45, 0xF4, 0xBB, 0x00, 0x00, 0xC0,  // mov dword [ebp-0xc], 0xC00000BB
    0xEB, 0x2D,                                // jmp +0x40
    // +0x13 a case with a status of its own
    0xC7, 0x45, 0xF4, 0x10, 0x00, 0x00, 0xC0,  // mov dword [ebp-0xc], 0xC0000010
    0xEB, 0x24,                                // jmp +0x40
    // +0x1C a case that calls something first
    0xE8, 0x00, 0x00, 0x00, 0x00,              // call +0x21
    0xC7, 0x45, 0xF4, 0xBB, 0x00, 0x00, 0xC0,  // mov dword [ebp-0xc], 0xC00000BB
    0xEB, 0x16,                                // jmp +0x40
};

TEST(SameEffect, ACaseThatStoresTheDefaultsStatusDoesWhatTheDefaultDoes)
{
    Bytes bytes = BuildImage(false);
    std::copy(Code.begin(), Code.end(), bytes.begin() + TextRaw);
    bytes[TextRaw + 0x40] = 0xC3;  // ret: the end both reach
    const Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok) << loaded.error.reason;
    const PeImage& image = loaded.image;
    EXPECT_TRUE(SameEffect(image, TextRva + 0x0A, TextRva));
    EXPECT_TRUE(SameEffect(image, TextRva, TextRva + 0x0A));
    EXPECT_TRUE(SameEffect(image, TextRva, TextRva));
    EXPECT_FALSE(SameEffect(image, TextRva + 0x13, TextRva));
    EXPECT_FALSE(SameEffect(image, TextRva + 0x1C, TextRva));
}

}  // namespace
