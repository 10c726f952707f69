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
