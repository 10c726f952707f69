// Loaded into the program's process by the window tests: Wine answers WM_GETICON only
// in-process and gives each process its own icon handles, so icons are checked from inside.
#include <windows.h>

namespace {

constexpr int IconResource = 5;

BOOL CALLBACK FindOwnDialogProc(HWND window, LPARAM lParam)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t title[16] = {};
    GetWindowTextW(window, title, 16);
    if (processId == GetCurrentProcessId() && lstrcmpW(title, L"QUELVANT") == 0) {
        *reinterpret_cast<HWND*>(lParam) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindWarningIconProc(HWND window, LPARAM lParam)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpiW(className, L"Static") == 0 && (GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        reinterpret_cast<HICON>(SendMessageW(window, STM_GETICON, 0, 0)) == LoadIconW(nullptr, IDI_WARNING)) {
        *reinterpret_cast<bool*>(lParam) = true;
    }
    return TRUE;
}

}  // namespace

// A thread procedure: 1 if the program's icon is loaded, +2 if it is the big icon, +4 if it
// is the small icon.
extern "C" __declspec(dllexport) DWORD WINAPI ProbeDialogIcons(LPVOID /*unused*/)
{
    HWND dialog = nullptr;
    EnumWindows(FindOwnDialogProc, reinterpret_cast<LPARAM>(&dialog));
    HICON expected = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IconResource));
    if (dialog == nullptr || expected == nullptr) {
        return 0;
    }
    DWORD result = 1;
    if (reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)) == expected) {
        result |= 2;
    }
    if (reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)) == expected) {
        result |= 4;
    }
    return result;
}

// A thread procedure: 1 if a message box owned by the dialog shows the system's warning icon.
extern "C" __declspec(dllexport) DWORD WINAPI ProbeWarningIcon(LPVOID /*unused*/)
{
    HWND dialog = nullptr;
    EnumWindows(FindOwnDialogProc, reinterpret_cast<LPARAM>(&dialog));
    bool found = false;
    for (HWND box = GetWindow(GetDesktopWindow(), GW_CHILD); box != nullptr; box = GetWindow(box, GW_HWNDNEXT)) {
        if (dialog != nullptr && GetWindow(box, GW_OWNER) == dialog) {
            EnumChildWindows(box, FindWarningIconProc, reinterpret_cast<LPARAM>(&found));
        }
    }
    return found ? 1 : 0;
}
