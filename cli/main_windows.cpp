// The Windows entry: the command line as the system holds it, UTF-16, each argument turned
// into UTF-8, so that every argument means what it means to the native build. The ANSI
// arguments of main would turn a character outside the code page into "?", a wildcard.
#include "run_ioctl_code.h"

#include <string>
#include <vector>

#include <windows.h>

namespace {

std::string Utf8(const wchar_t* argument)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argument, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminator
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Utf8(argv[i]));
    }
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return RunIoctlCode(argc, pointers.data(), 0, 1, 2);
}
