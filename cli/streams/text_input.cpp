#include "streams/text_input.h"

#include "streams/system_io.h"
#include "text/unicode.h"

#include <cstring>

namespace {

constexpr unsigned char Utf8Mark[] = {0xEF, 0xBB, 0xBF};

bool IsLittleEndian(const TextInput& text)
{
    return text.encoding == TextEncoding::Utf16Little;
}

// Whether the first bytes may still begin a mark or UTF-16 text: a person typing a line
// must not wait for more than the line they typed.
bool MayBeginMark(const TextInput& text)
{
    return text.rawSize < 2 || (text.rawSize == 2 && text.raw[0] == Utf8Mark[0] && text.raw[1] == Utf8Mark[1]);
}

// Reads once more, unless the input has ended.
int ReadRaw(TextInput& text, bool& ended)
{
    std::size_t count = 0;
    if (const int error = ReadSome(text.input, reinterpret_cast<char*>(text.raw) + text.rawSize,
                                   TextRawCapacity - text.rawSize, count);
        error != 0) {
        return error;
    }
    ended = count == 0;
    text.rawSize += count;
    return 0;
}

int FillRawForDetection(TextInput& text, bool& ended)
{
    ended = false;
    while (MayBeginMark(text)) {
        if (const int error = ReadRaw(text, ended); error != 0 || ended) {
            return error;
        }
    }
    return 0;
}

void DropRaw(TextInput& text, std::size_t count)
{
    std::memmove(text.raw, text.raw + count, text.rawSize - count);
    text.rawSize -= count;
}

// The first bytes decide: a mark, or text whose first character is ASCII in UTF-16.
TextEncoding Detect(TextInput& text)
{
    const unsigned char* b = text.raw;
    const std::size_t n = text.rawSize;
    if (n >= 3 && std::memcmp(b, Utf8Mark, 3) == 0) {
        DropRaw(text, 3);
        text.marked = true;
        return TextEncoding::Utf8;
    }
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        DropRaw(text, 2);
        text.marked = true;
        return TextEncoding::Utf16Little;
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        DropRaw(text, 2);
        text.marked = true;
        return TextEncoding::Utf16Big;
    }
    if (n >= 2 && b[0] != 0 && b[1] == 0) {
        return TextEncoding::RefusedUtf16Little;
    }
    if (n >= 2 && b[0] == 0 && b[1] != 0) {
        return TextEncoding::RefusedUtf16Big;
    }
    return TextEncoding::Utf8;
}

// A lone half of a surrogate pair: U+FFFD, or its own unit for a filter's exact copy.
std::uint32_t Unpaired(const TextInput& text, std::uint32_t unit)
{
    return text.exact ? unit : ReplacementCharacter;
}

// What the input ended in when that was inside a character: a first half with no second, or
// an odd byte, which an exact copy keeps for UnconvertedEnd.
char* EndInsideCharacter(TextInput& text, char* out)
{
    if (text.exact && text.highSurrogate != 0) {
        out = AppendUtf8(out, text.highSurrogate);
    } else if (!text.exact && (text.highSurrogate != 0 || text.rawSize == 1)) {
        out = AppendUtf8(out, ReplacementCharacter);
        text.rawSize = 0;
    }
    text.highSurrogate = 0;
    return out;
}

// Converts whole units of the raw bytes while four bytes of room remain.
std::size_t ConvertUtf16(TextInput& text, char* buffer, std::size_t size, bool ended)
{
    const bool little = IsLittleEndian(text);
    char* out = buffer;
    std::size_t i = 0;
    for (; i + 2 <= text.rawSize && static_cast<std::size_t>(out - buffer) + 4 <= size; i += 2) {
        const std::uint32_t unit = little ? text.raw[i] | static_cast<std::uint32_t>(text.raw[i + 1]) << 8
                                          : text.raw[i + 1] | static_cast<std::uint32_t>(text.raw[i]) << 8;
        const bool high = IsHighSurrogate(unit);
        const bool low = IsLowSurrogate(unit);
        if (text.highSurrogate != 0 && low) {
            out = AppendUtf8(out, JoinSurrogates(text.highSurrogate, unit));
            text.highSurrogate = 0;
            continue;
        }
        if (text.highSurrogate != 0) {
            out = AppendUtf8(out, Unpaired(text, text.highSurrogate));
            text.highSurrogate = 0;
            if (static_cast<std::size_t>(out - buffer) + 4 > size) {
                break;  // the unit is read again with the next call
            }
        }
        if (high) {
            text.highSurrogate = unit;
        } else {
            out = AppendUtf8(out, low ? Unpaired(text, unit) : unit);
        }
    }
    DropRaw(text, i);
    if (ended && static_cast<std::size_t>(out - buffer) + 4 <= size) {
        out = EndInsideCharacter(text, out);
    }
    return static_cast<std::size_t>(out - buffer);
}

}  // namespace

void StartTextInput(TextInput& text, int input)
{
    text.input = input;
    text.encoding = TextEncoding::Undetected;
    text.marked = false;
    text.exact = false;
    text.highSurrogate = 0;
    text.rawSize = 0;
}

void ConvertExactly(TextInput& text)
{
    text.exact = true;
}

int ReadText(TextInput& text, char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    bool ended = false;
    if (text.encoding == TextEncoding::Undetected) {
        if (const int error = FillRawForDetection(text, ended); error != 0) {
            return error;
        }
        text.encoding = Detect(text);
    }
    switch (text.encoding) {
    case TextEncoding::Utf16Little:
    case TextEncoding::Utf16Big:
        for (;;) {
            count = ConvertUtf16(text, buffer, size, ended);
            if (count > 0 || ended) {
                return 0;
            }
            if (const int error = ReadRaw(text, ended); error != 0) {
                return error;
            }
        }
    case TextEncoding::Utf8:
    case TextEncoding::Undetected:
        if (text.rawSize > 0) {  // what detection read, handed on first
            count = text.rawSize < size ? text.rawSize : size;
            std::memcpy(buffer, text.raw, count);
            DropRaw(text, count);
            return 0;
        }
        return ReadSome(text.input, buffer, size, count);
    case TextEncoding::RefusedUtf16Little:
    case TextEncoding::RefusedUtf16Big:
        return 0;
    }
    return 0;
}

std::string_view InputMark(const TextInput& text)
{
    if (!text.marked) {
        return {};
    }
    if (IsUtf16(text)) {
        return IsLittleEndian(text) ? "\xFF\xFE" : "\xFE\xFF";
    }
    return {reinterpret_cast<const char*>(Utf8Mark), sizeof Utf8Mark};
}

bool IsUtf16(const TextInput& text)
{
    return text.encoding == TextEncoding::Utf16Little || text.encoding == TextEncoding::Utf16Big;
}

// ConvertUtf16 backwards: its UTF-8 is well formed, and a lone half of a pair comes back
// from its three bytes as any other unit below U+10000 does.
std::size_t InputBytes(const TextInput& text, std::string_view& utf8, char* out, std::size_t size)
{
    const bool little = IsLittleEndian(text);
    std::size_t written = 0;
    const auto writeUnit = [&](std::uint32_t unit) {
        out[written + (little ? 0 : 1)] = static_cast<char>(unit & 0xFF);
        out[written + (little ? 1 : 0)] = static_cast<char>(unit >> 8);
        written += 2;
    };
    std::size_t i = 0;
    while (i < utf8.size() && written + 4 <= size) {
        char32_t point = 0;
        std::size_t length = ReadUtf8(utf8.substr(i), point, true);
        if (length == 0) {  // not from ReadText, which hands on well-formed text
            point = ReplacementCharacter;
            length = 1;
        }
        i += length;
        if (point > 0xFFFF) {
            writeUnit(HighSurrogateOf(point));
            writeUnit(LowSurrogateOf(point));
        } else {
            writeUnit(point);
        }
    }
    utf8.remove_prefix(i);
    return written;
}

std::string_view UnconvertedEnd(const TextInput& text)
{
    return {reinterpret_cast<const char*>(text.raw), text.rawSize};
}

const char* RefusedEncodingText(TextEncoding encoding)
{
    return encoding == TextEncoding::RefusedUtf16Big ? "UTF-16 (big-endian) without a byte-order mark"
                                                     : "UTF-16 (little-endian) without a byte-order mark";
}
