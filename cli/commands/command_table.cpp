/*
 * Holds two constant tables, the commands and the options, and finds a row of either by its exact
 * spelling. A command's row joins its texts, the bounds on its word count, the mask of options it
 * takes and the function that runs it, so what is printed about a command and what is called for
 * it come from one place. Both lookups walk their table from the front and return a pointer into
 * it, valid for the whole run, or nullptr when no row matches. Nothing here writes to the tables.
 */
#include "commands/command_table.h"

#include <cstdint>
#include <iterator>

// Each command's function, in the file named after it; the table is the only caller, so a
// command is its file and its row here.
void RunDecode(Context& context, const Words& codes);
// The linker ties these to their definitions: a definition with other parameter types would be a
// separate overload, and the mismatch would show as an unresolved symbol, not as a compile error
// at the definition.
void RunEncode(Context& context, const Words& fields);
void RunFind(Context& context, const Words& patterns);
void RunExplain(Context& context, const Words& codes);
void RunScan(Context& context, const Words& paths);
void RunTypes(Context& context, const Words& patterns);
void RunAnnotate(Context& context, const Words& inputs);
void RunSurface(Context& context, const Words& paths);

namespace {

// The upper bound for a command without one: no word count can exceed SIZE_MAX, so a check against
// mostWords cannot fail.
constexpr std::size_t AnyNumber = SIZE_MAX;

}  // namespace

// The initializers are positional, in the order of Command's members. The two counts stand side by
// side with one type, so swapping them still compiles: types has 0 and 1, none or one pattern,
// while find has 1 and AnyNumber, at least one. In each help text the lines after the first carry
// their nine blanks in the literal itself, so a change of HelpIndent means editing them all. The
// array is const yet visible to other files because the included header declares it extern first;
// without that it would be local to this file.
const Command Commands[] = {
    {"decode", "[--json] [CODE... | -]",
     "Each CODE, or with none (or -) each line of standard input, is hexadecimal\n"
     "         (2D1400, 0x2D1400, 02D1400h; up to 16 digits with leading zeros, as a\n"
     "         debugger prints a 64-bit register, optionally with a backtick in the\n"
     "         middle), decimal after 0n (0n2954240), or a known name, with blanks around;\n"
     "         its value must fit in 32 bits. A line holds at most 256 characters.\n"
     "         Standard input may be UTF-8, or UTF-16 with its byte-order mark. One line a\n"
     "         code, tab-separated: code, device type, function, access, method, the\n"
     "         Common (vendor device type) and Custom (vendor function) bits, and names=\n"
     "         the code's known names (- if none).\n",
     0, AnyNumber, "", JsonOption, RunDecode},
    {"encode", "[--json] DEVICE FUNCTION METHOD ACCESS | CTL_CODE(...)",
     "Builds a code as CTL_CODE(DEVICE, FUNCTION, METHOD, ACCESS) does, from the four\n"
     "         fields in that order or a CTL_CODE(...) pasted from a header. DEVICE: a device\n"
     "         type name, FILE_DEVICE_ optional, or a number up to 0xFFFF. FUNCTION: a number\n"
     "         up to 0xFFF. METHOD: a METHOD_ name or 0 to 3. ACCESS: FILE_ANY_ACCESS,\n"
     "         FILE_READ_ACCESS, FILE_WRITE_ACCESS, read and write joined by |, or 0 to 3.\n"
     "         Each name is also any alias the headers give it. Numbers are decimal, or\n"
     "         hexadecimal as 0x... or ...h. Prints the code.\n",
     1, AnyNumber, "", JsonOption, RunEncode},
    {"find", "[--json] PATTERN...",
     "The known codes with a name that a PATTERN matches, one decode line a code,\n"
     "         in code order. Any case; a pattern matches anywhere in a name, or with * or\n"
     "         ? it is a glob over the whole name.\n",
     1, AnyNumber, "one or more patterns", JsonOption, RunFind},
    {"explain", "[--json] CODE... | -",
     "Draws each CODE's 32 bits (each line of standard input's, for -), its fields\n"
     "         with their values and names, and its known names with their headers; with\n"
     "         --json, decode's JSON line for each instead.\n",
     1, AnyNumber, "one or more codes", JsonOption, RunExplain},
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
    {"types", "[--json] [PATTERN]",
     "The device types, each with its number, its name and every name the headers\n"
     "         give it (FILE_DEVICE_..., IOCTL_..._BASE and others) with the header of each;\n"
     "         with a PATTERN, those with a name it matches, as find's patterns do.\n",
     0, 1, "at most one pattern", JsonOption, RunTypes},
    {"scan", "[--json] [--verbose] [--trace] FILE|DIR...",
     "The control codes each PE image (driver, DLL or program; x86, x64 or ARM64)\n"
     "         handles in its dispatch routines and sends to drivers, read from the code\n"
     "         itself; a DIR is walked in name order. Decode's columns, then use= (handled, sent\n"
     "         or unresolved), major=, at= the instructions' addresses, how= the shape,\n"
     "         and file= with more than one file. A code whose free bits are not known\n"
     "         shows CODE/MASK. In a DIR, the images with nothing found are counted, and\n"
     "         --verbose or --json names each. IOCTL_CODE_JOBS sets the threads (1 to 64).\n"
     "         --trace says on standard error, for each routine walked, each candidate\n"
     "         code kept or dropped and why.\n",
     1, AnyNumber, "one or more files or directories", JsonOption | VerboseOption | TraceOption, RunScan},
    {"surface", "[--json] [--verbose] [--trace] FILE|DIR...",
     "How a program reaches each driver: the device objects it creates with their\n"
     "         names, types and characteristics, who may open them (the SDDL of their\n"
     "         security descriptors, in words), its symbolic links with the path a\n"
     "         program opens, its device interfaces, and each code it handles with its\n"
     "         major, transfer method, required access and the buffer lengths its\n"
     "         handler insists on; for a program, the paths it opens and the codes it\n"
     "         sends. Each is related to the other files given: who sends a handled\n"
     "         code, opens a link, handles a sent code. A block an image, or with\n"
     "         --json one object an image. Read by scan's walks; images with none of\n"
     "         these are counted, or named with --verbose.\n",
     1, AnyNumber, "one or more files or directories", JsonOption | VerboseOption | TraceOption, RunSurface},
};
// Counted here because the header declares Commands without a bound: another file cannot apply
// std::size or a range-based for to it and needs this count to know where the table ends.
const std::size_t CommandCount = std::size(Commands);

// Each row ties one spelling to one bit. A command's mask is the sum of the bits it takes:
// annotate has JsonOption | ListOption, 1 | 2 = 3, so a test for VerboseOption, 4, gives 0 there.
const OptionRow OptionRows[] = {
    {"--json", JsonOption, "One JSON object a line instead of text.\n"},
    {"--list", ListOption, "The known codes annotate finds, instead of its copy.\n"},
    {"--verbose", VerboseOption, "Every file scan finds nothing in, each with its reason.\n"},
    {"--trace", TraceOption, "Why scan kept or dropped each candidate code, on standard error.\n"},
};
// Exported for the same reason as CommandCount: the bound is known only where the array is
// defined.
const std::size_t OptionRowCount = std::size(OptionRows);

// The whole name must match, case included: "dec" and "Decode" both find nothing. An empty name
// finds nothing either, since no row has one.
const Command* FindCommand(std::string_view name)
{
    for (const Command& command : Commands) {
        if (command.name == name) {
            // The loop variable is a reference, so this is the address of the table's own element;
            // with a loop by value it would point to a copy that is gone on return.
            return &command;
        }
    }
    // No such command; the caller has to test for this before it reads a field or calls run.
    return nullptr;
}

// The dashes are part of the word, so "--json" matches and "json" does not, and "--json=1" is not
// split and matches nothing. A row found says only that the option exists; whether a command takes
// it is a separate test of the row's bit against Command::options.
const OptionRow* FindOption(std::string_view word)
{
    for (const OptionRow& row : OptionRows) {
        if (row.word == word) {
            return &row;
        }
    }
    return nullptr;
}
