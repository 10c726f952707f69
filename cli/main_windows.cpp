// The Windows entry: the command line as the system holds it, UTF-16, each argument turned
// into UTF-8 (WTF-8 for a name with a lone surrogate, which Windows allows), so that every
// argument means what it means to the native build. The ANSI arguments of main would turn a
// character outside the code page into "?", a wildcard.
#include "run_ioctl_code.h"
#include "text/wtf8.h"

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Wtf8FromUtf16(reinterpret_cast<const char16_t*>(argv[i])));
    }
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return RunIoctlCode(argc, pointers.data(), 0, 1, 2);
}
