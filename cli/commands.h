// The subcommands, each given the words after its name. Each returns the exit status.
#pragma once

#include "session.h"

#include <cstdint>
#include <string_view>
#include <vector>

using Words = std::vector<std::string_view>;

int RunDecode(Session& session, const Words& codes, int input);
int RunEncode(Session& session, const Words& fields);

// One decode line for a code, in the session's form.
void WriteCodeLine(Session& session, std::uint32_t code);
