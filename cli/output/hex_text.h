// Codes and fields in hexadecimal, written in place; constexpr, so that tables of line
// pieces are built with them at compile time.
#pragma once

#include "text/ascii.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Each byte as its two uppercase hexadecimal digits: the digits of a line come two a load,
// without a branch.
inline constexpr auto HexPairs = [] {
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        pairs[2 * byte] = UpperHexDigits[byte >> 4];
        pairs[2 * byte + 1] = UpperHexDigits[byte & 0xF];
    }
    return pairs;
}();

// The two digits of a byte, the first in the low eight bits.
constexpr std::uint32_t HexPair(std::uint32_t byte)
{
    const std::size_t pair = std::size_t{2} * (byte & 0xFF);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(HexPairs[pair]) |
                                      static_cast<unsigned char>(HexPairs[pair + 1]) << 8);
}

// Writes the characters of a register, its lowest eight bits first.
template <typename Characters> constexpr void StoreCharacters(char* out, Characters characters)
{
    for (std::size_t i = 0; i < sizeof characters; ++i) {
        out[i] = static_cast<char>(characters >> (8 * i));
    }
}

// "0x" and all eight digits of a code; returns the end of what it wrote.
constexpr char* AppendCodeHex(char* out, std::uint32_t code)
{
    *out++ = '0';
    *out++ = 'x';
    StoreCharacters(out, HexPair(code >> 24) | HexPair(code >> 16) << 16 | std::uint64_t{HexPair(code >> 8)} << 32 |
                             std::uint64_t{HexPair(code)} << 48);
    return out + 8;
}

// "0x" and the digits of a field of 16 bits or fewer without leading zeros, as "0x%X" writes
// them; returns the end of what it kept, but writes four digits: there must be room for six
// bytes. All four are made in a register and the leading zeros shifted out, without a
// branch: the count comes from the highest bit set, since comparisons against 0xF, 0xFF and
// 0xFFF would compile to jumps, one of them mispredicted for nearly every field.
constexpr char* AppendFieldHex(char* out, std::uint32_t field)
{
    const unsigned count = 1 + ((31 - static_cast<unsigned>(__builtin_clz(field | 1))) >> 2);
    *out++ = '0';
    *out++ = 'x';
    StoreCharacters(out, (HexPair(field >> 8) | HexPair(field) << 16) >> (8 * (4 - count)));
    return out + count;
}

// The same as texts, where speed does not matter.
std::string CodeHexText(std::uint32_t code);
std::string FieldHexText(std::uint32_t field);
// An address as 0x and its digits, no leading zeros; a list of them joined by commas, each in
// quotes when quoted (a JSON array's items).
std::string AddressText(std::uint64_t address);
std::string AddressListText(const std::vector<std::uint64_t>& addresses, bool quoted);
