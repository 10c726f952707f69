#include "code_text/code_text.h"

#include "code_text/number_text.h"

namespace {

// 1 to 8 digits, all of them hexadecimal. Always eight steps from the last digit back, the
// missing leading ones read as zeros: a loop as long as the text would mispredict its end
// whenever the lengths of the codes vary.
inline bool HexValue(std::string_view digits, std::uint32_t& value)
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

// More than eight hexadecimal digits: leading zeros, or a value too large. The 64-bit
// register form 00000000`00221400 has its backtick after the eighth digit.
CodeText LongHexValue(std::string_view digits, std::uint32_t& code)
{
    const bool backtick = digits.size() == MostCodeDigits + 1 && digits[8] == '`';
    if (digits.size() > MostCodeDigits && !backtick) {
        return CodeText::NotACode;
    }
    const std::size_t lowStart = digits.size() - 8;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (!HexValue(digits.substr(0, backtick ? 8 : lowStart), high) || !HexValue(digits.substr(lowStart), low)) {
        return CodeText::NotACode;
    }
    if (high != 0) {
        return CodeText::Over32Bits;
    }
    code = low;
    return CodeText::Code;
}

CodeText DecimalValue(std::string_view digits, std::uint32_t& code)
{
    std::uint64_t value = 0;
    if (digits.size() > 20 || !ReadDigits(digits, 10, value)) {
        return CodeText::NotACode;
    }
    if (value > 0xFFFFFFFFU) {
        return CodeText::Over32Bits;
    }
    code = static_cast<std::uint32_t>(value);
    return CodeText::Code;
}

// What is not 1 to 8 hexadecimal digits: decimal after 0n, more digits, or none.
CodeText ParseOtherForms(NumberText number, std::uint32_t& code)
{
    if (number.base == 10) {
        return DecimalValue(number.digits, code);
    }
    return number.digits.empty() ? CodeText::NotACode : LongHexValue(number.digits, code);
}

}  // namespace

CodeText ParseStrictCode(std::string_view text, std::uint32_t& code)
{
    const NumberText number = SplitNumberText(TrimmedBlanks(text), 16);
    // Nearly every code: 1 to 8 hexadecimal digits, tested with one comparison.
    if (number.base == 16 && number.digits.size() - 1 < 8) {
        return HexValue(number.digits, code) ? CodeText::Code : CodeText::NotACode;
    }
    return ParseOtherForms(number, code);
}
