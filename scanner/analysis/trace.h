// The words of --trace: one line for each candidate a walk kept or dropped, and why. Lines are
// formatted only when the scan asked for them.
#pragma once

#include "analysis/walk.h"

#include <cstdint>
#include <string>

constexpr bool Tracing(const WalkShared& shared)
{
    return shared.trace != nullptr;
}

void Trace(WalkShared& shared, const std::string& line);

// An address as the output's at= gives it: the image base added, in hexadecimal.
std::string TraceAddress(const WalkShared& shared, std::uint32_t rva);
// A code as decode prints it, with /MASK when some of its bits are free.
std::string TraceCode(std::uint32_t code, std::uint32_t mask);
std::string TraceHex(std::uint64_t value, std::size_t digits);
