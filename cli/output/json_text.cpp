#include "output/json_text.h"

#include "text/ascii.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence that text begins with, its code point in point;
// 0 if it begins with none: an overlong form, an encoded surrogate, a code point above
// U+10FFFF, a lone or missing continuation byte.
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& point)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
        point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
        point = lead & 0xFU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
        point = lead & 0x7U;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0U) != 0x80) {
            return 0;
        }
        point = (point << 6) | (byte & 0x3FU);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return point < least || point > 0x10FFFF || surrogate ? 0 : length;
}

void AppendUnit(std::string& json, std::uint32_t unit)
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
    std::uint32_t point = byte;
    const std::size_t length = byte < 0x80 ? 1 : Utf8Sequence(text, point);
    if (length == 0) {
        AppendUnit(json, 0xDC00 + byte);  // as Python's "surrogateescape" decodes it
        return 1;
    }
    if (point > 0xFFFF) {
        AppendUnit(json, 0xD800 + ((point - 0x10000) >> 10));
        AppendUnit(json, 0xDC00 + ((point - 0x10000) & 0x3FF));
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
