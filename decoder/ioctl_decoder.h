// Decoding of Windows I/O control codes into the texts of their four fields.
// Portable: uses no window-system header and gives the same answers on every platform.
#pragma once

#include <cstdint>

// Bit layout of a control code, as the driver kit's CTL_CODE macro builds it.
constexpr unsigned DeviceTypeShift = 16;
constexpr unsigned AccessShift = 14;
constexpr unsigned FunctionShift = 2;
constexpr std::uint32_t DeviceTypeMask = 0xFFFF;
constexpr std::uint32_t AccessMask = 0x3;
constexpr std::uint32_t FunctionMask = 0xFFF;
constexpr std::uint32_t MethodMask = 0x3;

// Every working text buffer holds this many characters, the terminator included.
constexpr int TextBufferLength = 260;

// Device types 1 to DeviceTypeNameCount have names; 0 and all above are shown as numbers.
constexpr int DeviceTypeNameCount = 54;

struct IoctlFields {
    std::uint16_t DeviceType;
    std::uint16_t Function;
    std::uint8_t Access;
    std::uint8_t Method;
};

// The texts point either at static names or into this record's own buffers, so a copy
// would point into the original; the record is filled in place and never copied.
struct IoctlFieldTexts {
    const wchar_t* Device = nullptr;
    const wchar_t* Function = nullptr;
    const wchar_t* Access = nullptr;
    const wchar_t* Method = nullptr;
    wchar_t FunctionBuffer[TextBufferLength] = {};
    wchar_t DeviceBuffer[TextBufferLength] = {};

    IoctlFieldTexts() = default;
    IoctlFieldTexts(const IoctlFieldTexts&) = delete;
    IoctlFieldTexts& operator=(const IoctlFieldTexts&) = delete;
};

// Indexed by the access and method numbers.
extern const wchar_t* const AccessNames[4];
extern const wchar_t* const MethodNames[4];

// Entry i names device type i + 1; all entries are null until InitDeviceTypeNames runs.
extern const wchar_t* g_DeviceTypeNames[DeviceTypeNameCount];

void InitDeviceTypeNames();

// Lenient hexadecimal conversion: leading blanks, one sign and a 0x prefix are taken,
// digits are read up to the first non-digit and the rest is ignored; no digits gives 0.
// A minus negates modulo 2^32; a number over 32 bits gives 0xFFFFFFFF, sign or not.
// Only ASCII characters count as blanks or digits.
std::uint32_t ParseIoctlText(const wchar_t* text);

// The value of 0 to 9, A to F and a to f, or -1 for any other character: the C runtime's
// classification depends on its locale and on the width of wchar_t, so it is spelled out.
constexpr int AsciiHexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    return -1;
}

constexpr bool IsAsciiHexDigit(wchar_t c)
{
    return AsciiHexDigitValue(c) >= 0;
}

// Inline: out of line, the compiler builds the small record in memory a piece at a time and
// reads it back whole, a stall that costs more than the split itself.
constexpr IoctlFields SplitIoctlValue(std::uint32_t value)
{
    IoctlFields fields{};
    fields.DeviceType = static_cast<std::uint16_t>((value >> DeviceTypeShift) & DeviceTypeMask);
    fields.Function = static_cast<std::uint16_t>((value >> FunctionShift) & FunctionMask);
    fields.Access = static_cast<std::uint8_t>((value >> AccessShift) & AccessMask);
    fields.Method = static_cast<std::uint8_t>(value & MethodMask);
    return fields;
}

// Needs InitDeviceTypeNames to have run.
void DecodeIoctlValue(std::uint32_t value, IoctlFieldTexts& texts);

// Writes "0x%X": 0x, then uppercase digits without leading zeros.
void FormatHexField(std::uint32_t number, wchar_t (&buffer)[TextBufferLength]);
