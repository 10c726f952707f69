#include "streams/line_reader.h"

#include "streams/system_io.h"

#include <string>

void StartLineReader(LineReader& reader, int input, const char* inputName, LongLines longLines, std::size_t longestLine)
{
    reader.inputName = inputName;
    reader.longLines = longLines;
    reader.longestLine =
        longestLine < InputCapacity - SmallestTextRead ? longestLine : InputCapacity - SmallestTextRead;
    reader.start = 0;
    reader.end = 0;
    reader.lineNumber = 0;
    reader.skipping = false;
    reader.ended = false;
    reader.refusedInput = false;
    StartTextInput(reader.text, input);
}

namespace {

// Hands out the unread bytes as a line without reading on: a piece of a line too long to
// hold, or the last line, which has no line feed.
void TakeUnread(LineReader& reader, Line& line, bool tooLong, bool continues)
{
    const bool sameLine = reader.longLines == LongLines::InPieces && reader.skipping;
    line = {{reader.buffer + reader.start, reader.end - reader.start},
            sameLine ? reader.lineNumber : ++reader.lineNumber,
            tooLong,
            continues};
    reader.start = 0;
    reader.end = 0;
    reader.skipping = continues || tooLong;
}

// Reads the next block after what the buffer holds, having written out what is pending;
// false once reading failed or the input was refused, either reported.
bool ReadMore(LineReader& reader, Streams& streams)
{
    FlushStreams(streams);
    if (streams.failed) {
        return false;
    }
    std::size_t count = 0;
    if (const int error = ReadText(reader.text, reader.buffer + reader.end, InputCapacity - reader.end, count);
        error != 0) {
        // Standard input failing ends the run; a file failing is that file's refusal.
        if (std::string_view(reader.inputName) == StandardInputName) {
            ReportReadFailure(streams, error);
        } else {
            WriteMessage(streams, "read error on " + std::string(reader.inputName) + ": " + SystemErrorText(error));
            reader.refusedInput = true;
        }
        return false;
    }
    if (reader.text.encoding == TextEncoding::RefusedUtf16Little ||
        reader.text.encoding == TextEncoding::RefusedUtf16Big) {
        WriteMessage(streams, std::string(reader.inputName) + " looks like " +
                                  RefusedEncodingText(reader.text.encoding) +
                                  ": save it as UTF-8, or as UTF-16 with its mark");
        reader.refusedInput = true;
        return false;
    }
    reader.ended = count == 0;
    reader.end += count;
    return true;
}

}  // namespace

bool ReadLine(LineReader& reader, Streams& streams, Line& line)
{
    for (;;) {
        const char* begin = reader.buffer + reader.start;
        const std::size_t unread = reader.end - reader.start;
        if (const void* feed = std::memchr(begin, '\n', unread)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
            reader.start += length + 1;
            if (reader.skipping && reader.longLines == LongLines::Refuse) {
                reader.skipping = false;
                continue;
            }
            const bool piece = reader.skipping;  // the last piece of a long line
            reader.skipping = false;
            line = {{begin, length},
                    piece ? reader.lineNumber : ++reader.lineNumber,
                    reader.longLines == LongLines::Refuse && LengthWithoutLineEnd({begin, length}) > reader.longestLine,
                    false};
            return true;
        }
        if (reader.skipping && reader.longLines == LongLines::Refuse) {
            reader.start = 0;
            reader.end = 0;
        } else if (unread > reader.longestLine + OneIf(reader.longLines == LongLines::Refuse)) {
            // Longer than a line may be, even if a carriage return comes next.
            TakeUnread(reader, line, reader.longLines == LongLines::Refuse, reader.longLines == LongLines::InPieces);
            return true;
        } else {
            std::memmove(reader.buffer, begin, unread);
            reader.start = 0;
            reader.end = unread;
        }
        if (reader.ended) {
            if (reader.end == 0) {
                return false;
            }
            TakeUnread(reader, line, false, false);
            return true;
        }
        if (!ReadMore(reader, streams)) {
            return false;
        }
    }
}
