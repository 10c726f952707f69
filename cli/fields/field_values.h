// A code built from its four fields, each a name or a number, as CTL_CODE builds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// In CTL_CODE's order: DEVICE, FUNCTION, METHOD, ACCESS.
constexpr std::size_t FieldCount = 4;
using FieldTexts = std::string_view[FieldCount];

// On a refusal, false and a message naming the field and what it takes.
bool EncodeIoctlCode(const FieldTexts& fields, std::uint32_t& code, std::string& error);

// The four fields of a pasted CTL_CODE(DEVICE, FUNCTION, METHOD, ACCESS), blanks and a pair
// of parentheses around each allowed; false if text is not of that form.
bool SplitCtlCodeText(std::string_view text, FieldTexts& fields);
