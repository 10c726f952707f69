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

// Reads on when no whole line is in the buffer.
bool ReadLineFromInput(LineReader& reader, Streams& streams, Line& line);

// The next line, false at the end of the input and once reading failed (reported on the
// streams). The text stays valid until the next call. Inline for the line already in the
// buffer, as nearly every line is.
inline bool ReadLine(LineReader& reader, Streams& streams, Line& line)
{
    const char* begin = reader.buffer + reader.start;
    const void* feed = reader.skipping ? nullptr : std::memchr(begin, '\n', reader.end - reader.start);
    if (feed == nullptr) {
        return ReadLineFromInput(reader, streams, line);
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
    reader.start += length + 1;
    line = {{begin, length},
            ++reader.lineNumber,
            reader.longLines == LongLines::Refuse && length > reader.longestLine,
            false};
    return true;
}
