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
    Piece accessColumn[4];  // the name and the number, as the text line shows them
    Piece methodColumn[4];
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

// A field's name and its number, as the text line shows access and method.
constexpr Piece ColumnOf(std::string_view name, std::uint32_t value)
{
    Piece column{};
    const char digit[] = {static_cast<char>('0' + value), 0};
    Append(column, name);
    Append(column, " (");
    Append(column, digit);
    Append(column, ")");
    return column;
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
        pieces.accessColumn[i] = ColumnOf(AccessName(i), i);
        pieces.methodColumn[i] = ColumnOf(MethodName(i), i);
    }
    for (std::uint32_t access = 0; access < 4; ++access) {
        for (std::uint32_t method = 0; method < 4; ++method) {
            Piece& piece = pieces.accessAndMethod[access][method];
            Append(piece, TextOf(pieces.accessColumn[access]));
            Append(piece, "\t");
            Append(piece, TextOf(pieces.methodColumn[method]));
            Append(piece, "\tcommon=");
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

// The bits of each field, and whether a mask fixes all of them.
constexpr std::uint32_t DeviceBits = DeviceTypeMask << DeviceTypeShift;
constexpr std::uint32_t FunctionBits = FunctionMask << FunctionShift;
constexpr std::uint32_t AccessBits = AccessMask << AccessShift;
constexpr std::uint32_t MethodBits = MethodMask;
constexpr std::uint32_t CommonBit = 1U << CommonBitIndex;
constexpr std::uint32_t CustomBit = 1U << CustomBitIndex;

bool Fixed(std::uint32_t mask, std::uint32_t bits)
{
    return (mask & bits) == bits;
}

// Names belong to whole codes only.
KnownNames NamesOf(std::uint32_t code, std::uint32_t mask)
{
    return mask == EveryBit ? FindKnownNames(code) : KnownNames{};
}

char* AppendNull(char* out)
{
    return AppendText(out, "null");
}

char* AppendQuotedPiece(char* out, const Piece& piece)
{
    *out++ = '"';
    out = AppendPiece(out, piece);
    *out++ = '"';
    return out;
}

// A vendor bit: '1', '0' or '-' in text, true, false or null in JSON.
char* AppendBit(char* out, std::uint32_t mask, std::uint32_t bit, bool set, bool json)
{
    if (!Fixed(mask, bit)) {
        return json ? AppendNull(out) : AppendText(out, "-");
    }
    if (json) {
        return set ? AppendText(out, "true") : AppendText(out, "false");
    }
    *out++ = set ? '1' : '0';
    return out;
}

}  // namespace

std::size_t FormatDecodeTextLine(std::uint32_t code, char* line)
{
    return FormatMaskedDecodeTextLine(code, EveryBit, line);
}

std::size_t FormatDecodeJsonLine(std::uint32_t code, char* line)
{
    return FormatMaskedDecodeJsonLine(code, EveryBit, line);
}

std::size_t FormatMaskedDecodeTextLine(std::uint32_t code, std::uint32_t mask, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = line;
    if (mask == 0) {
        *out++ = '-';
    } else {
        out = AppendCodeHex(out, code);
        if (mask != EveryBit) {
            *out++ = '/';
            out = AppendCodeHex(out, mask);
        }
    }
    *out++ = '\t';
    const DevicePieces* device = Device(fields.DeviceType);
    if (!Fixed(mask, DeviceBits)) {
        *out++ = '-';
    } else {
        out = device != nullptr ? AppendPiece(out, device->column) : AppendFieldHex(out, fields.DeviceType);
    }
    *out++ = '\t';
    out = Fixed(mask, FunctionBits) ? AppendFieldHex(out, fields.Function) : AppendText(out, "-");
    *out++ = '\t';
    if (Fixed(mask, AccessBits | MethodBits)) {
        out = AppendPiece(out, LinePieces.accessAndMethod[fields.Access][fields.Method]);
    } else {
        out = Fixed(mask, AccessBits) ? AppendPiece(out, LinePieces.accessColumn[fields.Access]) : AppendText(out, "-");
        *out++ = '\t';
        out = Fixed(mask, MethodBits) ? AppendPiece(out, LinePieces.methodColumn[fields.Method]) : AppendText(out, "-");
        out = AppendText(out, "\tcommon=");
    }
    out = AppendBit(out, mask, CommonBit, IsCommon(code), false);
    out = AppendText(out, "\tcustom=");
    out = AppendBit(out, mask, CustomBit, IsCustom(code), false);
    out = AppendText(out, "\tnames=");
    const KnownNames known = NamesOf(code, mask);
    if (known.first == known.last) {
        *out++ = '-';
    }
    out = AppendNames(out, known, false);
    *out++ = '\n';
    return static_cast<std::size_t>(out - line);
}

std::size_t FormatMaskedDecodeJsonLine(std::uint32_t code, std::uint32_t mask, char* line)
{
    const IoctlFields fields = SplitIoctlValue(code);
    char* out = AppendText(line, R"({"code":)");
    if (mask == 0) {
        out = AppendText(out, R"(null,"value":null)");
    } else {
        *out++ = '"';
        out = AppendCodeHex(out, code);
        out = AppendText(out, R"(","value":)");
        out = AppendDecimal(out, code);
    }
    const bool device = Fixed(mask, DeviceBits);
    out = AppendText(out, R"(,"device_type":)");
    out = device ? AppendDecimal(out, fields.DeviceType) : AppendNull(out);
    out = AppendText(out, R"(,"device_name":)");
    const DevicePieces* named = Device(fields.DeviceType);
    out = device && named != nullptr ? AppendQuotedPiece(out, named->name) : AppendNull(out);
    out = AppendText(out, R"(,"function":)");
    out = Fixed(mask, FunctionBits) ? AppendDecimal(out, fields.Function) : AppendNull(out);
    const bool access = Fixed(mask, AccessBits);
    out = AppendText(out, R"(,"access":)");
    out = access ? AppendDecimal(out, fields.Access) : AppendNull(out);
    out = AppendText(out, R"(,"access_name":)");
    out = access ? AppendQuotedPiece(out, LinePieces.access[fields.Access]) : AppendNull(out);
    const bool method = Fixed(mask, MethodBits);
    out = AppendText(out, R"(,"method":)");
    out = method ? AppendDecimal(out, fields.Method) : AppendNull(out);
    out = AppendText(out, R"(,"method_name":)");
    out = method ? AppendQuotedPiece(out, LinePieces.method[fields.Method]) : AppendNull(out);
    out = AppendText(out, R"(,"common":)");
    out = AppendBit(out, mask, CommonBit, IsCommon(code), true);
    out = AppendText(out, R"(,"custom":)");
    out = AppendBit(out, mask, CustomBit, IsCustom(code), true);
    out = AppendText(out, R"(,"names":[)");
    const KnownNames names = NamesOf(code, mask);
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
