#include "code_text/code_text.h"

#include "code_text/number_text.h"

namespace {

// 1 to 8 digits, all of them hexadecimal. Always eight steps from the last digit back, the
// missing leading ones read as zeros: a loop as long as the text would mispredict its end
// whenever the lengths of the codes vary.
bool HexValue(std::string_view digits, std::uint32_t& value)
{
    std::uint32_t result = 0;
    int anyRefused = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const bool present = i < digits.size();
        const int digit = HexDigitValue(digits[present ? digits.size() - 1 - i : 0]);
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
    const std::string_view digits = SplitNumberText(TrimmedBlanks(text), 16).digits;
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
