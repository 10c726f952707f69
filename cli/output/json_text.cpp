/*
 * Writes text as a quoted JSON string of ASCII characters only, escaping whatever is not printable
 * ASCII. JsonString moves on by the length AppendCharacter returns, which is never 0, so the loop
 * ends even on malformed UTF-8.
 */
#include "output/json_text.h"

#include "text/ascii.h"
#include "text/unicode.h"

#include <cstdint>

namespace {

// Only the low 16 bits are written, so a larger code point must be split before it comes here.
void AppendUnit(std::string& json, char32_t unit)
{
    const char escape[] = {'\\',
                           'u',
                           UpperHexDigits[(unit >> 12) & 0xF],
                           UpperHexDigits[(unit >> 8) & 0xF],
                           UpperHexDigits[(unit >> 4) & 0xF],
                           UpperHexDigits[unit & 0xF]};
    json.append(escape, sizeof escape);
}

// Appends the character that text begins with, as JsonString writes it; returns its length.
std::size_t AppendCharacter(std::string& json, std::string_view text)
{
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte == '"' || byte == '\\') {
        json += '\\';
        json += text[0];
        return 1;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        json += text[0];
        return 1;
    }
    char32_t point = byte;
    const std::size_t length = ReadUtf8(text, point, false);
    if (length == 0) {
        AppendUnit(json, 0xDC00 + byte);  // as Python's "surrogateescape" decodes it
        return 1;
    }
    if (point > 0xFFFF) {
        AppendUnit(json, HighSurrogateOf(point));
        AppendUnit(json, LowSurrogateOf(point));
    } else {
        AppendUnit(json, point);
    }
    return length;
}

}  // namespace

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        i += AppendCharacter(json, text.substr(i));
    }
    return json + "\"";
}
