#include "commands/command_table.h"

#include <cstdint>
#include <iterator>

// Each command's function, in the file named after it; the table is the only caller, so a
// command is its file and its row here.
void RunDecode(Context& context, const Words& codes);
void RunEncode(Context& context, const Words& fields);
void RunFind(Context& context, const Words& patterns);
void RunExplain(Context& context, const Words& codes);
void RunAnnotate(Context& context, const Words& inputs);

namespace {

constexpr std::size_t AnyNumber = SIZE_MAX;

}  // namespace

const Command Commands[] = {
    {"decode", "[--json] [CODE... | -]",
     "Each CODE, or with none (or -) each line of standard input, is 1 to 8\n"
     "         hexadecimal digits, optionally as 0x... or ...h, with blanks around; or a\n"
     "         64-bit register as debuggers print it (16 digits, optionally with a backtick\n"
     "         in the middle) whose upper 32 bits are zero. A line holds at most 256\n"
     "         characters. One line a code, tab-separated: code, device type, function,\n"
     "         access, method, the Common (vendor device type) and Custom (vendor\n"
     "         function) bits, and names= the code's known names (- if none).\n",
     0, AnyNumber, "", JsonOption, RunDecode},
    {"encode", "[--json] DEVICE FUNCTION ACCESS METHOD",
     "DEVICE: a device type name, FILE_DEVICE_ optional, or a number up to 0xFFFF.\n"
     "         FUNCTION: a number up to 0xFFF. ACCESS: FILE_ANY_ACCESS, FILE_READ_ACCESS,\n"
     "         FILE_WRITE_ACCESS, read and write joined by |, or 0 to 3. METHOD: a METHOD_\n"
     "         name or 0 to 3. Numbers are decimal, or hexadecimal as 0x... or ...h.\n"
     "         Prints the code.\n",
     4, 4, "four fields: DEVICE FUNCTION ACCESS METHOD", JsonOption, RunEncode},
    {"find", "[--json] PATTERN...",
     "The known codes with a name that a PATTERN matches, one decode line a code,\n"
     "         in code order. Any case; a pattern matches anywhere in a name, or with * or\n"
     "         ? it is a glob over the whole name.\n",
     1, AnyNumber, "one or more patterns", JsonOption, RunFind},
    {"explain", "CODE...",
     "Draws each CODE's 32 bits, its fields with their values and names, and its\n"
     "         known names.\n",
     1, AnyNumber, "one or more codes", 0, RunExplain},
    {"annotate", "[--list] [--json] [FILE... | -]",
     "Copies each FILE in turn, or with none (or -) standard input, to standard\n"
     "         output, and ends each line that holds known codes with a tab, \"; ioctl-code:\"\n"
     "         and, for each code in the order they appear, a blank and its names joined by\n"
     "         commas. A code is a word: 0x and 1 to 16 hexadecimal digits, ...h beginning\n"
     "         with a decimal digit, 0n and decimal digits, or exactly 8 hexadecimal\n"
     "         digits, its value within 32 bits. The marks come off with\n"
     "         sed -E 's/\\t; ioctl-code:[ -~]*(\\r?)$/\\1/'. --list prints instead one\n"
     "         decode line a known code found, in code order, ending in count= and\n"
     "         first_line= (and first_file= for several FILEs); --json alone, one decode\n"
     "         object for each known code of a line, with \"line\" (and \"file\").\n",
     0, AnyNumber, "", JsonOption | ListOption, RunAnnotate},
};
const std::size_t CommandCount = std::size(Commands);

const OptionRow OptionRows[] = {
    {"--json", JsonOption, "One JSON object a line instead of text.\n"},
    {"--list", ListOption, "The known codes annotate finds, instead of its copy.\n"},
};
const std::size_t OptionRowCount = std::size(OptionRows);

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : Commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

const OptionRow* FindOption(std::string_view word)
{
    for (const OptionRow& row : OptionRows) {
        if (row.word == word) {
            return &row;
        }
    }
    return nullptr;
}
