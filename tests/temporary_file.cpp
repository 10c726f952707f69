#include "temporary_file.h"

#if defined(_WIN32)
#include <string>

#include <windows.h>

// The C runtime's tmpfile makes its file in the root folder of the current drive and gives
// up at the first name already taken, which tests running side by side under Wine meet. This
// names the file in the temporary folder after the process and a count, and tries again.
std::FILE* OpenTemporaryFile()
{
    static unsigned g_count;
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return nullptr;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path = std::wstring(folder) + L"quelvant-test-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(g_count++) + L".tmp";
        // T: short-lived; D: deleted when closed.
        if (std::FILE* file = _wfopen(path.c_str(), L"w+bTD")) {
            return file;
        }
    }
    return nullptr;
}
#else
std::FILE* OpenTemporaryFile()
{
    return std::tmpfile();
}
#endif
