#include "files/native_path.h"

#include "files/wide_path.h"
#include "text/wtf8.h"

// u8path and u8string would refuse, with an exception, a name holding a lone surrogate.
std::filesystem::path NativePath(const std::string& text)
{
    return {WidePath(text)};
}

std::string PathText(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    return Wtf8FromUtf16({reinterpret_cast<const char16_t*>(wide.data()), wide.size()});
}
