#include "streams/line_reader.h"

#include "streams/system_io.h"

void StartLineReader(LineReader& reader, int input, LongLines longLines, std::size_t longestLine)
{
    reader.input = input;
    reader.longLines = longLines;
    reader.longestLine = longestLine < InputCapacity ? longestLine : InputCapacity;
    reader.start = 0;
    reader.end = 0;
    reader.lineNumber = 0;
    reader.skipping = false;
    reader.ended = false;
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

}  // namespace

bool ReadLineFromInput(LineReader& reader, Streams& streams, Line& line)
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
                    reader.longLines == LongLines::Refuse && length > reader.longestLine,
                    false};
            return true;
        }
        if (reader.skipping && reader.longLines == LongLines::Refuse) {
            reader.start = 0;
            reader.end = 0;
        } else if (unread > reader.longestLine || unread == InputCapacity) {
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
        FlushStreams(streams);
        if (streams.failed) {
            return false;
        }
        std::size_t count = 0;
        if (const int error = ReadSome(reader.input, reader.buffer + reader.end, InputCapacity - reader.end, count);
            error != 0) {
            ReportReadFailure(streams, error);
            return false;
        }
        reader.ended = count == 0;
        reader.end += count;
    }
}
