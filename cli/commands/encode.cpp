#include "commands/context.h"

#include "fields/field_values.h"
#include "output/decode_lines.h"

#include <string>

// The four fields as words, or a CTL_CODE(...) pasted from a header, as one word or as the
// several a shell splits it into.
void RunEncode(Context& context, const Words& words)
{
    FieldTexts fields = {};
    std::string pasted;
    for (std::string_view word : words) {
        pasted += std::string(word) + " ";
    }
    if (!SplitCtlCodeText(pasted, fields)) {
        if (words.size() != FieldCount) {
            context.usageProblem = "takes four fields: DEVICE FUNCTION METHOD ACCESS, or CTL_CODE(DEVICE, FUNCTION, "
                                   "METHOD, ACCESS)";
            return;
        }
        for (std::size_t i = 0; i < FieldCount; ++i) {
            fields[i] = words[i];
        }
    }
    std::uint32_t code = 0;
    std::string error;
    if (!EncodeIoctlCode(fields, code, error)) {
        Refuse(context, error);
    } else if (HasOption(context, JsonOption)) {
        WriteDecodeLine(context, code);
    } else if (char* line = ReserveOutput(context.streams, LineCapacity)) {
        CommitOutput(context.streams, FormatBareCodeLine(code, line));
    }
}
