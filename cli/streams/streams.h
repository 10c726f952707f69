// Standard output and standard error of one run: gathered in blocks, written with every
// write checked, a failure reported once.
#pragma once

#include <cstddef>
#include <string_view>

constexpr std::size_t StreamCapacity = std::size_t{64} * 1024;

struct PendingBytes {
    std::size_t size;
    char bytes[StreamCapacity];
};

struct Streams {
    int output;
    int errors;
    // Output and messages may reach the same file, so each is written out before the other
    // is added to; otherwise both are gathered and written only when full or about to wait.
    bool ordered;
    // A read or write failed and was reported: nothing more is read or written.
    bool failed;
    PendingBytes pendingOutput;
    PendingBytes pendingErrors;
};

void StartStreams(Streams& streams, int output, int errors);

// Room for size bytes of output at the end of what is pending, null once a write failed;
// the caller fills some of it and commits what it used. Inline where there is room already,
// as there is for nearly every line.
char* MakeOutputRoom(Streams& streams, std::size_t size);

inline char* ReserveOutput(Streams& streams, std::size_t size)
{
    const PendingBytes& pending = streams.pendingOutput;
    if ((!streams.ordered || streams.pendingErrors.size == 0) && pending.size + size <= StreamCapacity &&
        !streams.failed) {
        return streams.pendingOutput.bytes + pending.size;
    }
    return MakeOutputRoom(streams, size);
}

inline void CommitOutput(Streams& streams, std::size_t used)
{
    streams.pendingOutput.size += used;
}

void WriteOutput(Streams& streams, std::string_view text);

// Text on standard error as it is; a message is a line with the program's name before it.
void WriteErrors(Streams& streams, std::string_view text);
void WriteMessage(Streams& streams, std::string_view message);

// Writes out everything pending, as before waiting for input and at the end.
void FlushStreams(Streams& streams);

// Reports a failed read of standard input with the system's reason, and stops the run.
void ReportReadFailure(Streams& streams, int error);
