// The commands of ioctl-code, one row each: the usage, --help, the dispatch and --commands,
// which the shells' completions read, all come from this table.
#pragma once

#include "commands/context.h"

#include <cstddef>
#include <string_view>

struct Command {
    std::string_view name;
    std::string_view synopsis;  // what follows the name in the usage
    // Its paragraph of --help: the lines after the first start with HelpIndent blanks.
    std::string_view help;
    std::size_t fewestWords;
    std::size_t mostWords;
    std::string_view wordsTaken;  // for the usage error when their count is wrong
    unsigned options;             // the CommandOption bits it takes
    void (*run)(Context& context, const Words& words);
};

// The column where a command's help starts, after its name.
constexpr std::size_t HelpIndent = 9;

struct OptionRow {
    std::string_view word;
    CommandOption option;
    std::string_view help;
};

extern const Command Commands[];
extern const std::size_t CommandCount;
extern const OptionRow OptionRows[];
extern const std::size_t OptionRowCount;

const Command* FindCommand(std::string_view name);
const OptionRow* FindOption(std::string_view word);
