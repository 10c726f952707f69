/*
 * Encodes one code point as UTF-8 and decodes one back, keeping no state between calls. AppendUtf8
 * checks nothing, so its caller provides room for up to four bytes and a point within range, while
 * ReadUtf8 answers malformed input with 0.
 */
#include "text/unicode.h"

char* AppendUtf8(char* out, char32_t point)
{
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | point >> 6);
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | point >> 12);
        *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | point >> 18);
        *out++ = static_cast<char>(0x80 | (point >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

std::size_t ReadUtf8(std::string_view text, char32_t& point, bool wtf8)
{
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
    // them may lead.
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
    const bool surrogate = IsHighSurrogate(point) || IsLowSurrogate(point);
    // E0 80 80 decodes to 0, below the 0x800 that three bytes need, and F4 90 80 80 to 0x110000;
    // both return 0. By then point has been overwritten, so callers must go by the length.
    return point < least || point > 0x10FFFF || (surrogate && !wtf8) ? 0 : length;
}
