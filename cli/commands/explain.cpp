/*
 * Explains a code as a drawing of its 32 bits over a table of its fields and known names. The
 * drawing and the table are both made of Row lines, which Put fills by column, so pieces may be
 * placed in any order as long as they do not overlap. Explanation joins the parts into one text,
 * and RunExplain writes it for each code, or hands over to the decode line when JSON is asked for.
 */
#include "commands/context.h"

#include "commands/code_input.h"
#include "fields/device_types.h"
#include "fields/field_names.h"
#include "ioctl_decoder.h"
#include "known_codes/known_codes.h"
#include "output/hex_text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The drawing puts bit b at column BitColumn(b): 31 on the left, a blank or a field boundary
// between each two bits.
constexpr std::size_t FirstBitColumn = 3;

// Bit 31 is at column 3, bit 16 at 3 + 2 * 15 = 33 and bit 0 at 65. The bit must be at most 31, or
// the unsigned subtraction wraps.
constexpr std::size_t BitColumn(unsigned bit)
{
    return FirstBitColumn + std::size_t{2} * (31 - bit);
}

// The lowest bit of each field, the fields from the left.
constexpr unsigned FieldStarts[] = {DeviceTypeShift, AccessShift, FunctionShift, 0};

// A line of the drawing: blanks, with text put at the columns given.
struct Row {
    std::string text;
};

// Grows the line with blanks up to the end of the text, then overwrites exactly that many
// characters; what stood there before is lost and the rest of the line stays.
void Put(Row& row, std::size_t column, std::string_view text)
{
    if (row.text.size() < column + text.size()) {
        row.text.resize(column + text.size(), ' ');
    }
    row.text.replace(column, text.size(), text);
}

bool IsFieldStart(unsigned bit)
{
    return std::any_of(std::begin(FieldStarts), std::end(FieldStarts), [bit](unsigned start) { return start == bit; });
}

std::string Drawing(std::uint32_t code)
{
    Row tens;
    Row ones;
    Row border;
    Row bits;
    // The left edge, one column before bit 31; the right edge comes from the loop, as bit 0 is a
    // field start.
    Put(border, FirstBitColumn - 1, "+");
    Put(bits, FirstBitColumn - 1, "|");
    // Tested before the decrement, so the body sees 31 down to 0 and the unsigned counter never
    // wraps inside it.
    for (unsigned bit = 32; bit-- > 0;) {
        const std::size_t column = BitColumn(bit);
        if (bit == 31 || bit == 29 || bit == 19) {  // the tens digit where it changes
            Put(tens, column, std::string(1, static_cast<char>('0' + bit / 10)));
        }
        Put(ones, column, std::string(1, static_cast<char>('0' + bit % 10)));
        Put(bits, column, std::string(1, static_cast<char>('0' + (code >> bit & 1))));
        Put(border, column, "-");
        const char* after = IsFieldStart(bit) ? "|" : " ";
        Put(bits, column + 1, after);
        Put(border, column + 1, IsFieldStart(bit) ? "+" : "-");
    }
    Row labels;
    // Each label has to end before the next begins: "device type" covers columns 17 to 27, "acc"
    // starts at 35 and the mark for Custom at 39.
    Put(labels, BitColumn(CommonBitIndex), "^ Common");
    Put(labels, BitColumn(24), "device type");
    Put(labels, BitColumn(15), "acc");
    Put(labels, BitColumn(CustomBitIndex), "^ Custom");
    Put(labels, BitColumn(8), "function");
    Put(labels, BitColumn(1), "mth");
    std::string drawing;
    // The border is listed twice, to frame the bits above and below.
    for (const Row* row : {&tens, &ones, &border, &bits, &border, &labels}) {
        drawing += row->text + "\n";
    }
    return drawing;
}

// One line of the table under the drawing.
std::string Entry(std::string_view what, std::string_view where, const std::string& value, std::string_view meaning)
{
    // Later columns overwrite earlier ones, so a value must stay under 8 characters if a meaning
    // follows. The names rows run past column 27 unharmed because their value and meaning are
    // empty.
    Row row;
    Put(row, 2, what);
    Put(row, 15, where);
    Put(row, 27, value);
    Put(row, 35, meaning);
    // Cuts the blanks that Put adds even for an empty text at a far column.
    return row.text.substr(0, row.text.find_last_not_of(' ') + 1) + "\n";
}

std::string Explanation(std::uint32_t code)
{
    const IoctlFields fields = SplitIoctlValue(code);
    const bool common = IsCommon(code);
    const bool custom = IsCustom(code);
    std::string text = CodeHexText(code) + "\n\n" + Drawing(code) + "\n";
    text += Entry("device type", "bits 31-16", FieldHexText(fields.DeviceType), DeviceTypeName(fields.DeviceType));
    text += Entry("Common", "bit 31", common ? "1" : "0",
                  common ? "a vendor's device type (0x8000 and up)" : "a Microsoft device type");
    text += Entry("access", "bits 15-14", std::to_string(fields.Access), AccessName(fields.Access));
    text += Entry("function", "bits 13-2", FieldHexText(fields.Function), "");
    text += Entry("Custom", "bit 13", custom ? "1" : "0",
                  custom ? "a vendor's function (0x800 and up)" : "a Microsoft function");
    text += Entry("method", "bits 1-0", std::to_string(fields.Method), MethodName(fields.Method));
    const KnownNames names = FindKnownNames(code);
    // The names are a half-open range, so equal ends mean that the code has none.
    if (names.first == names.last) {
        text += Entry("names", "none known", "", "");
    }
    for (const KnownCode* known = names.first; known != names.last; ++known) {
        text +=
            Entry(known == names.first ? "names" : "", std::string(known->name) + " (" + known->header + ")", "", "");
    }
    return text;
}

// Whether this run has explained a code already, so that a blank line goes before the next.
bool g_Explained;

}  // namespace

void RunExplain(Context& context, const Words& codes)
{
    if (HasOption(context, JsonOption)) {
        ForEachCode(context, codes, WriteDecodeLine);
        return;
    }
    // Reset for each run, so the first explanation has no blank line before it.
    g_Explained = false;
    // ForEachCode takes a plain function pointer, so the lambda cannot capture; that is why the
    // flag lives outside the function. Refused inputs do not reach it and add no blank line.
    ForEachCode(context, codes, [](Context& explained, std::uint32_t code) {
        WriteOutput(explained.streams, (g_Explained ? "\n" : "") + Explanation(code));
        g_Explained = true;
    });
}
