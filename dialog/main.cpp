#include "main_dialog.h"

#include "ioctl_decoder.h"
#include "resource.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, PWSTR /*commandLine*/, int /*showCommand*/)
{
    InitDeviceTypeNames();
    g_hInstance = instance;
    // 0 once the dialog is closed, -1 if it could not be created.
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDlgProc, 0));
}
