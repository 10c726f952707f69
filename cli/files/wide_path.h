// A UTF-8 path as Windows' wide functions take it.
#pragma once

#include <string>

std::wstring WidePath(const std::string& path);
