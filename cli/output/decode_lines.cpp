#include "output/decode_lines.h"

#include "fields/device_types.h"
#include "fields/field_names.h"
#include "ioctl_decoder.h"
#include "output/hex_text.h"
#include "text/fixed_text.h"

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

// A piece of an output line, made at compile time: copied whole, which compiles to a few
// moves, and the line keeps its length. Every line has room for the whole copy.
constexpr std::size_t PieceCapacity = 96;
using Piece = FixedText<PieceCapacity>;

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

constexpr DevicePieces DevicePiecesOf(std::uint16_t deviceType)
{
    DevicePieces device{};
    Append(device.name, DeviceTypeName(deviceType));
    Append(device.column, DeviceTypeName(deviceType));
    Append(device.column, " (");
    char number[6] = {};
    Append(device.column, {number, static_cast<std::size_t>(AppendFieldHex(number, deviceType) - number)});
    Append(device.column, ")");
    return device;
}

constexpr Pieces LinePieces = [] {
    Pieces pieces{};
    for (std::uint16_t type = 0; type <= LastNamedDeviceType; ++type) {
        pieces.device[type] = DevicePiecesOf(type);
    }
    pieces.usbScan = DevicePiecesOf(UsbScanDeviceType);
    for (std::uint32_t i = 0; i < 4; ++i) {
        Append(pieces.access[i], AccessName(i));
        Append(pieces.method[i], MethodName(i));
    }
    for (std::uint32_t access = 0; access < 4; ++access) {
        for (std::uint32_t method = 0; method < 4; ++method) {
            Piece& piece = pieces.accessAndMethod[access][method];
            const char accessDigit[] = {static_cast<char>('0' + access), 0};
            const char methodDigit[] = {static_cast<char>('0' + method), 0};
            Append(piece, AccessName(access));
            Append(piece, " (");
            Append(piece, accessDigit);
            Append(piece, ")\t");
            Append(piece, MethodName(method));
            Append(piece, " (");
            Append(piece, methodDigit);
            Append(piece, ")\tcommon=");
        }
    }
    return pieces;
}();

char* AppendPiece(char* out, const Piece& piece)
{
    std::memcpy(out, piece.text, sizeof piece.text);
    return out + piece.length;
}

// The pieces of a device type, or null if it has no name.
const DevicePieces* Device(std::uint16_t deviceType)
{
    if (deviceType == UsbScanDeviceType) {
        return &LinePieces.usbScan;
    }
    if (deviceType > LastNamedDeviceType || LinePieces.device[deviceType].name.length == 0) {
        return nullptr;
    }
    return &LinePieces.device[deviceType];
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

// The header of each name, in the names' order, quoted and joined by commas.
char* AppendHeaders(char* out, KnownNames names)
{
    for (const KnownCode* known = names.first; known != names.last; ++known) {
        if (known != names.first) {
            *out++ = ',';
        }
        *out++ = '"';
        std::memcpy(out, CopyableHeader(*known), HeaderCopyLength);
        out += known->headerLength;
        *out++ = '"';
    }
    return out;
}

}  // namespace

std::size_t FormatDecodeTextLine(std::uint32_t code, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = AppendCodeHex(line, code);
    *out++ = '\t';
    const DevicePieces* device = Device(fields.DeviceType);
    out = device != nullptr ? AppendPiece(out, device->column) : AppendFieldHex(out, fields.DeviceType);
    *out++ = '\t';
    out = AppendFieldHex(out, fields.Function);
    *out++ = '\t';
    out = AppendPiece(out, LinePieces.accessAndMethod[fields.Access][fields.Method]);
    *out++ = IsCommon(code) ? '1' : '0';
    out = AppendText(out, "\tcustom=");
    *out++ = IsCustom(code) ? '1' : '0';
    out = AppendText(out, "\tnames=");
    const KnownNames known = FindKnownNames(code);
    if (known.first == known.last) {
        *out++ = '-';
    }
    out = AppendNames(out, known, false);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatDecodeJsonLine(std::uint32_t code, char* line)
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
    out = AppendPiece(out, LinePieces.access[fields.Access]);
    out = AppendText(out, R"(","method":)");
    out = AppendDecimal(out, fields.Method);
    out = AppendText(out, R"(,"method_name":")");
    out = AppendPiece(out, LinePieces.method[fields.Method]);
    if (IsCommon(code)) {
        out = AppendText(out, R"(","common":true)");
    } else {
        out = AppendText(out, R"(","common":false)");
    }
    if (IsCustom(code)) {
        out = AppendText(out, R"(,"custom":true,"names":[)");
    } else {
        out = AppendText(out, R"(,"custom":false,"names":[)");
    }
    const KnownNames names = FindKnownNames(code);
    out = AppendNames(out, names, true);
    out = AppendText(out, R"(],"headers":[)");
    out = AppendHeaders(out, names);
    out = AppendText(out, "]}\n");
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatBareCodeLine(std::uint32_t code, char* line)
{
    char* out = AppendCodeHex(line, code);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}
