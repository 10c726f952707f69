// The patterns find and types take: of any case, matching anywhere in a name, or with * or
// ? a glob over the whole name.
#pragma once

#include <string_view>

// name is upper case.
bool NamePatternMatches(std::string_view pattern, std::string_view name);
