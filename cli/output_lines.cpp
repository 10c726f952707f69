#include "ioctl_code.h"

#include "ioctl_decoder.h"

namespace {

// Appending by hand: this runs once per code of a batch, where printf would dominate.
void AppendText(char*& out, const char* text)
{
    while (*text != 0) {
        *out++ = *text++;
    }
}

// The decoder's names are ASCII.
void AppendName(char*& out, const wchar_t* name)
{
    while (*name != 0) {
        *out++ = static_cast<char>(*name++);
    }
}

void AppendHex(char*& out, std::uint32_t value, int minimumDigits)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < minimumDigits);
    *out++ = '0';
    *out++ = 'x';
    while (count > 0) {
        *out++ = digits[--count];
    }
}

void AppendDecimal(char*& out, std::uint32_t value)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
}

// The Common bit marks vendor device types (0x8000 up), the Custom bit vendor functions (0x800 up).
constexpr std::uint16_t CommonBit = 0x8000;
constexpr std::uint16_t CustomBit = 0x800;

}  // namespace

std::size_t FormatTextLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = line;
    AppendHex(out, code, 8);
    *out++ = '\t';
    if (const wchar_t* name = DeviceTypeName(fields.DeviceType)) {
        AppendName(out, name);
        AppendText(out, " (");
        AppendHex(out, fields.DeviceType, 1);
        *out++ = ')';
    } else {
        AppendHex(out, fields.DeviceType, 1);
    }
    *out++ = '\t';
    AppendHex(out, fields.Function, 1);
    *out++ = '\t';
    AppendName(out, AccessNames[fields.Access]);
    AppendText(out, " (");
    AppendDecimal(out, fields.Access);
    AppendText(out, ")\t");
    AppendName(out, MethodNames[fields.Method]);
    AppendText(out, " (");
    AppendDecimal(out, fields.Method);
    AppendText(out, (fields.DeviceType & CommonBit) != 0 ? ")\tcommon=1" : ")\tcommon=0");
    AppendText(out, (fields.Function & CustomBit) != 0 ? "\tcustom=1\n" : "\tcustom=0\n");
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatJsonLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = line;
    AppendText(out, "{\"code\":\"");
    AppendHex(out, code, 8);
    AppendText(out, "\",\"value\":");
    AppendDecimal(out, code);
    AppendText(out, ",\"device_type\":");
    AppendDecimal(out, fields.DeviceType);
    AppendText(out, ",\"device_name\":");
    if (const wchar_t* name = DeviceTypeName(fields.DeviceType)) {
        *out++ = '"';
        AppendName(out, name);
        *out++ = '"';
    } else {
        AppendText(out, "null");
    }
    AppendText(out, ",\"function\":");
    AppendDecimal(out, fields.Function);
    AppendText(out, ",\"access\":");
    AppendDecimal(out, fields.Access);
    AppendText(out, ",\"access_name\":\"");
    AppendName(out, AccessNames[fields.Access]);
    AppendText(out, "\",\"method\":");
    AppendDecimal(out, fields.Method);
    AppendText(out, ",\"method_name\":\"");
    AppendName(out, MethodNames[fields.Method]);
    AppendText(out, (fields.DeviceType & CommonBit) != 0 ? "\",\"common\":true" : "\",\"common\":false");
    AppendText(out, (fields.Function & CustomBit) != 0 ? ",\"custom\":true}\n" : ",\"custom\":false}\n");
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatCodeLine(std::uint32_t code, char* line)
{
    char* out = line;
    AppendHex(out, code, 8);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}
