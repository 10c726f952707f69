#include "output/file_name_text.h"

#include "text/ascii.h"

std::string EscapedFileName(std::string_view file)
{
    std::string escaped;
    for (const char c : file) {
        // Unsigned, because where char is signed a UTF-8 byte from 0x80 up would be negative and
        // pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            escaped += std::string("\\x") + UpperHexDigits[byte >> 4] + UpperHexDigits[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}
