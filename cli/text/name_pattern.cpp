#include "text/name_pattern.h"

#include "text/ascii.h"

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

}  // namespace

bool NamePatternMatches(std::string_view pattern, std::string_view name)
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
