#include "output/scan_lines.h"

#include "fields/device_types.h"
#include "fields/field_names.h"
#include "ioctl_decoder.h"
#include "output/decode_lines.h"
#include "output/hex_text.h"
#include "output/json_text.h"
#include "text/ascii.h"

namespace {

constexpr std::uint32_t EveryBit = 0xFFFFFFFF;

bool Fixed(const ScanFinding& finding, std::uint32_t bits)
{
    return (finding.mask & bits) == bits;
}

constexpr std::uint32_t DeviceBits = DeviceTypeMask << DeviceTypeShift;
constexpr std::uint32_t FunctionBits = FunctionMask << FunctionShift;
constexpr std::uint32_t AccessBits = AccessMask << AccessShift;
constexpr std::uint32_t MethodBits = MethodMask;

std::string Sites(const ScanFinding& finding, bool quoted)
{
    std::string sites;
    for (std::uint64_t site : finding.sites) {
        char digits[17];
        std::size_t count = 0;
        do {
            digits[count++] = UpperHexDigits[site & 0xF];
            site >>= 4;
        } while (site != 0);
        sites += sites.empty() ? "" : ",";
        sites += quoted ? "\"0x" : "0x";
        while (count > 0) {
            sites += digits[--count];
        }
        sites += quoted ? "\"" : "";
    }
    return sites;
}

// The decode columns of a code whose free bits are not known: each field that the mask does
// not fix wholly is "-", and the code shows its mask after a slash.
std::string MaskedColumns(const ScanFinding& finding)
{
    const IoctlFields fields = SplitIoctlValue(finding.code);
    std::string line = CodeHexText(finding.code) + "/" + CodeHexText(finding.mask) + "\t";
    if (!Fixed(finding, DeviceBits)) {
        line += "-";
    } else if (DeviceTypeName(fields.DeviceType).empty()) {
        line += FieldHexText(fields.DeviceType);
    } else {
        line += std::string(DeviceTypeName(fields.DeviceType)) + " (" + FieldHexText(fields.DeviceType) + ")";
    }
    line += "\t" + (Fixed(finding, FunctionBits) ? FieldHexText(fields.Function) : "-");
    line += "\t" + (Fixed(finding, AccessBits)
                        ? std::string(AccessName(fields.Access)) + " (" + std::to_string(fields.Access) + ")"
                        : "-");
    line += "\t" + (Fixed(finding, MethodBits)
                        ? std::string(MethodName(fields.Method)) + " (" + std::to_string(fields.Method) + ")"
                        : "-");
    line +=
        std::string("\tcommon=") + (Fixed(finding, 1U << CommonBitIndex) ? (IsCommon(finding.code) ? "1" : "0") : "-");
    line +=
        std::string("\tcustom=") + (Fixed(finding, 1U << CustomBitIndex) ? (IsCustom(finding.code) ? "1" : "0") : "-");
    return line + "\tnames=-";
}

std::string MaskedJson(const ScanFinding& finding)
{
    const IoctlFields fields = SplitIoctlValue(finding.code);
    const auto number = [](bool fixed, std::uint32_t value) { return fixed ? std::to_string(value) : "null"; };
    const auto name = [](bool fixed, std::string_view text) {
        return fixed && !text.empty() ? JsonString(text) : std::string("null");
    };
    const bool device = Fixed(finding, DeviceBits);
    const bool access = Fixed(finding, AccessBits);
    const bool method = Fixed(finding, MethodBits);
    const bool common = Fixed(finding, 1U << CommonBitIndex);
    const bool custom = Fixed(finding, 1U << CustomBitIndex);
    return R"({"code":")" + CodeHexText(finding.code) + R"(","value":)" + std::to_string(finding.code) +
           R"(,"device_type":)" + number(device, fields.DeviceType) + R"(,"device_name":)" +
           name(device, DeviceTypeName(fields.DeviceType)) + R"(,"function":)" +
           number(Fixed(finding, FunctionBits), fields.Function) + R"(,"access":)" + number(access, fields.Access) +
           R"(,"access_name":)" + name(access, AccessName(fields.Access)) + R"(,"method":)" +
           number(method, fields.Method) + R"(,"method_name":)" + name(method, MethodName(fields.Method)) +
           R"(,"common":)" + (common ? (IsCommon(finding.code) ? "true" : "false") : "null") + R"(,"custom":)" +
           (custom ? (IsCustom(finding.code) ? "true" : "false") : "null") + R"(,"names":[],"headers":[]})";
}

std::string DecodeColumns(const ScanFinding& finding)
{
    if (finding.use == CodeUse::Unresolved) {
        return "-\t-\t-\t-\t-\tcommon=-\tcustom=-\tnames=-";
    }
    if (finding.mask != EveryBit) {
        return MaskedColumns(finding);
    }
    char line[LineCapacity];
    return {line, FormatDecodeTextLine(finding.code, line) - 1};  // without its line feed
}

std::string DecodeObject(const ScanFinding& finding)
{
    if (finding.use == CodeUse::Unresolved) {
        return R"({"code":null})";
    }
    if (finding.mask != EveryBit) {
        return MaskedJson(finding);
    }
    char line[LineCapacity];
    return {line, FormatDecodeJsonLine(finding.code, line) - 1};
}

const char* MajorText(MajorFunction major)
{
    return major == MajorFunction::None ? "-" : MajorFunctionName(major);
}

}  // namespace

std::string EscapedFileName(std::string_view file)
{
    std::string escaped;
    for (char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            escaped += c == '\\' ? "\\\\" : std::string("\\x") + UpperHexDigits[byte >> 4] + UpperHexDigits[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string ScanTextLine(const ScanFinding& finding, std::string_view file)
{
    std::string line = DecodeColumns(finding) + "\tuse=" + CodeUseName(finding.use) +
                       "\tmajor=" + MajorText(finding.major) + "\tat=" + Sites(finding, false) +
                       "\thow=" + CodeShapeName(finding.how);
    if (!file.empty()) {
        line += "\tfile=" + EscapedFileName(file);
    }
    return line + "\n";
}

std::string ScanJsonLine(const ScanFinding& finding, std::string_view file)
{
    std::string line = DecodeObject(finding);
    line.pop_back();  // its closing brace
    if (line.size() > 1) {
        line += ",";
    }
    const std::string major =
        finding.major == MajorFunction::None ? "null" : JsonString(MajorFunctionName(finding.major));
    return line + R"("mask":")" + CodeHexText(finding.mask) + R"(","file":)" + JsonString(file) + R"(,"use":")" +
           CodeUseName(finding.use) + R"(","major":)" + major + R"(,"sites":[)" + Sites(finding, true) +
           R"(],"how":")" + CodeShapeName(finding.how) + "\"}\n";
}
