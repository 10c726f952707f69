#include "known_codes.h"

#include "text/ascii.h"

#include <algorithm>
#include <array>
#include <iterator>

constexpr KnownCode KnownCodes[] = {
#define KNOWN_CODE(name, code, header, unit) {code, #name, sizeof #name - 1, header, sizeof(header) - 1},
#include "known_codes.inc"
#undef KNOWN_CODE
};

const std::size_t KnownCodeCount = std::size(KnownCodes);

namespace {

// The longest list of one code's names and headers as JSON writes them: each quoted, with
// a comma.
constexpr std::size_t LongestNamesList()
{
    std::size_t longest = 0;
    for (std::size_t first = 0, last = 0; first < std::size(KnownCodes); first = last) {
        std::size_t length = 0;
        for (last = first; last < std::size(KnownCodes) && KnownCodes[last].code == KnownCodes[first].code; ++last) {
            length += KnownCodes[last].length + 3 + KnownCodes[last].headerLength + 3;
        }
        longest = std::max(longest, length);
    }
    return longest;
}

constexpr bool InCodeOrder()
{
    for (std::size_t i = 1; i < std::size(KnownCodes); ++i) {
        if (KnownCodes[i - 1].code > KnownCodes[i].code) {
            return false;
        }
    }
    return true;
}

static_assert(InCodeOrder(), "known_codes.inc is sorted by code: the names of a code are neighbours");

// A lookup for every decoded code, so a hash table, open and probed linearly: a binary
// search would mispredict a branch at nearly every step for the codes of a trace. Each slot
// holds one code and where its names are; count 0 marks an empty slot.
struct CodeSlot {
    std::uint32_t code;
    std::uint16_t first;
    std::uint16_t count;
};

// Few enough codes in the slots that a code not in the table meets an empty slot at once.
constexpr std::uint32_t SlotCount = 2048;
static_assert(std::size(KnownCodes) <= SlotCount / 2, "the table of slots is at most half full");

constexpr std::uint32_t SlotOf(std::uint32_t code)
{
    return (code * 0x9E3779B1U) >> 21;  // Fibonacci hashing: the top 11 bits of the product
}

constexpr auto CodeSlots = [] {
    std::array<CodeSlot, SlotCount> slots{};
    for (std::size_t first = 0, last = 0; first < std::size(KnownCodes); first = last) {
        for (last = first; last < std::size(KnownCodes) && KnownCodes[last].code == KnownCodes[first].code; ++last) {
        }
        std::uint32_t slot = SlotOf(KnownCodes[first].code);
        while (slots[slot].count != 0) {
            slot = (slot + 1) % SlotCount;
        }
        slots[slot] = {KnownCodes[first].code, static_cast<std::uint16_t>(first),
                       static_cast<std::uint16_t>(last - first)};
    }
    return slots;
}();
static_assert(LongestNamesList() < NamesCapacity, "an output line has room for the names of every code");

// All the names one after the other, then NameCopyLength bytes of room, and where each starts.
constexpr std::size_t NamesLength()
{
    std::size_t length = 0;
    for (const KnownCode& known : KnownCodes) {
        length += known.length;
    }
    return length;
}

struct NameTexts {
    std::array<char, NamesLength() + NameCopyLength> text;
    std::array<std::uint16_t, std::size(KnownCodes)> start;
};

constexpr NameTexts Names = [] {
    NameTexts names{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(KnownCodes); ++i) {
        names.start[i] = static_cast<std::uint16_t>(next);
        for (std::size_t c = 0; c < KnownCodes[i].length; ++c) {
            names.text[next++] = KnownCodes[i].name[c];
        }
    }
    return names;
}();

static_assert(NamesLength() < 0x10000, "a name's start fits its 16 bits");

constexpr std::size_t LongestName()
{
    std::size_t longest = 0;
    for (const KnownCode& known : KnownCodes) {
        longest = std::max(longest, known.length);
    }
    return longest;
}

static_assert(LongestName() <= NameCopyLength, "a name is copied NameCopyLength bytes at once, so none may be longer");

// Each known name's header in room of its own, copied whole.
constexpr auto HeaderTexts = [] {
    std::array<std::array<char, HeaderCopyLength>, std::size(KnownCodes)> headers{};
    for (std::size_t i = 0; i < std::size(KnownCodes); ++i) {
        for (std::size_t c = 0; c < KnownCodes[i].headerLength; ++c) {
            headers[i][c] = KnownCodes[i].header[c];  // fails to compile for a header that does not fit
        }
    }
    return headers;
}();

// The names hashed for a lookup by name, as a code is looked up: FNV-1a over the upper-case
// characters, so that a name in any case finds its slot.
constexpr std::uint32_t NameSlotCount = 2048;
static_assert(std::size(KnownCodes) <= NameSlotCount / 2, "the table of name slots is at most half full");

constexpr std::uint32_t NameSlotOf(std::string_view name)
{
    std::uint32_t hash = 2166136261U;
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(UpperCase(c))) * 16777619U;
    }
    return hash % NameSlotCount;
}

constexpr std::uint16_t NoName = 0xFFFF;

constexpr auto NameSlots = [] {
    std::array<std::uint16_t, NameSlotCount> slots{};
    for (std::uint16_t& slot : slots) {
        slot = NoName;
    }
    for (std::size_t i = 0; i < std::size(KnownCodes); ++i) {
        std::uint32_t slot = NameSlotOf({KnownCodes[i].name, KnownCodes[i].length});
        while (slots[slot] != NoName) {
            slot = (slot + 1) % NameSlotCount;
        }
        slots[slot] = static_cast<std::uint16_t>(i);
    }
    return slots;
}();

}  // namespace

const KnownCode* FindKnownName(std::string_view name)
{
    for (std::uint32_t slot = NameSlotOf(name);; slot = (slot + 1) % NameSlotCount) {
        if (NameSlots[slot] == NoName) {
            return nullptr;
        }
        const KnownCode& known = KnownCodes[NameSlots[slot]];
        if (IsNameInAnyCase(name, {known.name, known.length})) {
            return &known;
        }
    }
}

const char* CopyableHeader(const KnownCode& known)
{
    return HeaderTexts[static_cast<std::size_t>(&known - KnownCodes)].data();
}

const char* CopyableName(const KnownCode& known)
{
    return Names.text.data() + Names.start[static_cast<std::size_t>(&known - KnownCodes)];
}

KnownNames FindKnownNames(std::uint32_t code)
{
    for (std::uint32_t slot = SlotOf(code);; slot = (slot + 1) % SlotCount) {
        const CodeSlot& found = CodeSlots[slot];
        if (found.count == 0) {
            return {KnownCodes, KnownCodes};
        }
        if (found.code == code) {
            return {KnownCodes + found.first, KnownCodes + found.first + found.count};
        }
    }
}
