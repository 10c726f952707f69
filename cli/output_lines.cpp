#include "ioctl_code.h"

#include "ioctl_decoder.h"
#include "known_codes/known_codes.h"

#include <cstring>

namespace {

// Appending by hand: this runs once per code of a batch, where printf would dominate. Each
// piece returns where the line goes on; a pointer kept by reference would be reloaded after
// every character written, as a char may be any object.
template <std::size_t Size> char* AppendText(char* out, const char (&text)[Size])
{
    std::memcpy(out, text, Size - 1);
    return out + Size - 1;
}

// A piece of an output line made once at start-up: copied whole, which compiles to a few
// moves, and the line keeps its length. Every line has room for the whole copy.
struct Piece {
    char text[96];
    std::size_t length;
};

struct DevicePieces {
    Piece name;    // empty where a type has no name
    Piece column;  // the name and the number, as the text line shows a named type
};

struct Pieces {
    DevicePieces device[LastNamedDeviceType + 1];
    DevicePieces usbScan;
    Piece access[4];
    Piece method[4];
    Piece accessAndMethod[4][4];  // the text line's columns from access to "common="
};

Pieces g_Pieces;

char* AppendPiece(char* out, const Piece& piece)
{
    std::memcpy(out, piece.text, sizeof piece.text);
    return out + piece.length;
}

// The pieces of a device type, or null if it has no name.
const DevicePieces* Device(std::uint16_t deviceType)
{
    if (deviceType == UsbScanDeviceType) {
        return &g_Pieces.usbScan;
    }
    if (deviceType > LastNamedDeviceType || g_Pieces.device[deviceType].name.length == 0) {
        return nullptr;
    }
    return &g_Pieces.device[deviceType];
}

char* AppendDecimal(char* out, std::uint32_t value)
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
    return out;
}

// The code's known names, joined by commas, each in double quotes if asked.
char* AppendNames(char* out, KnownNames names, bool quoted)
{
    for (const KnownCode* known = names.first; known != names.last; ++known) {
        if (known != names.first) {
            *out++ = ',';
        }
        if (quoted) {
            *out++ = '"';
        }
        std::memcpy(out, CopyableName(*known), NameCopyLength);
        out += known->length;
        if (quoted) {
            *out++ = '"';
        }
    }
    return out;
}

// The Common bit marks vendor device types (0x8000 up), the Custom bit vendor functions (0x800 up).
constexpr std::uint16_t CommonBit = 0x8000;
constexpr std::uint16_t CustomBit = 0x800;

}  // namespace

std::size_t FormatTextLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = AppendCodeHex(line, code);
    *out++ = '\t';
    const DevicePieces* device = Device(fields.DeviceType);
    out = device != nullptr ? AppendPiece(out, device->column) : AppendFieldHex(out, fields.DeviceType);
    *out++ = '\t';
    out = AppendFieldHex(out, fields.Function);
    *out++ = '\t';
    out = AppendPiece(out, g_Pieces.accessAndMethod[fields.Access][fields.Method]);
    *out++ = (fields.DeviceType & CommonBit) != 0 ? '1' : '0';
    out = AppendText(out, "\tcustom=");
    *out++ = (fields.Function & CustomBit) != 0 ? '1' : '0';
    out = AppendText(out, "\tnames=");
    const KnownNames known = FindKnownNames(code);
    if (known.first == known.last) {
        *out++ = '-';
    }
    out = AppendNames(out, known, false);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatJsonLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = AppendText(line, R"({"code":")");
    out = AppendCodeHex(out, code);
    out = AppendText(out, R"(","value":)");
    out = AppendDecimal(out, code);
    out = AppendText(out, R"(,"device_type":)");
    out = AppendDecimal(out, fields.DeviceType);
    out = AppendText(out, R"(,"device_name":)");
    if (const DevicePieces* device = Device(fields.DeviceType)) {
        *out++ = '"';
        out = AppendPiece(out, device->name);
        *out++ = '"';
    } else {
        out = AppendText(out, "null");
    }
    out = AppendText(out, R"(,"function":)");
    out = AppendDecimal(out, fields.Function);
    out = AppendText(out, R"(,"access":)");
    out = AppendDecimal(out, fields.Access);
    out = AppendText(out, R"(,"access_name":")");
    out = AppendPiece(out, g_Pieces.access[fields.Access]);
    out = AppendText(out, R"(","method":)");
    out = AppendDecimal(out, fields.Method);
    out = AppendText(out, R"(,"method_name":")");
    out = AppendPiece(out, g_Pieces.method[fields.Method]);
    if ((fields.DeviceType & CommonBit) != 0) {
        out = AppendText(out, R"(","common":true)");
    } else {
        out = AppendText(out, R"(","common":false)");
    }
    if ((fields.Function & CustomBit) != 0) {
        out = AppendText(out, R"(,"custom":true,"names":[)");
    } else {
        out = AppendText(out, R"(,"custom":false,"names":[)");
    }
    out = AppendNames(out, FindKnownNames(code), true);
    out = AppendText(out, "]}\n");
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatCodeLine(std::uint32_t code, char* line)
{
    char* out = AppendCodeHex(line, code);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}

namespace {

// Only its own length, to build a piece from others.
char* AppendExactly(char* out, const Piece& piece)
{
    std::memcpy(out, piece.text, piece.length);
    return out + piece.length;
}

void Narrow(const wchar_t* name, Piece& piece)
{
    for (piece.length = 0; name != nullptr && name[piece.length] != 0; ++piece.length) {
        piece.text[piece.length] = static_cast<char>(name[piece.length]);
    }
}

void InitDevicePieces(std::uint16_t deviceType, DevicePieces& device)
{
    Narrow(DeviceTypeName(deviceType), device.name);
    char* out = AppendExactly(device.column.text, device.name);
    out = AppendText(out, " (");
    out = AppendFieldHex(out, deviceType);
    *out++ = ')';
    device.column.length = static_cast<std::size_t>(out - device.column.text);
}

}  // namespace

void InitOutputNames()
{
    for (std::uint16_t type = 0; type <= LastNamedDeviceType; ++type) {
        InitDevicePieces(type, g_Pieces.device[type]);
    }
    InitDevicePieces(UsbScanDeviceType, g_Pieces.usbScan);
    for (std::size_t i = 0; i < 4; ++i) {
        Narrow(AccessNames[i], g_Pieces.access[i]);
        Narrow(MethodNames[i], g_Pieces.method[i]);
    }
    for (std::size_t access = 0; access < 4; ++access) {
        for (std::size_t method = 0; method < 4; ++method) {
            Piece& piece = g_Pieces.accessAndMethod[access][method];
            char* out = AppendExactly(piece.text, g_Pieces.access[access]);
            out = AppendText(out, " (");
            *out++ = static_cast<char>('0' + access);
            out = AppendText(out, ")\t");
            out = AppendExactly(out, g_Pieces.method[method]);
            out = AppendText(out, " (");
            *out++ = static_cast<char>('0' + method);
            out = AppendText(out, ")\tcommon=");
            piece.length = static_cast<std::size_t>(out - piece.text);
        }
    }
}
