// What a command is given: the streams, standard input, the options it was run with, and
// where it notes that it refused some input. The run flushes and sets the status after it.
#pragma once

#include "streams/streams.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Words = std::vector<std::string_view>;

// The options a command may take, as bits of Context::options.
enum CommandOption : unsigned {
    JsonOption = 1U << 0,
    ListOption = 1U << 1,
    VerboseOption = 1U << 2,
    TraceOption = 1U << 3,
};

struct Context {
    Streams& streams;
    int input;
    unsigned options;
    bool refused;
    // Set when some answer may lack what the analysis could not follow: the run ends with
    // ExitIncomplete unless something worse happened.
    bool incomplete;
    // Set by a command whose words the table's counts cannot judge: the run ends as a usage
    // error with this problem.
    std::string usageProblem;
};

constexpr bool HasOption(const Context& context, CommandOption option)
{
    return (context.options & option) != 0;
}

// A message for input that was refused; the run goes on and ends with status 1.
void Refuse(Context& context, std::string_view message);

// One decode line for a code, in the form the options ask for.
void WriteDecodeLine(Context& context, std::uint32_t code);
