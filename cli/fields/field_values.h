// A code built from its four fields, each a name or a number, as CTL_CODE builds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// On a refusal, false and a message naming the field and what it takes.
bool EncodeIoctlCode(const std::string_view (&fields)[4], std::uint32_t& code, std::string& error);
