#include "known_codes/known_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(KnownNames, FindsEveryNameOfTheTableAtItsCodeAndNoneElsewhere)
{
    ASSERT_GT(KnownCodeCount, 800U);
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        const KnownCode& known = KnownCodes[i];
        SCOPED_TRACE(known.name);
        const KnownNames names = FindKnownNames(known.code);
        EXPECT_TRUE(names.first <= &known && &known < names.last);
        for (const KnownCode* other = names.first; other != names.last; ++other) {
            EXPECT_EQ(other->code, known.code);
        }
        EXPECT_EQ(std::string(known.name).size(), known.length);
        const KnownNames before = FindKnownNames(known.code - 1);
        EXPECT_TRUE(before.first == before.last || before.first->code == known.code - 1);
    }
    for (std::uint32_t code : {0x0U, 0x22E01AU, 0xFFFFFFFFU}) {
        const KnownNames names = FindKnownNames(code);
        EXPECT_EQ(names.first, names.last) << code;
    }
}

}  // namespace
