// Text as it arrives on an input, handed on as UTF-8: a UTF-8 byte-order mark, as Notepad
// writes one, is skipped; UTF-16 with its mark in either byte order, as Windows
// PowerShell 5.1 writes files, is converted; UTF-16 without one is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TextEncoding { Undetected, Utf8, Utf16Little, Utf16Big, RefusedUtf16Little, RefusedUtf16Big };

// The room ReadText needs at the least: one character of UTF-16 can become four bytes.
constexpr std::size_t SmallestTextRead = 4;
constexpr std::size_t TextRawCapacity = std::size_t{16} * 1024;

struct TextInput {
    int input;
    TextEncoding encoding;
    bool marked;                  // it began with a byte-order mark, which is not handed on
    bool exact;                   // see ConvertExactly
    std::uint32_t highSurrogate;  // a first half waiting for its second, or 0
    std::size_t rawSize;          // bytes read and not yet handed on
    unsigned char raw[TextRawCapacity];
};

void StartTextInput(TextInput& text, int input);

// For a filter that writes its input back with InputBytes: a lone half of a surrogate pair
// is handed on as its own unit, in the three bytes UTF-8's rule gives it (as WTF-8 does),
// rather than as U+FFFD; an odd last byte of UTF-16, no character, is kept for UnconvertedEnd.
void ConvertExactly(TextInput& text);

// Some of the text, at least one byte unless the input has ended (count 0); size is at
// least SmallestTextRead. Returns 0 or the system's error code. A refused input ends at
// once, with text.encoding saying what it looked like.
int ReadText(TextInput& text, char* buffer, std::size_t size, std::size_t& count);

// The byte-order mark the input began with, or nothing.
std::string_view InputMark(const TextInput& text);

// Whether ReadText converts, and the text it hands on is not the input's own bytes.
bool IsUtf16(const TextInput& text);

// The input's own bytes for text that ReadText handed on from UTF-16 with ConvertExactly:
// UTF-16 again, in the input's byte order. utf8 holds whole characters, as ReadText hands
// them on; converts them from its start while four bytes of room remain, removes what it
// converted, and returns the bytes written.
std::size_t InputBytes(const TextInput& text, std::string_view& utf8, char* out, std::size_t size);

// With ConvertExactly, once ReadText gave nothing more: what the input ended in that was no
// character.
std::string_view UnconvertedEnd(const TextInput& text);

// What a refused input looked like, for its message.
const char* RefusedEncodingText(TextEncoding encoding);
