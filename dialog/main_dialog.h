#pragma once

#include <windows.h>

// The program's own module, for its resources; set before the dialog is created.
extern HINSTANCE g_hInstance;
// The one main dialog, from its WM_INITDIALOG on.
extern HWND g_hMainDlg;

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
