#include "ioctl_code.h"

#include <array>
#include <cstdint>

namespace {

// Each byte as its two uppercase hexadecimal digits: the digits of a line come two a load,
// without a branch.
constexpr auto HexPairs = [] {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        pairs[2 * byte] = Digits[byte >> 4];
        pairs[2 * byte + 1] = Digits[byte & 0xF];
    }
    return pairs;
}();

// The two digits of a byte, the first in the low eight bits.
std::uint32_t HexPair(std::uint32_t byte)
{
    const char* pair = &HexPairs[std::size_t{2} * (byte & 0xFF)];
    return static_cast<std::uint32_t>(static_cast<unsigned char>(pair[0]) | static_cast<unsigned char>(pair[1]) << 8);
}

// Writes the characters of a register, its lowest eight bits first.
template <typename Characters> void Store(char* out, Characters characters)
{
    for (std::size_t i = 0; i < sizeof characters; ++i) {
        out[i] = static_cast<char>(characters >> (8 * i));
    }
}

}  // namespace

char* AppendCodeHex(char* out, std::uint32_t code)
{
    *out++ = '0';
    *out++ = 'x';
    Store(out, HexPair(code >> 24) | HexPair(code >> 16) << 16 | std::uint64_t{HexPair(code >> 8)} << 32 |
                   std::uint64_t{HexPair(code)} << 48);
    return out + 8;
}

// All four digits are made in a register and the leading zeros shifted out, without a branch:
// the count comes from the highest bit set, since comparisons against 0xF, 0xFF and 0xFFF
// would compile to jumps, one of them mispredicted for nearly every field.
char* AppendFieldHex(char* out, std::uint32_t field)
{
    const unsigned count = 1 + ((31 - static_cast<unsigned>(__builtin_clz(field | 1))) >> 2);
    *out++ = '0';
    *out++ = 'x';
    Store(out, (HexPair(field >> 8) | HexPair(field) << 16) >> (8 * (4 - count)));
    return out + count;
}
