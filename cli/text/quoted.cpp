#include "text/quoted.h"

#include "text/ascii.h"

namespace {

constexpr std::size_t LongestQuote = 64;

}  // namespace

std::string Quoted(std::string_view text)
{
    const bool cut = text.size() > LongestQuote;
    std::string quoted = "\"";
    for (char c : text.substr(0, LongestQuote)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            quoted += c;
        } else {
            const char hex[] = {'\\', 'x', UpperHexDigits[byte >> 4], UpperHexDigits[byte & 0xF]};
            quoted.append(hex, sizeof hex);
        }
    }
    return quoted + (cut ? "...\"" : "\"");
}
