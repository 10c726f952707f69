// A control code as a person or a tool writes it.
#pragma once

#include <cstdint>
#include <string_view>

enum class CodeText { Code, NotACode, Over32Bits };

// Hexadecimal digits, bare or with a 0x or 0X prefix or an h or H suffix, or decimal digits
// after 0n, with blanks around them. Up to 16 digits with leading zeros, as assemblers and
// debuggers print them (0C0002004h, a 64-bit register 000000000022e01a, also with a backtick
// in the middle: 00000000`0022e01a); the value must fit in 32 bits. Anything else is refused.
CodeText ParseStrictCode(std::string_view text, std::uint32_t& code);

// The most digits a code is written with, leading zeros included.
constexpr std::size_t MostCodeDigits = 16;
