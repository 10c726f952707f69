#include "ioctl_code.h"

#include "ioctl_decoder.h"
#include "known_codes.h"

#include <cstring>

namespace {

// Appending by hand: this runs once per code of a batch, where printf would dominate.
template <std::size_t Size> void AppendText(char*& out, const char (&text)[Size])
{
    std::memcpy(out, text, Size - 1);
    out += Size - 1;
}

// The decoder's names are ASCII; each is narrowed once, with its length, so that a line
// copies it whole.
struct NarrowName {
    char text[40];
    std::size_t length;
};

struct NarrowNames {
    NarrowName device[LastNamedDeviceType + 1];  // empty where a type has no name
    NarrowName usbScan;
    NarrowName access[4];
    NarrowName method[4];
};

void Narrow(const wchar_t* name, NarrowName& narrow)
{
    for (narrow.length = 0; name != nullptr && name[narrow.length] != 0; ++narrow.length) {
        narrow.text[narrow.length] = static_cast<char>(name[narrow.length]);
    }
}

NarrowNames g_NarrowNames;

// Copies the whole fixed-size buffer, which compiles to a few moves, and keeps only the
// name; every line has room for it.
void AppendName(char*& out, const NarrowName& name)
{
    std::memcpy(out, name.text, sizeof name.text);
    out += name.length;
}

// The name of a device type, or null if it has none.
const NarrowName* DeviceName(const NarrowNames& names, std::uint16_t deviceType)
{
    if (deviceType == UsbScanDeviceType) {
        return &names.usbScan;
    }
    if (deviceType > LastNamedDeviceType || names.device[deviceType].length == 0) {
        return nullptr;
    }
    return &names.device[deviceType];
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// "0x" and all eight digits.
void AppendCodeHex(char*& out, std::uint32_t code)
{
    *out++ = '0';
    *out++ = 'x';
    for (int digit = 7; digit >= 0; --digit) {
        out[digit] = HexDigits[code & 0xF];
        code >>= 4;
    }
    out += 8;
}

// "0x" and the digits without leading zeros, as "0x%X" writes them.
void AppendHex(char*& out, std::uint32_t value)
{
    int digits = 1;
    for (std::uint32_t rest = value >> 4; rest != 0; rest >>= 4) {
        ++digits;
    }
    *out++ = '0';
    *out++ = 'x';
    for (int digit = digits - 1; digit >= 0; --digit) {
        out[digit] = HexDigits[value & 0xF];
        value >>= 4;
    }
    out += digits;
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

// The code's known names, joined by commas, each in double quotes if asked.
void AppendNames(char*& out, KnownNames names, bool quoted)
{
    for (const KnownCode* known = names.first; known != names.last; ++known) {
        if (known != names.first) {
            *out++ = ',';
        }
        if (quoted) {
            *out++ = '"';
        }
        std::memcpy(out, known->name, known->length);
        out += known->length;
        if (quoted) {
            *out++ = '"';
        }
    }
}

// The Common bit marks vendor device types (0x8000 up), the Custom bit vendor functions (0x800 up).
constexpr std::uint16_t CommonBit = 0x8000;
constexpr std::uint16_t CustomBit = 0x800;

}  // namespace

std::size_t FormatTextLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    const NarrowNames& names = g_NarrowNames;
    char* out = line;
    AppendCodeHex(out, code);
    *out++ = '\t';
    if (const NarrowName* name = DeviceName(names, fields.DeviceType)) {
        AppendName(out, *name);
        AppendText(out, " (");
        AppendHex(out, fields.DeviceType);
        *out++ = ')';
    } else {
        AppendHex(out, fields.DeviceType);
    }
    *out++ = '\t';
    AppendHex(out, fields.Function);
    *out++ = '\t';
    AppendName(out, names.access[fields.Access]);
    AppendText(out, " (");
    *out++ = static_cast<char>('0' + fields.Access);
    AppendText(out, ")\t");
    AppendName(out, names.method[fields.Method]);
    AppendText(out, " (");
    *out++ = static_cast<char>('0' + fields.Method);
    AppendText(out, ")\tcommon=");
    *out++ = (fields.DeviceType & CommonBit) != 0 ? '1' : '0';
    AppendText(out, "\tcustom=");
    *out++ = (fields.Function & CustomBit) != 0 ? '1' : '0';
    AppendText(out, "\tnames=");
    const KnownNames known = FindKnownNames(code);
    if (known.first == known.last) {
        *out++ = '-';
    }
    AppendNames(out, known, false);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatJsonLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    const NarrowNames& names = g_NarrowNames;
    char* out = line;
    AppendText(out, R"({"code":")");
    AppendCodeHex(out, code);
    AppendText(out, R"(","value":)");
    AppendDecimal(out, code);
    AppendText(out, R"(,"device_type":)");
    AppendDecimal(out, fields.DeviceType);
    AppendText(out, R"(,"device_name":)");
    if (const NarrowName* name = DeviceName(names, fields.DeviceType)) {
        *out++ = '"';
        AppendName(out, *name);
        *out++ = '"';
    } else {
        AppendText(out, "null");
    }
    AppendText(out, R"(,"function":)");
    AppendDecimal(out, fields.Function);
    AppendText(out, R"(,"access":)");
    AppendDecimal(out, fields.Access);
    AppendText(out, R"(,"access_name":")");
    AppendName(out, names.access[fields.Access]);
    AppendText(out, R"(","method":)");
    AppendDecimal(out, fields.Method);
    AppendText(out, R"(,"method_name":")");
    AppendName(out, names.method[fields.Method]);
    if ((fields.DeviceType & CommonBit) != 0) {
        AppendText(out, R"(","common":true)");
    } else {
        AppendText(out, R"(","common":false)");
    }
    if ((fields.Function & CustomBit) != 0) {
        AppendText(out, R"(,"custom":true,"names":[)");
    } else {
        AppendText(out, R"(,"custom":false,"names":[)");
    }
    AppendNames(out, FindKnownNames(code), true);
    AppendText(out, "]}\n");
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatCodeLine(std::uint32_t code, char* line)
{
    char* out = line;
    AppendCodeHex(out, code);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}

void InitOutputNames()
{
    for (std::uint16_t type = 0; type <= LastNamedDeviceType; ++type) {
        Narrow(DeviceTypeName(type), g_NarrowNames.device[type]);
    }
    Narrow(DeviceTypeName(UsbScanDeviceType), g_NarrowNames.usbScan);
    for (std::size_t i = 0; i < 4; ++i) {
        Narrow(AccessNames[i], g_NarrowNames.access[i]);
        Narrow(MethodNames[i], g_NarrowNames.method[i]);
    }
}
