/*
 * Builds a table of codes and their names from known_codes.inc and finds a code's names in it by
 * binary search. The names of one code are neighbouring entries, so the answer is a range of
 * pointers into the table itself. The build stops if the table is out of order or if one code's
 * names outgrow NamesCapacity.
 */
#include "known_codes.h"

#include <algorithm>
#include <iterator>

constexpr KnownCode KnownCodes[] = {
#define KNOWN_CODE(name, code, header, unit) {code, #name, sizeof #name - 1, header},
#include "known_codes.inc"
#undef KNOWN_CODE
};

const std::size_t KnownCodeCount = std::size(KnownCodes);

namespace {

// The longest list of one code's names as JSON writes it: each name quoted, with a comma.
constexpr std::size_t LongestNamesList()
{
    std::size_t longest = 0;
    for (std::size_t first = 0, last = 0; first < std::size(KnownCodes); first = last) {
        std::size_t length = 0;
        for (last = first; last < std::size(KnownCodes) && KnownCodes[last].code == KnownCodes[first].code; ++last) {
            // Two quotes and a comma are 3 more: names of 10 and 12 characters count 13 + 15 = 28.
            length += KnownCodes[last].length + 3;
        }
        longest = std::max(longest, length);
    }
    return longest;
}

constexpr bool InCodeOrder()
{
    for (std::size_t i = 1; i < std::size(KnownCodes); ++i) {
        // Equal neighbours pass, since a code may have several names.
        if (KnownCodes[i - 1].code > KnownCodes[i].code) {
            return false;
        }
    }
    return true;
}

static_assert(InCodeOrder(), "known_codes.inc is sorted by code, which the lookup relies on");
static_assert(LongestNamesList() < NamesCapacity, "an output line has room for the names of every code");

}  // namespace

KnownNames FindKnownNames(std::uint32_t code)
{
    const KnownCode* end = KnownCodes + KnownCodeCount;
    const KnownCode* first =
        std::lower_bound(KnownCodes, end, code, [](const KnownCode& known, std::uint32_t c) { return known.code < c; });
    const KnownCode* last = first;
    while (last != end && last->code == code) {
        ++last;
    }
    // An unknown code leaves last equal to first, an empty range.
    return {first, last};
}
