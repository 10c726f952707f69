#include "ioctl_code.h"

#include "ioctl_decoder.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Up to 8 digits, all of them hexadecimal.
bool HexValue(std::string_view digits, std::uint32_t& value)
{
    value = 0;
    for (char c : digits) {
        const int digit = AsciiHexDigitValue(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        if (digit < 0) {
            return false;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

}  // namespace

CodeText ParseStrictCode(std::string_view text, std::uint32_t& code)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) {
        ++first;
    }
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    // (c | 0x20) folds the one upper-case letter onto its lower case.
    if (last - first > 2 && text[first] == '0' && (text[first + 1] | 0x20) == 'x') {
        first += 2;
    } else if (last - first > 1 && (text[last - 1] | 0x20) == 'h') {
        --last;
    }
    const std::string_view digits = text.substr(first, last - first);
    if (!digits.empty() && digits.size() <= 8) {
        return HexValue(digits, code) ? CodeText::Code : CodeText::NotACode;
    }
    // A 64-bit register as debuggers print it: 0000000000221400 or 00000000`00221400.
    const std::size_t lowHalf = digits.size() == 17 && digits[8] == '`' ? 9 : 8;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if ((digits.size() != 16 && lowHalf != 9) || !HexValue(digits.substr(0, 8), high) ||
        !HexValue(digits.substr(lowHalf), low)) {
        return CodeText::NotACode;
    }
    if (high != 0) {
        return CodeText::Over32Bits;
    }
    code = low;
    return CodeText::Code;
}
