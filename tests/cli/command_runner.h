// Runs the whole program in-process, on temporary files standing in for its streams.
#pragma once

#include <string>
#include <vector>

struct CommandRun {
    int status;
    std::string output;
    std::string errors;
};

// The arguments after the program's name; input is what standard input holds.
CommandRun RunWith(std::vector<const char*> arguments, const std::string& input = "");
