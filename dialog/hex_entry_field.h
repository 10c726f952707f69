#pragma once

#include <windows.h>

// The entry field's own window procedure, kept when HexEditProc replaces it.
extern WNDPROC g_pfnPrevEditProc;

// Limits the entry field to 8 characters and filters what is typed into it.
void SetUpHexEntryField(HWND dialog);

LRESULT CALLBACK HexEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
