// Short ASCII texts held in place, so that tables of them can be built at compile time: a
// text that outgrows its room fails the build rather than running past it.
#pragma once

#include <cstddef>
#include <string_view>

template <std::size_t Capacity> struct FixedText {
    char text[Capacity];
    std::size_t length;
};

template <std::size_t Capacity> constexpr std::string_view TextOf(const FixedText<Capacity>& fixed)
{
    return {fixed.text, fixed.length};
}

template <std::size_t Capacity> constexpr void Append(FixedText<Capacity>& fixed, std::string_view text)
{
    for (char c : text) {
        fixed.text[fixed.length++] = c;
    }
}

// A zero-terminated text of either width, whose characters are all ASCII.
template <std::size_t Capacity, typename Char> constexpr FixedText<Capacity> FixedTextOf(const Char* text)
{
    FixedText<Capacity> fixed{};
    for (; text != nullptr && *text != 0; ++text) {
        fixed.text[fixed.length++] = static_cast<char>(*text);
    }
    return fixed;
}
