// The subcommands, each given the words after its name. Each returns the exit status.
#pragma once

#include "session.h"

#include <cstdint>
#include <string_view>
#include <vector>

using Words = std::vector<std::string_view>;

int RunDecode(Session& session, const Words& codes, int input);
int RunEncode(Session& session, const Words& fields);
int RunFind(Session& session, const Words& patterns);
int RunExplain(Session& session, const Words& codes);

// One decode line for a code, in the session's form.
void WriteCodeLine(Session& session, std::uint32_t code);

// Where an input came from: "line N" of standard input or "argument N".
struct Place {
    const char* kind;
    std::size_t number;
};

// The code that text holds, or false with the refusal reported.
bool TakeCode(Session& session, std::string_view text, Place place, std::uint32_t& code);
