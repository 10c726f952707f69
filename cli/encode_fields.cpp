/*
 * Builds a 32-bit control code from four texts in the order device, function, access, method. Each
 * text is trimmed and tried as a name, then as a number held against the field's FieldRule;
 * function takes numbers alone. The first field refused ends the work with a message in error, and
 * code is written once all four are known.
 */
#include "ioctl_code.h"

#include "ioctl_decoder.h"

#include <cctype>
#include <cstdio>

namespace {

// The words a refusal uses for a field and the largest value it takes. The maximum is the field's
// mask, so an accepted value cannot spill into its neighbours when shifted.
struct FieldRule {
    const char* name;
    const char* takes;
    std::uint32_t maximum;
};

constexpr FieldRule DeviceRule = {"device type", "a device type name or a number", DeviceTypeMask};
constexpr FieldRule FunctionRule = {"function", "a number", FunctionMask};
constexpr FieldRule AccessRule = {"access", "an access name or a number", AccessMask};
constexpr FieldRule MethodRule = {"method", "a method name or a number", MethodMask};

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Nothing but blanks: substr would throw if it were given npos as its start.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Case-insensitive comparison of ASCII text with one of the decoder's wide names.
bool IsName(std::string_view text, const wchar_t* name)
{
    std::size_t i = 0;
    // Stops at the end of the shorter one. Both must have ended for a match, so NF does not pass
    // for NFP.
    for (; i < text.size() && name[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (static_cast<wchar_t>(std::toupper(c)) != name[i]) {
            return false;
        }
    }
    return i == text.size() && name[i] == 0;
}

// prefix must be in upper case, since the text alone is raised.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Reads any hexadecimal digit, f as 15, whatever the base; ParseNumber refuses those its base does
// not have.
unsigned DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (IsAsciiHexDigit(static_cast<wchar_t>(static_cast<unsigned char>(c)))) {
        return static_cast<unsigned>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return 99;  // a digit in no base
}

// 0x-prefixed or h-suffixed hexadecimal, or decimal; false if it is no number at all.
// Values beyond 32 bits saturate, which every range refuses.
bool ParseNumber(std::string_view text, std::uint64_t& value)
{
    unsigned base = 10;
    // A bare 0x is too short for this branch and is refused below, x being no decimal digit. The
    // prefix goes before the suffix, so 0x1h is refused at its h, while 10h is 16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
        base = 16;
    }
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (char c : text) {
        const unsigned digit = DigitValue(c);
        if (digit >= base) {
            return false;
        }
        // The test before the multiplication keeps value below 2^36, so it cannot overflow. Once
        // it has stopped growing the loop still runs on, so that a bad digit later in the text is
        // found.
        value = value > 0xFFFFFFFFULL ? value : value * base + digit;
    }
    return true;
}

// Returns false in all cases, so a caller can set error and fail in one statement.
bool Refuse(const FieldRule& rule, std::string_view text, const std::string& why, std::string& error)
{
    char range[64];
    std::snprintf(range, sizeof range, " (0 to 0x%X)", static_cast<unsigned>(rule.maximum));
    error = std::string(rule.name) + " " + Quoted(text) + " " + why + range;
    return false;
}

bool RefuseAsNotTaken(const FieldRule& rule, std::string_view text, std::string& error)
{
    return Refuse(rule, text, std::string("is not ") + rule.takes, error);
}

bool ParseNumberField(const FieldRule& rule, std::string_view text, std::uint32_t& value, std::string& error)
{
    std::uint64_t number = 0;
    // A minus sign gets its own message if a number follows it; -abc goes on to the general
    // refusal below.
    if (!text.empty() && text[0] == '-' && ParseNumber(text.substr(1), number)) {
        return Refuse(rule, text, "is negative; negative numbers are not accepted", error);
    }
    if (!ParseNumber(text, number)) {
        return RefuseAsNotTaken(rule, text, error);
    }
    if (number > rule.maximum) {
        return Refuse(rule, text, "is out of range", error);
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

bool ParseDevice(std::string_view text, std::uint32_t& value, std::string& error)
{
    // 12 is the length of the prefix. The shortened name serves the search alone: the number is
    // read from the whole text, so FILE_DEVICE_0x22 is refused.
    const std::string_view name = StartsWithNoCase(text, "FILE_DEVICE_") ? text.substr(12) : text;
    for (std::uint16_t type = NextNamedDeviceType(0); type != 0; type = NextNamedDeviceType(type)) {
        if (IsName(name, DeviceTypeName(type))) {
            value = type;
            return true;
        }
    }
    return ParseNumberField(DeviceRule, text, value, error);
}

// FILE_ANY_ACCESS, FILE_READ_ACCESS, FILE_WRITE_ACCESS, or read and write joined by |.
bool ParseAccess(std::string_view text, std::uint32_t& value, std::string& error)
{
    if (text.empty()) {
        return RefuseAsNotTaken(AccessRule, text, error);
    }
    std::uint32_t access = 0;
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        // For the last part bar is npos, which as a count takes all that is left.
        const std::string_view part = Trimmed(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        std::uint32_t bits = 0;
        // A name's index is its value: 0 for any, 1 for read, 2 for write. The joined name at
        // index 3 is not tried, since its two halves are read as parts and give 1 | 2 = 3.
        while (bits < 3 && !IsName(part, AccessNames[bits])) {
            ++bits;
        }
        if (bits == 3) {
            // A number must stand alone: 3 is read as one, but FILE_READ_ACCESS | 2 is refused as
            // a whole.
            return text.find('|') == std::string_view::npos ? ParseNumberField(AccessRule, text, value, error)
                                                            : RefuseAsNotTaken(AccessRule, text, error);
        }
        access |= bits;
        if (bar == std::string_view::npos) {
            break;
        }
        // After a trailing | this is the end of the text, and the empty part found there is
        // refused.
        start = bar + 1;
    }
    value = access;
    return true;
}

bool ParseMethod(std::string_view text, std::uint32_t& value, std::string& error)
{
    // The index of the matching name is the method's value.
    for (std::uint32_t method = 0; method <= MethodMask; ++method) {
        if (IsName(text, MethodNames[method])) {
            value = method;
            return true;
        }
    }
    return ParseNumberField(MethodRule, text, value, error);
}

}  // namespace

bool EncodeIoctlCode(const std::string_view (&fields)[4], std::uint32_t& code, std::string& error)
{
    std::uint32_t device = 0;
    std::uint32_t function = 0;
    std::uint32_t access = 0;
    std::uint32_t method = 0;
    // The || stops at the first refusal, so error keeps the message of the leftmost bad field.
    if (!ParseDevice(Trimmed(fields[0]), device, error) ||
        !ParseNumberField(FunctionRule, Trimmed(fields[1]), function, error) ||
        !ParseAccess(Trimmed(fields[2]), access, error) || !ParseMethod(Trimmed(fields[3]), method, error)) {
        return false;
    }
    // Device 0x22, function 0x800, access 0 and method 3 give 0x220000 | 0x2000 | 3 = 0x222003.
    code = device << DeviceTypeShift | access << AccessShift | function << FunctionShift | method;
    return true;
}
