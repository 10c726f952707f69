// One run's output and messages: gathered in blocks, written with every write checked.
#pragma once

#include <cstddef>
#include <string_view>

constexpr std::size_t StreamCapacity = std::size_t{64} * 1024;

struct PendingBytes {
    std::size_t size;
    char bytes[StreamCapacity];
};

struct Session {
    int output;
    int errors;
    bool json;
    // Output and messages may reach the same file, so each is written out before the other
    // is added to; otherwise both are gathered and written only when full or about to wait.
    bool ordered;
    bool refused;
    // A read or write failed and was reported: nothing more is read or written.
    bool failed;
    PendingBytes pendingOutput;
    PendingBytes pendingErrors;
};

// Exit statuses, as --help and the README give them.
constexpr int ExitSuccess = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;
constexpr int ExitStreamError = 3;

void StartSession(Session& session, int output, int errors);

// Room for size bytes of output at the end of what is pending; null once a write failed.
// The caller fills some of it and adds what it used to pendingOutput.size. Inline where
// there is room already, as there is for nearly every line.
char* MakeOutputSpace(Session& session, std::size_t size);

inline char* OutputSpace(Session& session, std::size_t size)
{
    PendingBytes& pending = session.pendingOutput;
    if ((!session.ordered || session.pendingErrors.size == 0) && pending.size + size <= StreamCapacity &&
        !session.failed) {
        return pending.bytes + pending.size;
    }
    return MakeOutputSpace(session, size);
}
void WriteOutput(Session& session, std::string_view text);

// Text on standard error as it is; a message is a line with the program's name before it.
void WriteErrors(Session& session, std::string_view text);
void WriteMessage(Session& session, std::string_view message);

// Writes out everything pending, as before waiting for input and at the end.
void FlushSession(Session& session);

// Reports a failed read of standard input with the system's reason, and stops the run.
void ReadFailed(Session& session, int error);

int ExitStatus(const Session& session);
