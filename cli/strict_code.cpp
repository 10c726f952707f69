#include "ioctl_code.h"

#include "ioctl_decoder.h"

#include <array>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Each byte's value as a hexadecimal digit, or -1: one load a character, no branches.
constexpr auto HexDigitValues = [] {
    std::array<int, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c) {
        values[c] = AsciiHexDigitValue(static_cast<wchar_t>(c));
    }
    return values;
}();

// 1 to 8 digits, all of them hexadecimal. Always eight steps from the last digit back, the
// missing leading ones read as zeros: a loop as long as the text would mispredict its end
// whenever the lengths of the codes vary.
bool HexValue(std::string_view digits, std::uint32_t& value)
{
    std::uint32_t result = 0;
    int anyRefused = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const bool present = i < digits.size();
        const int digit = HexDigitValues[static_cast<unsigned char>(digits[present ? digits.size() - 1 - i : 0])];
        const int taken = present ? digit : 0;
        anyRefused |= taken;  // negative once any character is no digit
        result |= static_cast<std::uint32_t>(taken & 0xF) << (4 * i);
    }
    value = result;
    return anyRefused >= 0;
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
    const std::size_t length = last - first;
    if (length == 0) {
        return CodeText::NotACode;
    }
    // The prefix and the suffix are found without a branch, since a trace mixes the forms at
    // random; every character read is inside the text. (c | 0x20) folds the one upper-case
    // letter onto its lower case.
    const char head = text[first + OneIf(length > 2)];  // the x of 0x, where there is room for it
    const char tail = text[last - 1];
    const unsigned prefix = OneIf(length > 2) & OneIf(text[first] == '0') & OneIf((head | 0x20) == 'x');
    const unsigned suffix = (prefix ^ 1U) & OneIf(length > 1) & OneIf((tail | 0x20) == 'h');
    first += std::size_t{2} * prefix;
    last -= suffix;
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
