// A code built from its four fields, each a name or a number, as CTL_CODE builds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// In CTL_CODE's order: DEVICE, FUNCTION, METHOD, ACCESS.
constexpr std::size_t FieldCount = 4;
using FieldTexts = std::string_view[FieldCount];

// How the fields write numbers: as the command line does (see number_text.h), or as C does
// inside a CTL_CODE(...) pasted from a header.
enum class NumberGrammar { CommandLine, C };

// On a refusal, false and a message naming the field and what it takes.
bool EncodeIoctlCode(const FieldTexts& fields, NumberGrammar grammar, std::uint32_t& code, std::string& error);
