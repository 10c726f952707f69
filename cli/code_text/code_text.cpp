#include "code_text/code_text.h"

#include "code_text/number_text.h"

namespace {

// The value of four hexadecimal digits, negative if one is no digit.
int FourDigitsValue(const char* digits)
{
    const int first = HexDigitValue(digits[0]);
    const int second = HexDigitValue(digits[1]);
    const int third = HexDigitValue(digits[2]);
    const int fourth = HexDigitValue(digits[3]);
    return (first | second | third | fourth) < 0 ? -1 : first << 12 | second << 8 | third << 4 | fourth;
}

// 1 to 8 digits, all of them hexadecimal. Four or more, as nearly every code has, are read as
// their first four and their last four, which overlap when there are fewer than eight: the
// same eight loads whatever the length, where a loop as long as the text would mispredict its
// end whenever the lengths of the codes vary.
bool HexValue(std::string_view digits, std::uint32_t& value)
{
    const std::size_t count = digits.size();
    if (count >= 4) {
        const int first = FourDigitsValue(digits.data());
        const int last = FourDigitsValue(digits.data() + count - 4);
        value = (static_cast<std::uint32_t>(first) >> (4 * (8 - count))) << 16 | static_cast<std::uint32_t>(last);
        return (first | last) >= 0;
    }
    std::uint32_t result = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        result = result << 4 | static_cast<std::uint32_t>(digit);
    }
    value = result;
    return true;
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

}  // namespace

CodeText ParseStrictCode(std::string_view text, std::uint32_t& code)
{
    const NumberText number = SplitNumberText(TrimmedBlanks(text), 16);
    const std::string_view digits = number.digits;
    if (number.base == 10) {
        return DecimalValue(digits, code);
    }
    if (!digits.empty() && digits.size() <= 8) {
        return HexValue(digits, code) ? CodeText::Code : CodeText::NotACode;
    }
    return digits.empty() ? CodeText::NotACode : LongHexValue(digits, code);
}
