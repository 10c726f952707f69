// Codes as commands take them: from arguments, and from standard input a line each.
#pragma once

#include "commands/context.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A longer line or argument is refused whatever it holds, and quoted only by its first
// characters.
constexpr std::size_t LongestLine = 256;

// Where an input came from: "line N" of standard input or "argument N".
struct Place {
    const char* kind;
    std::size_t number;
};

// The code that text holds, or false with the refusal reported.
bool TakeCode(Context& context, std::string_view text, Place place, std::uint32_t& code);

// Each code of the words in turn, "-" standing for standard input, read a code a line in
// constant memory; no words at all read standard input too. Refused inputs are reported and
// skipped; a failed stream stops it.
void ForEachCode(Context& context, const Words& words, void (*onCode)(Context& context, std::uint32_t code));
