// Paths as std::filesystem holds them, from and to the text the program passes around: the
// bytes themselves on POSIX, WTF-8 on Windows, so that no name is lost either way.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path NativePath(const std::string& text);
std::string PathText(const std::filesystem::path& path);
