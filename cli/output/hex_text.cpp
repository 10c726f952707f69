#include "output/hex_text.h"

std::string CodeHexText(std::uint32_t code)
{
    char text[10];
    return {text, static_cast<std::size_t>(AppendCodeHex(text, code) - text)};
}

std::string FieldHexText(std::uint32_t field)
{
    char text[6];
    return {text, static_cast<std::size_t>(AppendFieldHex(text, field) - text)};
}
