/*
 * Gathers a run's output and messages in two fixed buffers and turns the state of the run into its
 * exit status. WriteOutput and WriteErrors copy text through Append, while MakeOutputSpace lends
 * the caller room in the output buffer to fill directly. StartSession must come first, since it
 * sets both sizes to zero, and FlushSession last, or bytes still pending stay unwritten. Once
 * session.failed is set, further text is dropped and ExitStatus gives ExitStreamError.
 */
#include "session.h"

#include "system_io.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view ProgramPrefix = "ioctl-code: ";

// Takes what is pending off, written; returns 0 or the error that stopped the write.
int WriteOut(PendingBytes& pending, int fd)
{
    const int error = pending.size == 0 ? 0 : WriteAll(fd, pending.bytes, pending.size);
    // Emptied after a failure too, so the bytes of a failed write are not tried again.
    pending.size = 0;
    return error;
}

// A failed message stops the run unreported: standard error is where the report would go.
void WritePendingErrors(Session& session)
{
    if (session.failed) {
        session.pendingErrors.size = 0;
    } else if (WriteOut(session.pendingErrors, session.errors) != 0) {
        session.failed = true;
    }
}

void WritePendingOutput(Session& session)
{
    if (session.failed) {
        session.pendingOutput.size = 0;
        return;
    }
    if (const int error = WriteOut(session.pendingOutput, session.output); error != 0) {
        // Messages gathered earlier go out ahead of the report, and before failed is set, because
        // WritePendingErrors discards them once it is.
        WritePendingErrors(session);
        const std::string report =
            std::string(ProgramPrefix) + "write error on standard output: " + SystemErrorText(error) + "\n";
        WriteAll(session.errors, report.data(), report.size());
        session.failed = true;
    }
}

void WritePending(Session& session, PendingBytes& pending)
{
    if (&pending == &session.pendingOutput) {
        WritePendingOutput(session);
    } else {
        WritePendingErrors(session);
    }
}

void Append(Session& session, PendingBytes& pending, std::string_view text)
{
    while (!text.empty() && !session.failed) {
        // A full buffer is written only when more text is waiting. With 65,530 bytes pending, a
        // text of 10 puts 6 in, the 65,536 are written, and the other 4 start the emptied buffer.
        if (pending.size == StreamCapacity) {
            WritePending(session, pending);
            continue;
        }
        const std::size_t part = std::min(text.size(), StreamCapacity - pending.size);
        std::memcpy(pending.bytes + pending.size, text.data(), part);
        pending.size += part;
        text.remove_prefix(part);
    }
}

}  // namespace

void StartSession(Session& session, int output, int errors)
{
    session.output = output;
    session.errors = errors;
    session.json = false;
    session.ordered = MayBeSameFile(output, errors);
    session.refused = false;
    session.failed = false;
    session.pendingOutput.size = 0;
    session.pendingErrors.size = 0;
}

char* MakeOutputSpace(Session& session, std::size_t size)
{
    if (session.ordered) {
        WritePendingErrors(session);
    }
    if (session.pendingOutput.size + size > StreamCapacity) {
        WritePendingOutput(session);
    }
    return session.failed ? nullptr : session.pendingOutput.bytes + session.pendingOutput.size;
}

void WriteOutput(Session& session, std::string_view text)
{
    if (session.ordered) {
        WritePendingErrors(session);
    }
    Append(session, session.pendingOutput, text);
}

void WriteErrors(Session& session, std::string_view text)
{
    if (session.ordered) {
        WritePendingOutput(session);
    }
    Append(session, session.pendingErrors, text);
}

void WriteMessage(Session& session, std::string_view message)
{
    WriteErrors(session, ProgramPrefix);
    WriteErrors(session, message);
    WriteErrors(session, "\n");
}

void FlushSession(Session& session)
{
    WritePendingOutput(session);
    WritePendingErrors(session);
}

void ReadFailed(Session& session, int error)
{
    WriteMessage(session, "read error on standard input: " + SystemErrorText(error));
    FlushSession(session);
    session.failed = true;
}

int ExitStatus(const Session& session)
{
    // A stream failure outranks a refusal: with both set, the status is 3, not 1.
    if (session.failed) {
        return ExitStreamError;
    }
    return session.refused ? ExitRefused : ExitSuccess;
}
