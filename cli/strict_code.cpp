#include "ioctl_code.h"

#include "ioctl_decoder.h"

#include <algorithm>

namespace {

bool IsHexDigit(char c)
{
    return IsAsciiHexDigit(static_cast<wchar_t>(static_cast<unsigned char>(c)));
}

}  // namespace

bool ParseStrictCode(std::string_view text, std::uint32_t& code)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return false;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);

    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.remove_suffix(1);
    }
    if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        return false;
    }
    // The digits are checked: the decoder's own conversion reads them exactly.
    wchar_t wide[9] = {};
    std::copy(digits.begin(), digits.end(), wide);
    code = ParseIoctlText(wide);
    return true;
}
