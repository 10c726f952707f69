/*
 * Reports refusals and writes decode lines through the context's streams.
 */
#include "commands/context.h"

#include "output/decode_lines.h"

// The flag is only ever set here, so input accepted later does not clear an earlier refusal.
void Refuse(Context& context, std::string_view message)
{
    WriteMessage(context.streams, message);
    context.refused = true;
}

void WriteDecodeLine(Context& context, std::uint32_t code)
{
    // Without reserved space nothing is formatted or committed.
    if (char* line = ReserveOutput(context.streams, LineCapacity)) {
        CommitOutput(context.streams, HasOption(context, JsonOption) ? FormatDecodeJsonLine(code, line)
                                                                     : FormatDecodeTextLine(code, line));
    }
}
