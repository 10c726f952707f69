#include "commands/context.h"

#include "code_text/code_words.h"
#include "known_codes/known_codes.h"
#include "output/decode_lines.h"
#include "output/file_name_text.h"
#include "output/json_text.h"
#include "streams/line_reader.h"
#include "streams/system_io.h"
#include "text/ascii.h"
#include "text/quoted.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What ends a line that holds known codes, its names after it. It begins with the line's
// last tab and holds only printable ASCII, so the documented
//   sed -E 's/\t; ioctl-code:[ -~]*(\r?)$/\1/'
// strips exactly it. A line that the sed could shorten already, one whose last tab begins
// MarkStart, is given an empty mark for the sed to take instead.
constexpr std::string_view MarkStart = "\t; ioctl-code:";

// Shorter texts go straight into the pending output, longer ones in parts.
constexpr std::size_t SmallText = 4096;

enum class Mode { Copy, List, Occurrences };

// The known codes are counted by the index of their first name; every table holds one entry
// a name, so that a long input holds no more than a short one.
struct Annotation {
    Context& context;
    Mode mode;
    const Words& inputs;
    std::size_t input;                     // the one being read
    std::size_t lineNumber;                // in it
    std::uint64_t lineStamp;               // lines begun over all inputs, from 1
    std::vector<std::uint64_t> lastLine;   // the stamp of the line where a code was last seen
    std::vector<std::uint16_t> lineCodes;  // the current line's codes, each once, in order
    std::size_t lineCodeCount;
    std::vector<std::uint64_t> counts;
    std::vector<std::size_t> firstLines;
    std::vector<std::size_t> firstInputs;
    WordCarry carry;
    int markMatched;  // bytes of MarkStart that follow the line's last tab so far; -1 if not it
    bool heldReturn;  // a carriage return ended the last piece: the mark goes before it
    bool inLine;
};

void WriteText(Streams& streams, std::string_view text)
{
    if (text.empty()) {
        return;  // an empty view may hold no pointer, which memcpy must not be given
    }
    if (text.size() <= SmallText) {
        if (char* out = ReserveOutput(streams, text.size())) {
            std::memcpy(out, text.data(), text.size());
            CommitOutput(streams, text.size());
        }
    } else {
        WriteOutput(streams, text);
    }
}

// Kept out of the stack, as the streams are: it is a buffer of the input's whole block.
LineReader g_Reader;

// Text of the copy in the input's own encoding, so that a UTF-16 input's copy stays UTF-16
// and gives the input back once the marks are off; its codes were read from the UTF-8 that
// the reader hands on, whose pieces of a line end between characters.
void WriteCopy(Streams& streams, std::string_view text)
{
    if (!IsUtf16(g_Reader.text)) {
        WriteText(streams, text);
        return;
    }
    while (!text.empty()) {
        char* out = ReserveOutput(streams, SmallText);
        if (out == nullptr) {
            return;
        }
        CommitOutput(streams, InputBytes(g_Reader.text, text, out, SmallText));
    }
}

void OnCode(void* state, std::uint32_t code)
{
    Annotation& annotation = *static_cast<Annotation*>(state);
    const KnownNames names = FindKnownNames(code);
    if (names.first == names.last) {
        return;
    }
    const auto index = static_cast<std::size_t>(names.first - KnownCodes);
    if (annotation.counts[index]++ == 0) {
        annotation.firstLines[index] = annotation.lineNumber;
        annotation.firstInputs[index] = annotation.input;
    }
    if (annotation.lastLine[index] != annotation.lineStamp) {
        annotation.lastLine[index] = annotation.lineStamp;
        annotation.lineCodes[annotation.lineCodeCount++] = static_cast<std::uint16_t>(index);
    }
}

void FollowMark(Annotation& annotation, std::string_view piece)
{
    if (const std::size_t tab = piece.rfind('\t'); tab != std::string_view::npos) {
        annotation.markMatched = 0;
        piece.remove_prefix(tab);
    }
    const auto matched = static_cast<std::size_t>(annotation.markMatched);
    if (annotation.markMatched < 0 || matched == MarkStart.size()) {
        return;
    }
    const std::size_t size = std::min(piece.size(), MarkStart.size() - matched);
    annotation.markMatched =
        piece.substr(0, size) == MarkStart.substr(matched, size) ? static_cast<int>(matched + size) : -1;
}

void CopyPiece(Annotation& annotation, std::string_view piece)
{
    Streams& streams = annotation.context.streams;
    if (annotation.heldReturn && !piece.empty()) {
        WriteCopy(streams, "\r");
        annotation.heldReturn = false;
    }
    if (!piece.empty() && piece.back() == '\r') {
        piece.remove_suffix(1);
        annotation.heldReturn = true;
    }
    WriteCopy(streams, piece);
}

void TakePiece(Annotation& annotation, std::string_view piece, bool lineEnds)
{
    ScanCodeWords(annotation.carry, piece, lineEnds, OnCode, &annotation);
    if (annotation.mode == Mode::Copy) {
        FollowMark(annotation, piece);
        CopyPiece(annotation, piece);
    }
}

// A known code's names joined by commas, as decode's names= shows them.
void WriteNames(Streams& streams, std::uint32_t code)
{
    const KnownNames names = FindKnownNames(code);
    for (const KnownCode* known = names.first; known != names.last; ++known) {
        if (known != names.first) {
            WriteCopy(streams, ",");
        }
        WriteCopy(streams, {known->name, known->length});
    }
}

std::string InputName(const Annotation& annotation, std::size_t input)
{
    return annotation.inputs.empty() ? "-" : std::string(annotation.inputs[input]);
}

// A decode line with more fields at its end: after a tab each in text, as keys before the
// closing brace in JSON. textMore and jsonMore start with their separator.
void WriteLongerDecodeLine(Context& context, std::uint32_t code, const std::string& textMore,
                           const std::string& jsonMore)
{
    const bool json = HasOption(context, JsonOption);
    char* line = ReserveOutput(context.streams, LineCapacity);
    if (line == nullptr) {
        return;
    }
    const std::size_t size = json ? FormatDecodeJsonLine(code, line) : FormatDecodeTextLine(code, line);
    CommitOutput(context.streams, size - (json ? 2 : 1));  // without "}\n" or "\n"
    WriteOutput(context.streams, json ? jsonMore : textMore);
    WriteText(context.streams, json ? "}\n" : "\n");
}

void WriteOccurrences(Annotation& annotation)
{
    const bool several = annotation.inputs.size() > 1;
    for (std::size_t i = 0; i < annotation.lineCodeCount; ++i) {
        std::string more = ",\"line\":" + std::to_string(annotation.lineNumber);
        if (several) {
            more += ",\"file\":" + JsonString(InputName(annotation, annotation.input));
        }
        WriteLongerDecodeLine(annotation.context, KnownCodes[annotation.lineCodes[i]].code, "", more);
    }
}

void EndLine(Annotation& annotation, bool hadFeed)
{
    Streams& streams = annotation.context.streams;
    if (annotation.mode == Mode::Copy) {
        if (annotation.lineCodeCount > 0 || annotation.markMatched == static_cast<int>(MarkStart.size())) {
            WriteCopy(streams, MarkStart);
            for (std::size_t i = 0; i < annotation.lineCodeCount; ++i) {
                WriteCopy(streams, " ");
                WriteNames(streams, KnownCodes[annotation.lineCodes[i]].code);
            }
        }
        const std::string_view ending = hadFeed ? "\r\n" : "\r";
        WriteCopy(streams, annotation.heldReturn ? ending : ending.substr(1));
    } else if (annotation.mode == Mode::Occurrences) {
        WriteOccurrences(annotation);
    }
    annotation.inLine = false;
}

void StartLine(Annotation& annotation, std::size_t number)
{
    if (number == 1 && annotation.mode == Mode::Copy) {
        WriteText(annotation.context.streams, InputMark(g_Reader.text));
    }
    annotation.inLine = true;
    annotation.lineNumber = number;
    ++annotation.lineStamp;
    annotation.lineCodeCount = 0;
    annotation.carry.size = 0;
    annotation.markMatched = -1;
    annotation.heldReturn = false;
}

void AnnotateInput(Annotation& annotation, int fd, const std::string& name)
{
    Streams& streams = annotation.context.streams;
    StartLineReader(g_Reader, fd, name.c_str(), LongLines::InPieces, InputCapacity);
    ConvertExactly(g_Reader.text);
    ForEachLine(g_Reader, streams, [&annotation](const Line& line) {
        if (!annotation.inLine) {
            StartLine(annotation, line.number);
        }
        TakePiece(annotation, line.text, !line.continues);
        // Only the last line of an input lacks its line feed, and it comes once the input ended.
        if (!line.continues) {
            EndLine(annotation, !g_Reader.ended);
        }
    });
    annotation.context.refused = annotation.context.refused || g_Reader.refusedInput;
    if (annotation.inLine && !streams.failed) {
        TakePiece(annotation, {}, true);
        EndLine(annotation, false);
    }
    annotation.inLine = false;
    if (annotation.mode == Mode::Copy && g_Reader.ended) {
        // A mark alone, and an odd byte after the last character of UTF-16, are copied too.
        if (g_Reader.lineNumber == 0) {
            WriteText(streams, InputMark(g_Reader.text));
        }
        WriteText(streams, UnconvertedEnd(g_Reader.text));
    }
}

void AnnotateNamedInput(Annotation& annotation, std::string_view name)
{
    if (name == "-") {
        AnnotateInput(annotation, annotation.context.input, std::string(StandardInputName));
        return;
    }
    int fd = -1;
    if (const int error = OpenInputFile(std::string(name), fd); error != 0) {
        Refuse(annotation.context, "cannot open " + QuotedPath(name) + ": " + SystemErrorText(error));
        return;
    }
    AnnotateInput(annotation, fd, QuotedPath(name));
    CloseInputFile(fd);
}

void WriteList(Annotation& annotation)
{
    const bool several = annotation.inputs.size() > 1;
    for (std::size_t index = 0; index < KnownCodeCount; ++index) {
        const std::uint64_t count = annotation.counts[index];
        if (count == 0) {
            continue;
        }
        const std::string line = std::to_string(annotation.firstLines[index]);
        std::string text = "\tcount=" + std::to_string(count) + "\tfirst_line=" + line;
        std::string json = ",\"count\":" + std::to_string(count) + ",\"first_line\":" + line;
        if (several) {
            const std::string name = InputName(annotation, annotation.firstInputs[index]);
            text += "\tfirst_file=" + EscapedFileName(name);
            json += ",\"first_file\":" + JsonString(name);
        }
        WriteLongerDecodeLine(annotation.context, KnownCodes[index].code, text, json);
    }
}

Mode ModeOf(const Context& context)
{
    if (HasOption(context, ListOption)) {
        return Mode::List;
    }
    return HasOption(context, JsonOption) ? Mode::Occurrences : Mode::Copy;
}

}  // namespace

void RunAnnotate(Context& context, const Words& inputs)
{
    Annotation annotation{context,
                          ModeOf(context),
                          inputs,
                          0,
                          0,
                          0,
                          std::vector<std::uint64_t>(KnownCodeCount),
                          std::vector<std::uint16_t>(KnownCodeCount),
                          0,
                          std::vector<std::uint64_t>(KnownCodeCount),
                          std::vector<std::size_t>(KnownCodeCount),
                          std::vector<std::size_t>(KnownCodeCount),
                          {},
                          -1,
                          false,
                          false};
    if (inputs.empty()) {
        AnnotateInput(annotation, context.input, std::string(StandardInputName));
    }
    for (std::size_t i = 0; i < inputs.size() && !context.streams.failed; ++i) {
        annotation.input = i;
        AnnotateNamedInput(annotation, inputs[i]);
    }
    if (annotation.mode == Mode::List && !context.streams.failed) {
        WriteList(annotation);
    }
}
