#include "analysis/trace.h"

void Trace(WalkShared& shared, const std::string& line)
{
    shared.trace->push_back(line);
}

std::string TraceHex(std::uint64_t value, std::size_t digits)
{
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0 || text.size() < digits);
    return "0x" + text;
}

std::string TraceAddress(const WalkShared& shared, std::uint32_t rva)
{
    return TraceHex(shared.image->imageBase + rva, 1);
}

std::string TraceCode(std::uint32_t code, std::uint32_t mask)
{
    return TraceHex(code, 8) + (mask == 0xFFFFFFFFU ? "" : "/" + TraceHex(mask, 8));
}
