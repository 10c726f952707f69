#include "ioctl_decoder.h"

namespace {

// Spelled out for the same reason as AsciiHexDigitValue.
bool IsAsciiBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

}  // namespace

std::uint32_t ParseIoctlText(const wchar_t* text)
{
    const wchar_t* p = text;
    while (IsAsciiBlank(*p)) {
        ++p;
    }
    const bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+') {
        ++p;
    }
    // The prefix counts only before a digit, so "0x" alone is the digit 0 and then text.
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && IsAsciiHexDigit(p[2])) {
        p += 2;
    }

    std::uint32_t value = 0;
    bool overflow = false;
    for (int digit = AsciiHexDigitValue(*p); digit >= 0; digit = AsciiHexDigitValue(*++p)) {
        overflow = overflow || value > (UINT32_MAX >> 4);
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // As the 32-bit wcstoul of Windows does: saturate on overflow, whatever the sign.
    if (overflow) {
        return UINT32_MAX;
    }
    return negative ? 0U - value : value;
}
