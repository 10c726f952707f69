// Baselines for the program's start-up and memory figures, from the same toolchain: with
// empty_dialog.rc a dialog of the same frame and font and no controls; with the program's
// own resources, its very template but none of its code.
#include <windows.h>

namespace {

INT_PTR CALLBACK EmptyDlgProc(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (message == WM_CLOSE) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, PWSTR /*commandLine*/, int /*showCommand*/)
{
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(101), nullptr, EmptyDlgProc, 0));
}
