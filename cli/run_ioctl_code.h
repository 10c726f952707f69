// The whole program, callable in-process: arguments, and standard input, output and error
// as file descriptors. Returns the exit status.
#pragma once

// Exit statuses, as --help and the README give them.
constexpr int ExitSuccess = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;
constexpr int ExitStreamError = 3;
constexpr int ExitIncomplete = 4;

int RunIoctlCode(int argc, const char* const* argv, int input, int output, int errors);
