/*
 * Hands the path's bytes over unchanged in both directions, without checking their encoding.
 */
#include "files/native_path.h"

std::filesystem::path NativePath(const std::string& text)
{
    return {text};
}

std::string PathText(const std::filesystem::path& path)
{
    return path.native();
}
