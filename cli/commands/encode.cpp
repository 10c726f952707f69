#include "commands/context.h"

#include "fields/field_values.h"
#include "output/decode_lines.h"

#include <string>

void RunEncode(Context& context, const Words& fields)
{
    const std::string_view parts[4] = {fields[0], fields[1], fields[2], fields[3]};
    std::uint32_t code = 0;
    std::string error;
    if (!EncodeIoctlCode(parts, code, error)) {
        Refuse(context, error);
    } else if (HasOption(context, JsonOption)) {
        WriteDecodeLine(context, code);
    } else if (char* line = ReserveOutput(context.streams, LineCapacity)) {
        CommitOutput(context.streams, FormatBareCodeLine(code, line));
    }
}
