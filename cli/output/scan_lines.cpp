/*
 * Builds the line for one finding by continuing the line that decode's formatters write for the
 * same code and mask. Each public function takes that line with its ending cut off, appends the
 * use, major function, sites and shape, and puts the ending back. The text form adds tab-separated
 * columns, the JSON form members of the same object.
 */
#include "output/scan_lines.h"

#include "output/decode_lines.h"
#include "output/file_name_text.h"
#include "output/hex_text.h"
#include "output/json_text.h"

namespace {

// Decode's line for the code, without its line feed.
std::string DecodeColumns(const ScanFinding& finding)
{
    char line[LineCapacity];
    // The formatter's count includes the line feed, so one less leaves it out.
    return {line, FormatMaskedDecodeTextLine(finding.code, finding.mask, line) - 1};
}

// Decode's object for the code, without its closing brace and line feed.
std::string OpenDecodeObject(const ScanFinding& finding)
{
    char line[LineCapacity];
    // Without its last two characters the object is still open for ScanJsonLine's members.
    return {line, FormatMaskedDecodeJsonLine(finding.code, finding.mask, line) - 2};
}

const char* MajorText(MajorFunction major)
{
    return major == MajorFunction::None ? "-" : MajorFunctionName(major);
}

}  // namespace

std::string ScanTextLine(const ScanFinding& finding, std::string_view file)
{
    std::string line = DecodeColumns(finding) + "\tuse=" + CodeUseName(finding.use) +
                       "\tmajor=" + MajorText(finding.major) + "\tat=" + AddressListText(finding.sites, false) +
                       "\thow=" + CodeShapeName(finding.how);
    if (!file.empty()) {
        line += "\tfile=" + EscapedFileName(file);
    }
    return line + "\n";
}

std::string ScanJsonLine(const ScanFinding& finding, std::string_view file)
{
    // A missing value is a bare null, so the quotes come from JsonString, not from the literals
    // below.
    const std::string major =
        finding.major == MajorFunction::None ? "null" : JsonString(MajorFunctionName(finding.major));
    const std::string via = finding.via == DriverModel::None ? "null" : JsonString(DriverModelName(finding.via));
    return OpenDecodeObject(finding) + R"(,"mask":")" + CodeHexText(finding.mask) + R"(","file":)" + JsonString(file) +
           R"(,"use":")" + CodeUseName(finding.use) + R"(","major":)" + major + R"(,"via":)" + via + R"(,"sites":[)" +
           AddressListText(finding.sites, true) + R"(],"how":")" + CodeShapeName(finding.how) + "\"}\n";
}
