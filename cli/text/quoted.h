// Input quoted for a message.
#pragma once

#include <string>
#include <string_view>

// In ASCII and cut to its first characters, so that no input can reach a terminal raw:
// printable ASCII as it is, " and \ escaped, every other byte as \xNN.
std::string Quoted(std::string_view text);
