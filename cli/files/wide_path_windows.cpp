/*
 * Converts path text to UTF-16 and copies the units as wchar_t, relying on the equal sizes
 * asserted here.
 */
#include "files/wide_path.h"

#include "text/wtf8.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring WidePath(const std::string& path)
{
    const std::u16string units = Utf16FromWtf8(path);
    return {reinterpret_cast<const wchar_t*>(units.data()), units.size()};
}
