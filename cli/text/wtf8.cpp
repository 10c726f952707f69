/*
 * Converts between UTF-16 and WTF-8 one character at a time, so that lone surrogates survive the
 * way there and back.
 */
#include "text/wtf8.h"

#include "text/unicode.h"

std::string Wtf8FromUtf16(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        // Only a high half directly followed by a low one is joined, D83D DE00 giving U+1F600; any
        // other half keeps its own value.
        if (IsHighSurrogate(point) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            point = JoinSurrogates(point, text[++i]);
        }
        char encoded[4];
        bytes.append(encoded, AppendUtf8(encoded, point));
    }
    return bytes;
}

std::u16string Utf16FromWtf8(std::string_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        std::size_t length = ReadUtf8(text.substr(at), point, true);
        if (length == 0) {
            point = ReplacementCharacter;
            // Skipping a single byte lets decoding resume at the very next one, so each refused
            // byte becomes its own U+FFFD.
            length = 1;
        }
        at += length;
        if (point > 0xFFFF) {
            units += static_cast<char16_t>(HighSurrogateOf(point));
            units += static_cast<char16_t>(LowSurrogateOf(point));
        } else {
            units += static_cast<char16_t>(point);
        }
    }
    return units;
}
