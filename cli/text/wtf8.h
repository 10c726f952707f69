// Windows' names are UTF-16 that need not be well formed: a lone half of a surrogate pair is a
// valid character of a file name. WTF-8 writes such a half as the three bytes UTF-8 would give
// its value, so that every name turns into bytes and back unchanged; well-formed UTF-16
// gives plain UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string Wtf8FromUtf16(std::u16string_view text);

// Bytes that are not UTF-8 or WTF-8, which no name of Windows gives, become U+FFFD.
std::u16string Utf16FromWtf8(std::string_view text);
