/*
 * Builds one code from four fields and prints it. The words are first tried as a pasted macro;
 * only if they are none do they count as the fields themselves, and that outcome also picks the
 * number grammar.
 */
#include "commands/context.h"

#include "fields/ctl_code_text.h"
#include "fields/field_values.h"
#include "output/decode_lines.h"

#include <string>

// The four fields as words, or a CTL_CODE(...) pasted from a header, as one word or as the
// several a shell splits it into.
void RunEncode(Context& context, const Words& words)
{
    std::string pasted;
    // Rejoined with blanks, so a macro the shell split into "CTL_CODE(1," "2," "3," "4)" is one
    // text again.
    for (std::string_view word : words) {
        pasted += std::string(word) + " ";
    }
    std::string read;
    FieldTexts fields = {};
    const PastedText form = SplitCtlCodeText(pasted, read, fields, context.usageProblem);
    if (form == PastedText::NotUnderstood) {
        return;
    }
    if (form == PastedText::NoMacro) {
        // The command table admits any count from one up, as a pasted macro may be one word or
        // many, so the count is checked here.
        if (words.size() != FieldCount) {
            context.usageProblem = "takes four fields: DEVICE FUNCTION METHOD ACCESS, or CTL_CODE(DEVICE, FUNCTION, "
                                   "METHOD, ACCESS)";
            return;
        }
        for (std::size_t i = 0; i < FieldCount; ++i) {
            fields[i] = words[i];
        }
    }
    const NumberGrammar grammar = form == PastedText::Fields ? NumberGrammar::C : NumberGrammar::CommandLine;
    std::uint32_t code = 0;
    std::string error;
    // A bad field value is refused input, not a usage error as above.
    if (!EncodeIoctlCode(fields, grammar, code, error)) {
        Refuse(context, error);
    } else if (HasOption(context, JsonOption)) {
        WriteDecodeLine(context, code);
    } else if (char* line = ReserveOutput(context.streams, LineCapacity)) {
        CommitOutput(context.streams, FormatBareCodeLine(code, line));
    }
}
