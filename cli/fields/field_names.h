// The names of the access and method values as the command line writes them: the
// decoder's, narrowed at compile time.
#pragma once

#include "field_name_lists.h"
#include "text/fixed_text.h"

#include <array>
#include <cstdint>
#include <string_view>

// Room for the longest, "FILE_WRITE_ACCESS | FILE_READ_ACCESS", and every device type's.
constexpr std::size_t FieldNameCapacity = 40;
using FieldName = FixedText<FieldNameCapacity>;

inline constexpr auto AccessNameTexts = [] {
    std::array<FieldName, 4> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = FixedTextOf<FieldNameCapacity>(AccessNameList[i]);
    }
    return names;
}();

inline constexpr auto MethodNameTexts = [] {
    std::array<FieldName, 4> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = FixedTextOf<FieldNameCapacity>(MethodNameList[i]);
    }
    return names;
}();

constexpr std::string_view AccessName(std::uint32_t access)
{
    return TextOf(AccessNameTexts[access & AccessMask]);
}

constexpr std::string_view MethodName(std::uint32_t method)
{
    return TextOf(MethodNameTexts[method & MethodMask]);
}

// The Common bit marks vendor device types (0x8000 up), the Custom bit vendor functions
// (0x800 up); these are their places in the code.
constexpr unsigned CommonBitIndex = 31;
constexpr unsigned CustomBitIndex = 13;

constexpr bool IsCommon(std::uint32_t code)
{
    return (code >> CommonBitIndex & 1) != 0;
}

constexpr bool IsCustom(std::uint32_t code)
{
    return (code >> CustomBitIndex & 1) != 0;
}
