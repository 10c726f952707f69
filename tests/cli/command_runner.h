// Runs the whole program in-process, on temporary files standing in for its streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandRun {
    int status;
    std::string output;
    std::string errors;
};

// The arguments after the program's name; input is what standard input holds.
CommandRun RunWith(std::vector<const char*> arguments, const std::string& input = "");

// The bytes of text in UTF-16, in either byte order, its byte-order mark first unless told.
std::string Utf16(std::u16string_view text, bool little, bool mark = true);
