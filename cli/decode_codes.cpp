/*
 * Decodes codes from arguments or from a stream and writes a line for each. Both ways meet in
 * DecodeText, which has TakeCode check and parse the text and WriteCodeLine append the answer to
 * the session's pending output. DecodeStream cuts its input into lines in one fixed buffer and
 * carries an unfinished line over to the next read. Refused input sets a flag and the run goes on,
 * while a failed session ends the loops.
 */
#include "commands.h"

#include "ioctl_code.h"
#include "system_io.h"

#include <cstring>
#include <string>

namespace {

// Must stay well above LongestLine: at most 256 bytes are carried over, so each read has at least
// 65280 bytes of room, and a count of 0 can be taken as the end of the input.
constexpr std::size_t InputCapacity = std::size_t{64} * 1024;
// A longer line is refused whatever it holds, and quoted only by its first characters.
constexpr std::size_t LongestLine = 256;

std::string Where(Place place)
{
    return std::string(place.kind) + " " + std::to_string(place.number);
}

void Refuse(Session& session, const std::string& message)
{
    WriteMessage(session, message);
    session.refused = true;
}

void RefuseLongLine(Session& session, Place place, std::string_view text)
{
    Refuse(session, Where(place) + " is longer than " + std::to_string(LongestLine) +
                        " characters, the most a line may hold: " + Quoted(text));
}

void DecodeText(Session& session, std::string_view text, Place place)
{
    std::uint32_t code = 0;
    if (TakeCode(session, text, place, code)) {
        WriteCodeLine(session, code);
    }
}

// One code a line, in constant memory: a line found longer than LongestLine before its end
// has been read is refused then, and the rest of it skipped.
void DecodeStream(Session& session, int input)
{
    // Static, so the 64 KiB stay off the stack; calls share it and must not overlap.
    static char buffer[InputCapacity];
    std::size_t kept = 0;
    std::size_t lineNumber = 0;
    bool skippingLongLine = false;
    for (;;) {
        FlushSession(session);  // answers each line at once when a person types them
        if (session.failed) {
            return;
        }
        std::size_t count = 0;
        if (const int error = ReadSome(input, buffer + kept, InputCapacity - kept, count); error != 0) {
            ReadFailed(session, error);
            return;
        }
        const std::size_t end = kept + count;
        std::size_t start = 0;
        // The search starts after the carried bytes, which are known to hold no line feed.
        for (const char* feed = static_cast<const char*>(std::memchr(buffer + kept, '\n', end - kept));
             feed != nullptr && !session.failed;
             feed = static_cast<const char*>(std::memchr(buffer + start, '\n', end - start))) {
            const auto i = static_cast<std::size_t>(feed - buffer);
            // The end of an overlong line only clears the flag below: the line was numbered when
            // it was refused, and counting it again would shift all later numbers.
            if (!skippingLongLine) {
                DecodeText(session, {buffer + start, i - start}, {"line", ++lineNumber});
            }
            skippingLongLine = false;
            start = i + 1;
        }
        if (count == 0) {  // the end: a last line without a line feed still counts
            if (end > start && !skippingLongLine) {
                DecodeText(session, {buffer + start, end - start}, {"line", ++lineNumber});
            }
            return;
        }
        kept = end - start;
        // Exactly 256 characters are still carried, as the line feed may come next; 257 without
        // one are refused at once.
        if (kept > LongestLine && !skippingLongLine) {
            RefuseLongLine(session, {"line", ++lineNumber}, {buffer + start, kept});
            skippingLongLine = true;
        }
        if (skippingLongLine) {
            // The rest of a skipped line is dropped, so the next read fills the buffer from its
            // start.
            kept = 0;
        } else {
            // The two ranges may overlap, which memcpy does not allow.
            std::memmove(buffer, buffer + start, kept);
        }
    }
}

}  // namespace

void WriteCodeLine(Session& session, std::uint32_t code)
{
    char* line = OutputSpace(session, LineCapacity);
    if (line != nullptr) {
        // The formatter has written into the pending output already; adding its length makes those
        // characters count.
        session.pendingOutput.size += session.json ? FormatJsonLine(code, line) : FormatTextLine(code, line);
    }
}

bool TakeCode(Session& session, std::string_view text, Place place, std::uint32_t& code)
{
    // Checked before parsing, so a long text is refused even if it would parse, for example a code
    // among many blanks.
    if (text.size() > LongestLine) {
        RefuseLongLine(session, place, text);
        return false;
    }
    switch (ParseStrictCode(text, code)) {
    case CodeText::Code:
        return true;
    case CodeText::NotACode:
        Refuse(session, Where(place) + ": " + Quoted(text) +
                            " is not a control code (1 to 8 hexadecimal digits, optionally 0x... or ...h)");
        return false;
    case CodeText::Over32Bits:
        Refuse(session, Where(place) + ": " + Quoted(text) + " does not fit in 32 bits, as a control code must");
        return false;
    }
    return false;
}

int RunDecode(Session& session, const Words& codes, int input)
{
    if (codes.empty()) {
        DecodeStream(session, input);
    }
    // Arguments are numbered from 1, and a "-" takes a number too: in "- 2D1400" the code is
    // argument 2.
    for (std::size_t i = 0; i < codes.size() && !session.failed; ++i) {
        if (codes[i] == "-") {
            DecodeStream(session, input);
        } else {
            DecodeText(session, codes[i], {"argument", i + 1});
        }
    }
    // Flushed before the status is worked out, because the flush itself can fail the session.
    FlushSession(session);
    return ExitStatus(session);
}
