/*
 * Keeps standard output and standard error in separate buffers and decides when each reaches its
 * descriptor. Text comes in through WriteOutput and WriteErrors, or is put straight into the room
 * MakeOutputRoom returns and then counted by CommitOutput. Bytes leave when a buffer is full, when
 * an ordered run turns to the other stream, or at FlushStreams. The failed flag is shared by both
 * directions, so an error on one stream silences the other as well.
 */
#include "streams/streams.h"

#include "streams/system_io.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view ProgramPrefix = "ioctl-code: ";

// Takes what is pending off, written; returns 0 or the error that stopped the write.
int WriteOut(PendingBytes& pending, int fd)
{
    const int error = pending.size == 0 ? 0 : WriteAll(fd, pending.bytes, pending.size);
    pending.size = 0;
    return error;
}

// A failed message stops the run unreported: standard error is where the report would go.
void WritePendingErrors(Streams& streams)
{
    if (streams.failed) {
        streams.pendingErrors.size = 0;
    } else if (WriteOut(streams.pendingErrors, streams.errors) != 0) {
        streams.failed = true;
    }
}

void WritePendingOutput(Streams& streams)
{
    if (streams.failed) {
        streams.pendingOutput.size = 0;
        return;
    }
    if (const int error = WriteOut(streams.pendingOutput, streams.output); error != 0) {
        WritePendingErrors(streams);
        const std::string report =
            std::string(ProgramPrefix) + "write error on standard output: " + SystemErrorText(error) + "\n";
        // Sent straight to the descriptor, since Append would only gather it. The result is
        // ignored because no stream is left to report a second failure on.
        WriteAll(streams.errors, report.data(), report.size());
        streams.failed = true;
    }
}

void WritePending(Streams& streams, PendingBytes& pending)
{
    if (&pending == &streams.pendingOutput) {
        WritePendingOutput(streams);
    } else {
        WritePendingErrors(streams);
    }
}

void Append(Streams& streams, PendingBytes& pending, std::string_view text)
{
    while (!text.empty() && !streams.failed) {
        if (pending.size == StreamCapacity) {
            WritePending(streams, pending);
            continue;
        }
        const std::size_t part = std::min(text.size(), StreamCapacity - pending.size);
        std::memcpy(pending.bytes + pending.size, text.data(), part);
        pending.size += part;
        text.remove_prefix(part);
    }
}

}  // namespace

void StartStreams(Streams& streams, int output, int errors)
{
    streams.output = output;
    streams.errors = errors;
    streams.ordered = MayBeSameFile(output, errors);
    streams.failed = false;
    streams.pendingOutput.size = 0;
    streams.pendingErrors.size = 0;
}

char* MakeOutputRoom(Streams& streams, std::size_t size)
{
    if (streams.ordered) {
        WritePendingErrors(streams);
    }
    // Room must be contiguous, so a request that does not fit empties the buffer first: 65,000
    // pending and 600 asked make 65,600, over 65,536. Hence size may be at most StreamCapacity,
    // all that an empty buffer holds.
    if (streams.pendingOutput.size + size > StreamCapacity) {
        WritePendingOutput(streams);
    }
    return streams.failed ? nullptr : streams.pendingOutput.bytes + streams.pendingOutput.size;
}

void WriteOutput(Streams& streams, std::string_view text)
{
    // In an ordered run this leaves at most one of the two buffers holding bytes, which keeps the
    // order of the calls.
    if (streams.ordered) {
        WritePendingErrors(streams);
    }
    Append(streams, streams.pendingOutput, text);
}

void WriteErrors(Streams& streams, std::string_view text)
{
    if (streams.ordered) {
        WritePendingOutput(streams);
    }
    Append(streams, streams.pendingErrors, text);
}

void WriteMessage(Streams& streams, std::string_view message)
{
    WriteErrors(streams, ProgramPrefix);
    WriteErrors(streams, message);
    WriteErrors(streams, "\n");
}

void FlushStreams(Streams& streams)
{
    WritePendingOutput(streams);
    WritePendingErrors(streams);
}

void ReportReadFailure(Streams& streams, int error)
{
    // The message must be written and flushed before failed is set, or Append would drop it.
    WriteMessage(streams, "read error on standard input: " + SystemErrorText(error));
    FlushStreams(streams);
    streams.failed = true;
}
