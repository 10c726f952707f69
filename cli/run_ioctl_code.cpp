#include "run_ioctl_code.h"

#include "commands/command_table.h"
#include "text/quoted.h"

#include <string>

namespace {

constexpr std::string_view Introduction =
    "\n"
    "Decodes Windows I/O control codes into their fields and names the requests they are,\n"
    "builds one from its fields as the driver kit's CTL_CODE macro does, marks the known ones\n"
    "in any text, and reads the codes a driver handles or a program sends out of the binary.\n"
    "\n";

constexpr std::string_view ExitStatuses =
    "\n"
    "Exit status: 0; 1 if any input was refused, a pattern matched no name, or a file\n"
    "could not be read or scanned; 2 for a usage error; 3 if reading standard input or\n"
    "writing standard output or standard error failed; 4 if scan refused nothing but\n"
    "a note says an analysis was cut short, so codes may be missing.\n";

constexpr std::string_view Version = "ioctl-code " IOCTL_CODE_VERSION "\n";

std::string Usage()
{
    std::string usage;
    for (std::size_t i = 0; i < CommandCount; ++i) {
        usage += std::string(i == 0 ? "Usage: " : "       ") + "ioctl-code " + std::string(Commands[i].name) + " " +
                 std::string(Commands[i].synopsis) + "\n";
    }
    return usage + "       ioctl-code -h | --help | --version | --commands\n";
}

std::string Help()
{
    std::string help = Usage() + std::string(Introduction);
    for (std::size_t i = 0; i < CommandCount; ++i) {
        const std::string name(Commands[i].name);
        help += name + std::string(HelpIndent - name.size(), ' ') + std::string(Commands[i].help);
    }
    for (std::size_t i = 0; i < OptionRowCount; ++i) {
        // A word too long for the column has its help on the next line.
        const std::string word(OptionRows[i].word);
        const std::string gap =
            word.size() < HelpIndent ? std::string(HelpIndent - word.size(), ' ') : "\n" + std::string(HelpIndent, ' ');
        help += word + gap + std::string(OptionRows[i].help);
    }
    return help + std::string(ExitStatuses);
}

// A paragraph of the table on one line: its lines joined by a blank, without their indent.
std::string OneLine(std::string_view paragraph)
{
    std::string line;
    bool lineStart = false;
    for (const char c : paragraph) {
        if (c == '\n' || (lineStart && c == ' ')) {
            lineStart = true;
            continue;
        }
        if (lineStart && !line.empty()) {
            line += ' ';
        }
        lineStart = false;
        line += c;
    }
    return line;
}

// What the shells' completions offer, read from the program on each use so that the table is
// their only list, in the form the manual gives: a line for each command, with the options
// it takes joined by commas (- for none) and its synopsis; a line for each option, which
// begins with its dash, with what it does.
std::string CommandList()
{
    std::string list;
    for (std::size_t i = 0; i < CommandCount; ++i) {
        std::string options;
        for (std::size_t o = 0; o < OptionRowCount; ++o) {
            if ((Commands[i].options & OptionRows[o].option) != 0) {
                options += std::string(options.empty() ? "" : ",") + std::string(OptionRows[o].word);
            }
        }
        list += std::string(Commands[i].name) + "\t" + (options.empty() ? "-" : options) + "\t" +
                std::string(Commands[i].synopsis) + "\n";
    }
    for (std::size_t o = 0; o < OptionRowCount; ++o) {
        list += std::string(OptionRows[o].word) + "\t" + OneLine(OptionRows[o].help) + "\n";
    }
    return list;
}

int Finish(Streams& streams, bool refused, bool incomplete)
{
    FlushStreams(streams);
    if (streams.failed) {
        return ExitStreamError;
    }
    if (refused) {
        return ExitRefused;
    }
    return incomplete ? ExitIncomplete : ExitSuccess;
}

int UsageError(Streams& streams, const std::string& problem)
{
    WriteMessage(streams, problem);
    WriteErrors(streams, Usage());
    FlushStreams(streams);
    return streams.failed ? ExitStreamError : ExitUsage;
}

int Print(Streams& streams, std::string_view text)
{
    WriteOutput(streams, text);
    return Finish(streams, false, false);
}

// An option is a word of a dash and a letter or more; "-" alone is standard input, and a
// dash before a digit is a negative number, which a field refuses with its own message.
bool IsOption(std::string_view word)
{
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

// 128 KiB of pending output and messages: static, so that neither a thread's stack nor the
// heap holds them, and a run allocates nothing for its streams.
Streams g_Streams;

}  // namespace

int RunIoctlCode(int argc, const char* const* argv, int input, int output, int errors)
{
    Streams& streams = g_Streams;
    StartStreams(streams, output, errors);

    Words words;
    std::vector<const OptionRow*> options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnd || !IsOption(word)) {
            words.push_back(word);
        } else if (word == "--") {
            optionsEnd = true;
        } else if (word == "--help" || word == "-h") {
            return Print(streams, Help());
        } else if (word == "--version") {
            return argc == 2 ? Print(streams, Version) : UsageError(streams, "--version takes nothing else");
        } else if (word == "--commands") {
            return argc == 2 ? Print(streams, CommandList()) : UsageError(streams, "--commands takes nothing else");
        } else if (const OptionRow* option = FindOption(word)) {
            options.push_back(option);
        } else {
            return UsageError(streams, "unknown option " + Quoted(word));
        }
    }
    if (words.empty()) {
        return UsageError(streams, "no command given");
    }
    const Command* command = FindCommand(words.front());
    if (command == nullptr) {
        return UsageError(streams, "unknown command " + Quoted(words.front()));
    }
    words.erase(words.begin());
    Context context{streams, input, 0, false, false, {}};
    for (const OptionRow* option : options) {
        if ((command->options & option->option) == 0) {
            return UsageError(streams,
                              std::string(command->name) + " does not take the option " + Quoted(option->word));
        }
        context.options |= option->option;
    }
    if (words.size() < command->fewestWords || words.size() > command->mostWords) {
        return UsageError(streams, std::string(command->name) + " takes " + std::string(command->wordsTaken));
    }
    command->run(context, words);
    if (!context.usageProblem.empty()) {
        return UsageError(streams, std::string(command->name) + " " + context.usageProblem);
    }
    return Finish(streams, context.refused, context.incomplete);
}
