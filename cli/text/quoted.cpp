/*
 * Builds quoted ASCII text for messages; both public functions share AppendEscaped and differ only
 * in the cut at LongestQuote.
 */
#include "text/quoted.h"

#include "text/ascii.h"

namespace {

constexpr std::size_t LongestQuote = 64;

void AppendEscaped(std::string& quoted, std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            quoted += c;
        } else {
            // The unsigned byte keeps both indexes within 0 to 15: a line feed becomes \x0A.
            const char hex[] = {'\\', 'x', UpperHexDigits[byte >> 4], UpperHexDigits[byte & 0xF]};
            quoted.append(hex, sizeof hex);
        }
    }
}

}  // namespace

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    // The limit counts input bytes before escaping, so 64 control bytes still give 256 characters.
    AppendEscaped(quoted, text.substr(0, LongestQuote));
    return quoted + (text.size() > LongestQuote ? "...\"" : "\"");
}

std::string QuotedPath(std::string_view path)
{
    std::string quoted = "\"";
    AppendEscaped(quoted, path);
    return quoted + "\"";
}
