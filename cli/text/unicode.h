// UTF-8 and UTF-16 as every reader and writer of text here takes them apart and puts them
// together. WTF-8 is UTF-8 that also carries a lone half of a surrogate pair in the three
// bytes UTF-8's rule gives its value.
#pragma once

#include <cstddef>
#include <string_view>

constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr char32_t JoinSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// A code point above U+FFFF as its two UTF-16 units.
constexpr char32_t HighSurrogateOf(char32_t point)
{
    return 0xD800 + ((point - 0x10000) >> 10);
}

constexpr char32_t LowSurrogateOf(char32_t point)
{
    return 0xDC00 + ((point - 0x10000) & 0x3FF);
}

// Writes point's one to four bytes at out; returns their end.
char* AppendUtf8(char* out, char32_t point);

// The length of the well-formed sequence text begins with, its code point in point; 0 for
// none: an overlong form, a code point above U+10FFFF, a lone or missing continuation byte,
// and an encoded surrogate unless wtf8.
std::size_t ReadUtf8(std::string_view text, char32_t& point, bool wtf8);
