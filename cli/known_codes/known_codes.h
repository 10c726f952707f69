// The control codes that the public headers name, from known_codes.inc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct KnownCode {
    std::uint32_t code;
    const char* name;
    std::size_t length;
    const char* header;
    std::size_t headerLength;
};

// In code order, the names of one code in name order.
extern const KnownCode KnownCodes[];
extern const std::size_t KnownCodeCount;

// The names of a code: those from first up to last, none if the code is unknown.
struct KnownNames {
    const KnownCode* first;
    const KnownCode* last;
};

KnownNames FindKnownNames(std::uint32_t code);

// The entry of a known name written in any case, or null.
const KnownCode* FindKnownName(std::string_view name);

// A known name followed by enough readable bytes that NameCopyLength of them may be copied
// at once, where a copy of its own length would cost a call for each name written.
constexpr std::size_t NameCopyLength = 64;
const char* CopyableName(const KnownCode& known);

// A known name's header followed by room, as CopyableName's name is.
constexpr std::size_t HeaderCopyLength = 32;
const char* CopyableHeader(const KnownCode& known);

// Room enough for the names of any one code, with their headers, in either output form.
constexpr std::size_t NamesCapacity = 384;
