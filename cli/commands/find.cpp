#include "commands/context.h"

#include "known_codes/known_codes.h"
#include "text/name_pattern.h"
#include "text/quoted.h"

#include <string>
#include <vector>

void RunFind(Context& context, const Words& patterns)
{
    for (std::string_view pattern : patterns) {
        if (pattern.empty()) {  // as an unset shell variable gives: it would match every name
            context.usageProblem = "takes patterns that are not empty (\"*\" matches every name)";
            return;
        }
    }
    std::vector<bool> matched(patterns.size());
    const KnownCode* lastShown = nullptr;
    for (const KnownCode* known = KnownCodes; known != KnownCodes + KnownCodeCount; ++known) {
        bool shown = false;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (NamePatternMatches(patterns[i], {known->name, known->length})) {
                matched[i] = true;
                shown = true;
            }
        }
        // A code's line names all its names, so it is written once however many of them match.
        if (shown && (lastShown == nullptr || lastShown->code != known->code)) {
            WriteDecodeLine(context, known->code);
            lastShown = known;
        }
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (!matched[i]) {
            Refuse(context, "no known name matches " + Quoted(patterns[i]));
        }
    }
}
