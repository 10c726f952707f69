#include "hex_entry_field.h"

#include "ioctl_decoder.h"
#include "resource.h"

WNDPROC g_pfnPrevEditProc;

namespace {

constexpr int EntryLengthLimit = 8;  // a 32-bit code in hexadecimal
constexpr WPARAM Backspace = 8;
constexpr WPARAM FullStop = 0x2E;

}  // namespace

void SetUpHexEntryField(HWND dialog)
{
    SendDlgItemMessageW(dialog, IDC_VALUE, EM_LIMITTEXT, EntryLengthLimit, 0);
    HWND field = GetDlgItem(dialog, IDC_VALUE);
    // On 32-bit Windows this is SetWindowLongW with GWL_WNDPROC; the Ptr form also fits 64 bits.
    g_pfnPrevEditProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HexEditProc)));
}

// Drops every typed character but the ASCII hex digits, backspace and the full stop, so that
// what can be typed is what the decoder converts. Only WM_CHAR is filtered: pasted text and
// every other message pass unchanged. The control characters of Ctrl+C, Ctrl+V, Ctrl+X and
// Ctrl+Z are dropped too; the context menu and Shift+Insert still paste.
LRESULT CALLBACK HexEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR && wParam != Backspace && wParam != FullStop &&
        (wParam > 0x7F || !IsAsciiHexDigit(static_cast<wchar_t>(wParam)))) {
        return 0;
    }
    return CallWindowProcW(g_pfnPrevEditProc, field, message, wParam, lParam);
}
