#include "commands/context.h"

#include "known_codes/known_codes.h"
#include "text/ascii.h"
#include "text/quoted.h"

#include <string>
#include <vector>

namespace {

// A glob over the whole name: * any run of characters, ? any one. The last * seen is where
// a mismatch resumes, one character further each time, which is all a glob ever needs.
bool GlobMatches(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || UpperCase(pattern[p]) == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// The names are upper case; a pattern of any case finds them.
bool Matches(std::string_view pattern, std::string_view name)
{
    if (pattern.find_first_of("*?") != std::string_view::npos) {
        return GlobMatches(pattern, name);
    }
    for (std::size_t start = 0; start + pattern.size() <= name.size(); ++start) {
        std::size_t i = 0;
        while (i < pattern.size() && UpperCase(pattern[i]) == name[start + i]) {
            ++i;
        }
        if (i == pattern.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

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
            if (Matches(patterns[i], {known->name, known->length})) {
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
