// Texts as JSON strings, for every JSON line the program writes.
#pragma once

#include <string>
#include <string_view>

// Quoted and in ASCII, whatever bytes text holds: printable ASCII as it is, " and backslash
// escaped, a control character as \u00XX, a UTF-8 character as \uXXXX (a surrogate pair above
// U+FFFF), and each byte 0x80 to 0xFF that is not part of well-formed UTF-8 as the lone
// surrogate \uDC80 to \uDCFF, as Python's "surrogateescape" reads it: no name is lost.
std::string JsonString(std::string_view text);
