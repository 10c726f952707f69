#include "main_dialog.h"

#include "decode_command.h"
#include "hex_entry_field.h"
#include "resource.h"

HINSTANCE g_hInstance;
HWND g_hMainDlg;

namespace {

void OnInitMainDialog(HWND dialog)
{
    g_hMainDlg = dialog;
    SetUpHexEntryField(dialog);
    // A shared resource icon: the system owns it, so it is never destroyed.
    HICON icon = LoadIconW(g_hInstance, MAKEINTRESOURCEW(IDI_MAIN));
    SendMessageW(g_hMainDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(g_hMainDlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

}  // namespace

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        // TRUE lets the dialog manager focus the first tab stop, the Decode button.
        OnInitMainDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        // Enter arrives as IDOK through the default button. Escape arrives as IDCANCEL and
        // is consumed here, so it never closes the dialog; only WM_CLOSE does.
        if (LOWORD(wParam) == IDOK) {
            OnDecodeCommand();
        }
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}
