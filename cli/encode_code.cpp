/*
 * Runs the encode command: four field words become one code, written in the form session.json
 * selects, or a message if a field is refused.
 */
#include "commands.h"

#include "ioctl_code.h"

#include <string>

int RunEncode(Session& session, const Words& fields)
{
    const std::string_view parts[4] = {fields[0], fields[1], fields[2], fields[3]};
    std::uint32_t code = 0;
    std::string error;
    if (!EncodeIoctlCode(parts, code, error)) {
        WriteMessage(session, error);
        session.refused = true;
    } else if (session.json) {
        WriteCodeLine(session, code);
    } else if (char* line = OutputSpace(session, LineCapacity)) {
        // FormatCodeLine writes straight into the output buffer, whose size then grows by what it
        // returns.
        session.pendingOutput.size += FormatCodeLine(code, line);
    }
    FlushSession(session);
    return ExitStatus(session);
}
