// A path's text (UTF-8, or WTF-8 for a name with a lone surrogate) as Windows' wide functions
// take it.
#pragma once

#include <string>

std::wstring WidePath(const std::string& path);
