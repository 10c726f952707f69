// The lines that decode, find and encode --json write for a code: text or JSON.
#pragma once

#include "known_codes/known_codes.h"

#include <cstddef>
#include <cstdint>

// Room enough for the longest output line of either form: the fields take under 300
// characters, the names of a code at most NamesCapacity, and the copy of the last name
// NameCopyLength beyond its end.
constexpr std::size_t LineCapacity = 384 + NamesCapacity + NameCopyLength;

// One line for a code, ending in a line feed; returns its length.
std::size_t FormatDecodeTextLine(std::uint32_t code, char* line);
std::size_t FormatDecodeJsonLine(std::uint32_t code, char* line);
// The code alone, as encode prints it.
std::size_t FormatBareCodeLine(std::uint32_t code, char* line);
