// Texts as JSON strings.
#pragma once

#include <string>
#include <string_view>

// Quoted, with " and \ escaped and every control character as \u00XX; other bytes as they are.
std::string JsonString(std::string_view text);
