#include "commands/code_input.h"

#include "code_text/code_text.h"
#include "known_codes/known_codes.h"
#include "streams/line_reader.h"
#include "text/ascii.h"
#include "text/quoted.h"

#include <string>

namespace {

constexpr std::string_view CodeForms =
    " (hexadecimal digits as 2D1400, 0x2D1400 or 2D1400h, decimal as 0n2954240, or a known name)";

std::string Where(Place place)
{
    return std::string(place.kind) + " " + std::to_string(place.number);
}

void RefuseLongLine(Context& context, Place place, std::string_view text)
{
    Refuse(context, Where(place) + " is longer than " + std::to_string(LongestLine) + " characters, the most " +
                        (std::string_view(place.kind) == "line" ? "a line" : "an argument") +
                        " may hold: " + Quoted(text));
}

void TakeText(Context& context, std::string_view text, Place place,
              void (*onCode)(Context& context, std::uint32_t code))
{
    std::uint32_t code = 0;
    if (TakeCode(context, text, place, code)) {
        onCode(context, code);
    }
}

// What is no code as ParseStrictCode reads it: a known name, or refused saying why.
bool TakeNameOrRefuse(Context& context, std::string_view text, Place place, bool tooLong, CodeText parsed,
                      std::uint32_t& code)
{
    if (tooLong) {
        RefuseLongLine(context, place, text);
        return false;
    }
    if (parsed == CodeText::Over32Bits) {
        Refuse(context, Where(place) + ": " + Quoted(text) + " does not fit in 32 bits, as a control code must");
        return false;
    }
    if (const KnownCode* known = FindKnownName(TrimmedBlanks(text))) {
        code = known->code;
        return true;
    }
    Refuse(context, Where(place) + ": " + Quoted(text) + " is not a control code" + std::string(CodeForms));
    return false;
}

// Kept out of the stack, as the streams are: it is a buffer of the input's whole block.
LineReader g_Reader;

void ForEachLineCode(Context& context, void (*onCode)(Context& context, std::uint32_t code))
{
    StartLineReader(g_Reader, context.input, StandardInputName.data(), LongLines::Refuse, LongestLine);
    ForEachLine(g_Reader, context.streams, [&context, onCode](const Line& line) {
        // The carriage return of a Windows line ending is no part of the line, nor of its quote.
        const std::string_view text = line.text.substr(0, LengthWithoutLineEnd(line.text));
        if (line.tooLong) {
            RefuseLongLine(context, {"line", line.number}, text);
        } else {
            TakeText(context, text, {"line", line.number}, onCode);
        }
    });
    context.refused = context.refused || g_Reader.refusedInput;
}

}  // namespace

bool TakeCode(Context& context, std::string_view text, Place place, std::uint32_t& code)
{
    // The code as nearly every input holds it, with all else apart: a few instructions a line
    // in a batch of millions.
    const bool tooLong = LengthWithoutLineEnd(text) > LongestLine;
    const CodeText parsed = tooLong ? CodeText::NotACode : ParseStrictCode(text, code);
    return parsed == CodeText::Code || TakeNameOrRefuse(context, text, place, tooLong, parsed, code);
}

void ForEachCode(Context& context, const Words& words, void (*onCode)(Context& context, std::uint32_t code))
{
    if (words.empty()) {
        ForEachLineCode(context, onCode);
    }
    for (std::size_t i = 0; i < words.size() && !context.streams.failed; ++i) {
        if (words[i] == "-") {
            ForEachLineCode(context, onCode);
        } else {
            TakeText(context, words[i], {"argument", i + 1}, onCode);
        }
    }
}
