// How a number is written, for codes and for fields alike: hexadecimal as 0x... or ...h,
// decimal as 0n... (as WinDbg writes it), otherwise in the base the caller gives bare digits
// (hexadecimal for a code, decimal for a field). A field inside a pasted CTL_CODE(...) is
// C's integer constant instead.
#pragma once

#include "text/ascii.h"

#include <cstdint>
#include <string_view>

struct NumberText {
    std::string_view digits;
    unsigned base;
};

// text without blanks around it. The prefix and the suffix are found without a branch, since
// a trace mixes the forms at random; every character read is inside the text. (c | 0x20)
// folds the one upper-case letter onto its lower case.
constexpr NumberText SplitNumberText(std::string_view text, unsigned bareBase)
{
    const std::size_t length = text.size();
    if (length == 0) {
        return {text, bareBase};
    }
    const char head = text[OneIf(length > 2)];  // the x of 0x or n of 0n, where there is room for it
    const char tail = text[length - 1];
    const unsigned prefixed = OneIf(length > 2) & OneIf(text[0] == '0');
    const unsigned hexPrefix = prefixed & OneIf((head | 0x20) == 'x');
    const unsigned decimalPrefix = prefixed & OneIf((head | 0x20) == 'n');
    const unsigned prefix = hexPrefix | decimalPrefix;
    const unsigned suffix = (prefix ^ 1U) & OneIf(length > 1) & OneIf((tail | 0x20) == 'h');
    const unsigned hexadecimal = hexPrefix | suffix;
    return {text.substr(std::size_t{2} * prefix, length - std::size_t{2} * prefix - suffix),
            hexadecimal * 16 + decimalPrefix * 10 + ((hexadecimal | decimalPrefix) ^ 1U) * bareBase};
}

// The value of digits in base, or false if one is no digit of it or there are none. Values
// beyond 32 bits saturate, which every range refuses.
bool ReadDigits(std::string_view digits, unsigned base, std::uint64_t& value);

// Whether text is a C integer constant; NotOctal for decimal digits after a leading 0, which
// C reads as octal and a person may have meant as decimal.
enum class CNumber { Number, NotANumber, NotOctal };

// text as the compiler reads it: 0x or 0X and hexadecimal digits, 0 and octal digits, or
// decimal digits, then C's suffixes (u, l, ll, ul, llu, lu, ull, in any case, ll not lL).
CNumber ReadCNumber(std::string_view text, std::uint64_t& value);
