#include "ioctl_decoder.h"

namespace {

// The C runtime's classification depends on its locale and on the width of wchar_t,
// so the ASCII rules are spelled out here to give one answer on every platform.
bool IsAsciiBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

int AsciiHexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    return -1;
}

}  // namespace

bool IsAsciiHexDigit(wchar_t c)
{
    return AsciiHexDigitValue(c) >= 0;
}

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
