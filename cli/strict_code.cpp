#include "ioctl_code.h"

#include "ioctl_decoder.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

bool ParseStrictCode(std::string_view text, std::uint32_t& code)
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
    const std::size_t count = last - first;
    if (count == 0 || count > 8) {
        return false;
    }
    wchar_t digits[9];
    for (std::size_t i = 0; i < count; ++i) {
        digits[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[first + i]));
        if (!IsAsciiHexDigit(digits[i])) {
            return false;
        }
    }
    digits[count] = 0;
    // The digits are checked: the decoder's own conversion reads them exactly.
    code = ParseIoctlText(digits);
    return true;
}
