// Input quoted for a message, in ASCII, so that no input can reach a terminal raw: printable
// ASCII as it is, " and \ escaped, every other byte as \xNN.
#pragma once

#include <string>
#include <string_view>

// Cut to its first characters, with "..." where it was cut: a word or a line of input,
// which may be megabytes long.
std::string Quoted(std::string_view text);

// Whole, never cut: a file's path, since two paths may differ only in their last characters.
std::string QuotedPath(std::string_view path);
