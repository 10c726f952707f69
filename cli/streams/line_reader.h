// Lines of an input, read in blocks in constant memory, as UTF-8 whatever encoding the input
// came in (text_input.h). Output pending on the streams is written out before every read, so
// that a person typing lines sees each answered at once.
#pragma once

#include "streams/streams.h"
#include "streams/text_input.h"
#include "text/ascii.h"

#include <cstddef>
#include <cstring>
#include <string_view>

constexpr std::size_t InputCapacity = std::size_t{64} * 1024;

// The name of standard input in messages; a failed read of it ends the run.
constexpr std::string_view StandardInputName = "standard input";

// What becomes of a line longer than the reader's longest: cut and marked too long, the rest
// of it skipped; or given in pieces of any length, which is how a filter passes it on.
enum class LongLines { Refuse, InPieces };

struct LineReader {
    const char* inputName;  // for messages: "standard input", or a file's quoted name
    LongLines longLines;
    std::size_t longestLine;
    std::size_t start;  // the unread bytes of the buffer, from start to end
    std::size_t end;
    std::size_t lineNumber;
    bool skipping;  // the rest of a refused line
    bool ended;
    bool refusedInput;  // its encoding was refused, and reported
    TextInput text;
    char buffer[InputCapacity];
};

struct Line {
    std::string_view text;  // without its line feed
    std::size_t number;
    bool tooLong;    // its first characters only, with LongLines::Refuse
    bool continues;  // a piece that more of the same line follows, with LongLines::InPieces
};

// longestLine is below InputCapacity, not counting the carriage return of a Windows line
// ending; with LongLines::InPieces it is the largest piece.
void StartLineReader(LineReader& reader, int input, const char* inputName, LongLines longLines,
                     std::size_t longestLine);

// The next line, false at the end of the input and once reading failed (reported on the
// streams). The text stays valid until the next call.
bool ReadLine(LineReader& reader, Streams& streams, Line& line);

// Hands each line to onLine in turn until the input ends or a stream fails. The lines already
// in the buffer are taken with the reader's place kept in locals: onLine's calls could reach
// the reader, which would otherwise be stored and read again for every line.
template <typename OnLine> void ForEachLine(LineReader& reader, Streams& streams, OnLine&& onLine)
{
    Line line{};
    while (!streams.failed && ReadLine(reader, streams, line)) {
        onLine(line);
        if (reader.skipping) {
            continue;
        }
        const char* const buffer = reader.buffer;
        const std::size_t end = reader.end;
        const std::size_t longest = reader.longLines == LongLines::Refuse ? reader.longestLine : InputCapacity;
        std::size_t start = reader.start;
        std::size_t number = reader.lineNumber;
        for (const void* feed = nullptr;
             !streams.failed && (feed = std::memchr(buffer + start, '\n', end - start)) != nullptr;) {
            const char* begin = buffer + start;
            const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
            start += length + 1;
            onLine(Line{{begin, length}, ++number, LengthWithoutLineEnd({begin, length}) > longest, false});
        }
        reader.start = start;
        reader.lineNumber = number;
    }
}
