#include "ioctl_code.h"

#include "commands.h"
#include "ioctl_decoder.h"

#include <string>

namespace {

constexpr std::string_view Usage = "Usage: ioctl-code decode [--json] [CODE... | -]\n"
                                   "       ioctl-code encode [--json] DEVICE FUNCTION ACCESS METHOD\n"
                                   "       ioctl-code find [--json] PATTERN...\n"
                                   "       ioctl-code explain CODE...\n"
                                   "       ioctl-code -h | --help | --version\n";

constexpr std::string_view Help =
    "\n"
    "Decodes Windows I/O control codes into their fields and names the requests they are, or\n"
    "builds one from its fields as the driver kit's CTL_CODE macro does.\n"
    "\n"
    "decode   Each CODE, or with none (or -) each line of standard input, is 1 to 8\n"
    "         hexadecimal digits, optionally as 0x... or ...h, with blanks around; or a\n"
    "         64-bit register as debuggers print it (16 digits, optionally with a backtick\n"
    "         in the middle) whose upper 32 bits are zero. A line holds at most 256\n"
    "         characters. One line a code, tab-separated: code, device type, function,\n"
    "         access, method, the Common (vendor device type) and Custom (vendor\n"
    "         function) bits, and names= the code's known names (- if none).\n"
    "encode   DEVICE: a device type name, FILE_DEVICE_ optional, or a number up to 0xFFFF.\n"
    "         FUNCTION: a number up to 0xFFF. ACCESS: FILE_ANY_ACCESS, FILE_READ_ACCESS,\n"
    "         FILE_WRITE_ACCESS, read and write joined by |, or 0 to 3. METHOD: a METHOD_\n"
    "         name or 0 to 3. Numbers are decimal, or hexadecimal as 0x... or ...h.\n"
    "         Prints the code.\n"
    "find     The known codes with a name that a PATTERN matches, one decode line a code,\n"
    "         in code order. Any case; a pattern matches anywhere in a name, or with * or\n"
    "         ? it is a glob over the whole name.\n"
    "explain  Draws each CODE's 32 bits, its fields with their values and names, and its\n"
    "         known names.\n"
    "--json   One JSON object a line instead of text.\n"
    "\n"
    "Exit status: 0; 1 if any input was refused or a pattern matched no name; 2 for a\n"
    "usage error; 3 if reading standard input or writing standard output or standard\n"
    "error failed.\n";

constexpr std::string_view Version = "ioctl-code " IOCTL_CODE_VERSION "\n";

int UsageError(Session& session, const std::string& problem)
{
    WriteMessage(session, problem);
    WriteErrors(session, Usage);
    FlushSession(session);
    return session.failed ? ExitStreamError : ExitUsage;
}

int Print(Session& session, std::string_view text)
{
    WriteOutput(session, text);
    FlushSession(session);
    return ExitStatus(session);
}

// An option is a word of a dash and a letter or more; "-" alone is standard input, and a
// dash before a digit is a negative number, which a field refuses with its own message.
bool IsOption(std::string_view word)
{
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

}  // namespace

int RunIoctlCode(int argc, const char* const* argv, int input, int output, int errors)
{
    InitDeviceTypeNames();
    InitOutputNames();
    static Session session;
    StartSession(session, output, errors);

    Words words;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnd || !IsOption(word)) {
            words.push_back(word);
        } else if (word == "--") {
            optionsEnd = true;
        } else if (word == "--json") {
            session.json = true;
        } else if (word == "--help" || word == "-h") {
            return Print(session, std::string(Usage) + std::string(Help));
        } else if (word == "--version") {
            return Print(session, Version);
        } else {
            return UsageError(session, "unknown option " + Quoted(word));
        }
    }
    if (words.empty()) {
        return UsageError(session, "no command given");
    }
    const std::string_view command = words.front();
    words.erase(words.begin());
    if (command == "decode") {
        return RunDecode(session, words, input);
    }
    if (command == "encode") {
        if (words.size() != 4) {
            return UsageError(session, "encode takes four fields: DEVICE FUNCTION ACCESS METHOD");
        }
        return RunEncode(session, words);
    }
    if (command == "find" || command == "explain") {
        if (words.empty()) {
            return UsageError(session, std::string(command) + (command == "find" ? " takes one or more patterns"
                                                                                 : " takes one or more codes"));
        }
        return command == "find" ? RunFind(session, words) : RunExplain(session, words);
    }
    return UsageError(session, "unknown command " + Quoted(command));
}
