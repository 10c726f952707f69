#include "code_text/number_text.h"

bool ReadDigits(std::string_view digits, unsigned base, std::uint64_t& value)
{
    if (digits.empty()) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return false;
        }
        value = value > 0xFFFFFFFFULL ? value : value * base + static_cast<unsigned>(digit);
    }
    return true;
}

namespace {

constexpr bool IsUnsignedSuffix(char c)
{
    return (c | 0x20) == 'u';
}

constexpr bool IsLongSuffix(char c)
{
    return c == 'l' || c == 'L';
}

// The length of the suffix that ends text: u before or after l or ll, or either alone. No
// hexadecimal digit is a u or an l, so the suffix is found before the base is known.
std::size_t CSuffixLength(std::string_view text)
{
    std::size_t start = text.size();
    const bool unsignedLast = start > 0 && IsUnsignedSuffix(text[start - 1]);
    if (unsignedLast) {
        --start;
    }
    if (start > 0 && IsLongSuffix(text[start - 1])) {
        --start;
        if (start > 0 && text[start - 1] == text[start]) {
            --start;
        }
        if (!unsignedLast && start > 0 && IsUnsignedSuffix(text[start - 1])) {
            --start;
        }
    }
    return text.size() - start;
}

}  // namespace

CNumber ReadCNumber(std::string_view text, std::uint64_t& value)
{
    const std::string_view number = text.substr(0, text.size() - CSuffixLength(text));
    const bool hexadecimal = number.size() > 1 && number[0] == '0' && (number[1] | 0x20) == 'x';
    if (hexadecimal) {
        return ReadDigits(number.substr(2), 16, value) ? CNumber::Number : CNumber::NotANumber;
    }
    if (number.size() > 1 && number[0] == '0') {
        if (ReadDigits(number.substr(1), 8, value)) {
            return CNumber::Number;
        }
        return ReadDigits(number, 10, value) ? CNumber::NotOctal : CNumber::NotANumber;
    }
    return ReadDigits(number, 10, value) ? CNumber::Number : CNumber::NotANumber;
}
