// Text as it arrives on an input, handed on as UTF-8: a UTF-8 byte-order mark, as Notepad
// writes one, is skipped; UTF-16 with its mark in either byte order, as Windows
// PowerShell 5.1 writes files, is converted; UTF-16 without one is refused.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TextEncoding { Undetected, Utf8, Utf16Little, Utf16Big, RefusedUtf16Little, RefusedUtf16Big };

// The room ReadText needs at the least: one character of UTF-16 can become four bytes.
constexpr std::size_t SmallestTextRead = 4;
constexpr std::size_t TextRawCapacity = std::size_t{16} * 1024;

struct TextInput {
    int input;
    TextEncoding encoding;
    std::uint32_t highSurrogate;  // a first half waiting for its second, or 0
    std::size_t rawSize;          // bytes read and not yet handed on
    unsigned char raw[TextRawCapacity];
};

void StartTextInput(TextInput& text, int input);

// No mark looked for and nothing converted, for a filter that copies its input unchanged.
void TakeBytesAsTheyAre(TextInput& text);

// Some of the text, at least one byte unless the input has ended (count 0); size is at
// least SmallestTextRead. Returns 0 or the system's error code. A refused input ends at
// once, with text.encoding saying what it looked like.
int ReadText(TextInput& text, char* buffer, std::size_t size, std::size_t& count);

// What a refused input looked like, for its message.
const char* RefusedEncodingText(TextEncoding encoding);
