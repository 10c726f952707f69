#include "decode_command.h"

#include "ioctl_decoder.h"
#include "main_dialog.h"
#include "resource.h"

#include <windows.h>

void ClearResultFields()
{
    SetDlgItemTextW(g_hMainDlg, IDC_ACCESS, L"");
    SetDlgItemTextW(g_hMainDlg, IDC_DEVICE, L"");
    SetDlgItemTextW(g_hMainDlg, IDC_FUNCTION, L"");
    SetDlgItemTextW(g_hMainDlg, IDC_METHOD, L"");
}

void OnDecodeCommand()
{
    ClearResultFields();

    wchar_t text[TextBufferLength] = {};
    GetDlgItemTextW(g_hMainDlg, IDC_VALUE, text, TextBufferLength - 1);
    if (text[0] == L'\0') {
        MessageBoxW(g_hMainDlg, L"Enter IOCTL_VALUE.", L"Warning", MB_OK | MB_ICONWARNING);
        return;
    }

    IoctlFieldTexts texts;
    DecodeIoctlValue(ParseIoctlText(text), texts);
    SetDlgItemTextW(g_hMainDlg, IDC_DEVICE, texts.Device);
    SetDlgItemTextW(g_hMainDlg, IDC_FUNCTION, texts.Function);
    SetDlgItemTextW(g_hMainDlg, IDC_ACCESS, texts.Access);
    SetDlgItemTextW(g_hMainDlg, IDC_METHOD, texts.Method);
}
