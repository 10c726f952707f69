#include "fields/field_values.h"

#include "code_text/number_text.h"
#include "fields/device_types.h"
#include "fields/field_names.h"
#include "ioctl_decoder.h"
#include "text/quoted.h"

#include <cstdio>

namespace {

struct FieldRule {
    const char* name;
    const char* takes;
    std::uint32_t maximum;
};

constexpr FieldRule DeviceRule = {"device type", "a device type name or a number", DeviceTypeMask};
constexpr FieldRule FunctionRule = {"function", "a number", FunctionMask};
constexpr FieldRule AccessRule = {"access", "an access name or a number", AccessMask};
constexpr FieldRule MethodRule = {"method", "a method name or a number", MethodMask};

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

bool ReadNumber(std::string_view text, std::uint64_t& value)
{
    const NumberText number = SplitNumberText(text, 10);
    return ReadDigits(number.digits, number.base, value);
}

bool ParseNumberField(const FieldRule& rule, std::string_view text, std::uint32_t& value, std::string& error)
{
    std::uint64_t number = 0;
    if (!text.empty() && text[0] == '-' && ReadNumber(text.substr(1), number)) {
        return Refuse(rule, text, "is negative; negative numbers are not accepted", error);
    }
    if (!ReadNumber(text, number)) {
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
    constexpr std::string_view Prefix = "FILE_DEVICE_";
    const std::string_view name = StartsWithInAnyCase(text, Prefix) ? text.substr(Prefix.size()) : text;
    for (std::uint16_t type = NextNamedDeviceType(0); type != 0; type = NextNamedDeviceType(type)) {
        if (IsNameInAnyCase(name, DeviceTypeName(type))) {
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
        const std::string_view part =
            TrimmedBlanks(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        std::uint32_t bits = 0;
        while (bits < 3 && !IsNameInAnyCase(part, AccessName(bits))) {
            ++bits;
        }
        if (bits == 3) {
            return text.find('|') == std::string_view::npos ? ParseNumberField(AccessRule, text, value, error)
                                                            : RefuseAsNotTaken(AccessRule, text, error);
        }
        access |= bits;
        if (bar == std::string_view::npos) {
            break;
        }
        start = bar + 1;
    }
    value = access;
    return true;
}

bool ParseMethod(std::string_view text, std::uint32_t& value, std::string& error)
{
    for (std::uint32_t method = 0; method <= MethodMask; ++method) {
        if (IsNameInAnyCase(text, MethodName(method))) {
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
    if (!ParseDevice(TrimmedBlanks(fields[0]), device, error) ||
        !ParseNumberField(FunctionRule, TrimmedBlanks(fields[1]), function, error) ||
        !ParseAccess(TrimmedBlanks(fields[2]), access, error) ||
        !ParseMethod(TrimmedBlanks(fields[3]), method, error)) {
        return false;
    }
    code = device << DeviceTypeShift | access << AccessShift | function << FunctionShift | method;
    return true;
}
