#include "output/json_text.h"

#include "text/ascii.h"

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            json += "\\u00";
            json += UpperHexDigits[byte >> 4];
            json += UpperHexDigits[byte & 0xF];
        } else {
            json += c;
        }
    }
    return json + "\"";
}
