// A control code as a person or a tool writes it.
#pragma once

#include <cstdint>
#include <string_view>

enum class CodeText { Code, NotACode, Over32Bits };

// Exactly 1 to 8 hexadecimal digits with an optional 0x or 0X prefix or h or H suffix, and
// blanks around them. The digits may also be a debugger's 64-bit register, 16 digits with an
// optional backtick in the middle, whose upper half must then be zero. Anything else is
// refused.
CodeText ParseStrictCode(std::string_view text, std::uint32_t& code);
