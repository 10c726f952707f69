/*
 * Builds a control code from four field texts in CTL_CODE's order. EncodeIoctlCode trims each text
 * and hands it to ParseField, which tries the field's own names, then those of the other fields to
 * explain a mix-up, and last a number in the grammar asked for. Field ties the steps together: its
 * values index Rules, the texts and the parsed values alike. The first refusal ends the work with
 * a message and leaves code untouched.
 */
#include "fields/field_values.h"

#include "code_text/number_text.h"
#include "fields/device_types.h"
#include "ioctl_decoder.h"
#include "known_codes/field_aliases.h"
#include "text/quoted.h"

#include <cstdio>

namespace {

// The order is CTL_CODE's and must stay that of Rules and FieldTexts, since the values are used as
// indexes into both.
enum class Field { Device, Function, Method, Access };

// maximum is the field's mask, so a value that passes fits its place in the code. nameIs is empty
// for the function, which has no names.
struct FieldRule {
    const char* name;
    const char* takes;
    const char* nameIs;  // what a name of this field is called, in a message
    std::uint32_t maximum;
};

// Indexed by Field.
constexpr FieldRule Rules[FieldCount] = {
    {"device type", "a device type name or a number", "a device type name", DeviceTypeMask},
    {"function", "a number", "", FunctionMask},
    {"method", "a method name or a number", "a method name", MethodMask},
    {"access", "an access name or a number", "an access name", AccessMask},
};

const FieldRule& RuleOf(Field field)
{
    return Rules[static_cast<std::size_t>(field)];
}

// Returns false in all cases, so a caller can set error and fail in one statement.
bool Refuse(Field field, std::string_view text, const std::string& why, std::string& error)
{
    char range[64];
    std::snprintf(range, sizeof range, " (0 to 0x%X)", static_cast<unsigned>(RuleOf(field).maximum));
    error = std::string(RuleOf(field).name) + " " + Quoted(text) + " " + why + range;
    return false;
}

CNumber ReadNumber(std::string_view text, NumberGrammar grammar, std::uint64_t& value)
{
    if (grammar == NumberGrammar::C) {
        return ReadCNumber(text, value);
    }
    const NumberText number = SplitNumberText(text, 10);
    // ReadDigits tells no more than yes or no, so NotOctal can come from the C grammar alone.
    return ReadDigits(number.digits, number.base, value) ? CNumber::Number : CNumber::NotANumber;
}

// A name the headers give a value of the field, in any case.
bool FindAlias(FieldKind kind, std::string_view text, std::uint32_t& value)
{
    // A value beyond its field is a name the headers use elsewhere too; it names no value here.
    const std::uint32_t maximum = kind == FieldKind::Device   ? DeviceTypeMask
                                  : kind == FieldKind::Method ? MethodMask
                                                              : AccessMask;
    for (std::size_t i = 0; i < FieldAliasCount; ++i) {
        const FieldAlias& alias = FieldAliases[i];
        // An alias too large for its field is passed over and the search goes on, so a later one
        // of the same name can still match.
        if (alias.field == kind && alias.value <= maximum && IsNameInAnyCase(text, {alias.name, alias.length})) {
            value = alias.value;
            return true;
        }
    }
    return false;
}

bool FindDeviceName(std::string_view text, std::uint32_t& value)
{
    // Aliases come first and see the text with its prefix, so a header's own name wins over the
    // listed device types.
    if (FindAlias(FieldKind::Device, text, value)) {
        return true;
    }
    constexpr std::string_view Prefix = "FILE_DEVICE_";
    // The prefix is optional and taken off for this search alone; a later refusal still quotes the
    // text as given.
    const std::string_view name = StartsWithInAnyCase(text, Prefix) ? text.substr(Prefix.size()) : text;
    // 0 both starts and ends the walk. The types it visits all have a name, so an empty text
    // matches none of them.
    for (std::uint16_t type = NextNamedDeviceType(0); type != 0; type = NextNamedDeviceType(type)) {
        if (IsNameInAnyCase(name, DeviceTypeName(type))) {
            value = type;
            return true;
        }
    }
    return false;
}

// The headers define every method and access name, the decoder's among them.
bool FindMethodName(std::string_view text, std::uint32_t& value)
{
    return FindAlias(FieldKind::Method, text, value);
}

bool FindOneAccessName(std::string_view text, std::uint32_t& value)
{
    return FindAlias(FieldKind::Access, text, value);
}

// Access names joined by |, each with blanks and the whole in parentheses if it likes.
bool FindAccessName(std::string_view text, std::uint32_t& value)
{
    // Takes off one pair. Fields split from a CTL_CODE(...) have already lost theirs; this serves
    // the ones given as separate words.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = TrimmedBlanks(text.substr(1, text.size() - 2));
    }
    std::uint32_t access = 0;
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        std::uint32_t bits = 0;
        // One part that is no access name fails the whole text, so a number cannot be joined to a
        // name. value is not written until the last part is read.
        if (!FindOneAccessName(TrimmedBlanks(text.substr(start, bar == std::string_view::npos ? bar : bar - start)),
                               bits)) {
            return false;
        }
        // The values are bits: read is 1 and write is 2, so the two joined give 3.
        access |= bits;
        if (bar == std::string_view::npos) {
            value = access;
            return true;
        }
        start = bar + 1;
    }
}

bool FindName(Field field, std::string_view text, std::uint32_t& value)
{
    switch (field) {
    case Field::Device:
        return FindDeviceName(text, value);
    case Field::Method:
        return FindMethodName(text, value);
    case Field::Access:
        return FindAccessName(text, value);
    // A function has no names, so ParseField goes on to the other fields' names and then to the
    // number.
    case Field::Function:
        return false;
    }
    return false;
}

bool ParseNumberField(Field field, std::string_view text, NumberGrammar grammar, std::uint32_t& value,
                      std::string& error)
{
    std::uint64_t number = 0;
    // The number after the sign must be readable and not zero, so -0 is not called negative here
    // and goes on to the read below.
    if (!text.empty() && text[0] == '-' && ReadNumber(text.substr(1), grammar, number) == CNumber::Number &&
        number != 0) {
        return Refuse(field, text, "is negative; negative numbers are not accepted", error);
    }
    const CNumber read = ReadNumber(text, grammar, number);
    // Comes before the general refusal, which would otherwise hide the reason.
    if (read == CNumber::NotOctal) {
        return Refuse(field, text, "is not an octal number, as C reads one that begins with 0", error);
    }
    if (read != CNumber::Number) {
        const char* const writer = grammar == NumberGrammar::C ? " as C writes it" : "";
        return Refuse(field, text, std::string("is not ") + RuleOf(field).takes + writer, error);
    }
    // Compared in 64 bits, before the cast below drops the high half.
    if (number > RuleOf(field).maximum) {
        return Refuse(field, text, "is out of range", error);
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// A name of another field in this one's place is refused saying whose it is, since the
// order of METHOD and ACCESS is easily swapped.
bool ParseField(Field field, std::string_view text, NumberGrammar grammar, std::uint32_t& value, std::string& error)
{
    if (FindName(field, text, value)) {
        return true;
    }
    // Function is left out, having no names to find. A name two fields share never gets here for
    // either of them, since the field's own names were tried above. A method name given as ACCESS
    // is refused here as "a method name, not an access name or a number".
    for (Field other : {Field::Device, Field::Method, Field::Access}) {
        std::uint32_t ignored = 0;
        if (other != field && FindName(other, text, ignored)) {
            error = std::string(RuleOf(field).name) + " " + Quoted(text) + " is " + RuleOf(other).nameIs + ", not " +
                    RuleOf(field).takes + " (the fields are DEVICE FUNCTION METHOD ACCESS, as CTL_CODE takes them)";
            return false;
        }
    }
    return ParseNumberField(field, text, grammar, value, error);
}

}  // namespace

bool EncodeIoctlCode(const FieldTexts& fields, NumberGrammar grammar, std::uint32_t& code, std::string& error)
{
    std::uint32_t values[FieldCount] = {};
    for (std::size_t i = 0; i < FieldCount; ++i) {
        // The cast holds as long as Field keeps the order of the texts.
        if (!ParseField(static_cast<Field>(i), TrimmedBlanks(fields[i]), grammar, values[i], error)) {
            return false;
        }
    }
    // The code's order is not that of values: access, at index 3, lies above function, at index 1,
    // and method is lowest. 0x22, 0x800, 3 and 0 give 0x220000 | 0x2000 | 3 = 0x222003.
    code = values[0] << DeviceTypeShift | values[3] << AccessShift | values[1] << FunctionShift | values[2];
    return true;
}
