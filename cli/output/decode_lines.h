// The lines that decode, find and encode --json write for a code, text or JSON, and the same
// lines for scan's codes of which only some bits are known.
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
// Every bit of a code known, as decode's codes are.
constexpr std::uint32_t EveryBit = 0xFFFFFFFF;

// A code of which only the bits of mask are known (a switch on the function alone fixes no
// more): the text's code is CODE/MASK, each field those bits do not fix wholly is "-" in text
// and null in JSON, and names are looked up only for a whole code. With mask 0 the code itself
// is unknown: "-" in text, null "code" and "value" in JSON. Every JSON line has decode's keys.
std::size_t FormatMaskedDecodeTextLine(std::uint32_t code, std::uint32_t mask, char* line);
std::size_t FormatMaskedDecodeJsonLine(std::uint32_t code, std::uint32_t mask, char* line);
// The code alone, as encode prints it.
std::size_t FormatBareCodeLine(std::uint32_t code, char* line);
