// ASCII classes and case folding that do not depend on the C locale, under which the same
// input could mean different things on different machines.
#pragma once

#include "ioctl_decoder.h"

#include <array>
#include <cstddef>
#include <string_view>

// 1 or 0, for arithmetic that stands in for a branch the processor would mispredict.
constexpr unsigned OneIf(bool condition)
{
    return condition ? 1U : 0U;
}

// Each byte's value as a hexadecimal digit, or -1: one load a character, no branches.
inline constexpr auto HexDigitValues = [] {
    std::array<int, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c) {
        values[c] = AsciiHexDigitValue(static_cast<wchar_t>(c));
    }
    return values;
}();

// The digits of a value, for writing one.
inline constexpr char UpperHexDigits[] = "0123456789ABCDEF";

constexpr int HexDigitValue(char c)
{
    return HexDigitValues[static_cast<unsigned char>(c)];
}

// The blanks that may stand around an input: space, tab, and the carriage return that a
// Windows line ending leaves behind.
constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

constexpr char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::string_view TrimmedBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A line's length without the carriage return that ends it in a Windows text: the line
// ending is no part of what a line holds.
constexpr std::size_t LengthWithoutLineEnd(std::string_view line)
{
    return line.size() - OneIf(!line.empty() && line.back() == '\r');
}

// Whether text, in any case, is name, which is upper case.
constexpr bool IsNameInAnyCase(std::string_view text, std::string_view name)
{
    if (text.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (UpperCase(text[i]) != name[i]) {
            return false;
        }
    }
    return true;
}

constexpr bool StartsWithInAnyCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && IsNameInAnyCase(text.substr(0, prefix.size()), prefix);
}
