/*
 * Returns codes, fields and addresses as strings, the first two through the header's in-place
 * writers.
 */
#include "output/hex_text.h"

std::string CodeHexText(std::uint32_t code)
{
    char text[10];
    return {text, static_cast<std::size_t>(AppendCodeHex(text, code) - text)};
}

std::string FieldHexText(std::uint32_t field)
{
    // AppendFieldHex writes six bytes even for a short field: 0x22 keeps four of them.
    char text[6];
    return {text, static_cast<std::size_t>(AppendFieldHex(text, field) - text)};
}

std::string AddressText(std::uint64_t address)
{
    char digits[16];
    std::size_t count = 0;
    // Runs at least once, so that address 0 gives 0x0. The digits come lowest first and are read
    // back in reverse.
    do {
        digits[count++] = UpperHexDigits[address & 0xF];
        address >>= 4;
    } while (address != 0);
    std::string text = "0x";
    while (count > 0) {
        text += digits[--count];
    }
    return text;
}

std::string AddressListText(const std::vector<std::uint64_t>& addresses, bool quoted)
{
    std::string list;
    for (const std::uint64_t address : addresses) {
        list += list.empty() ? "" : ",";
        list += quoted ? "\"" + AddressText(address) + "\"" : AddressText(address);
    }
    return list;
}
