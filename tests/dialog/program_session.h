// Drives the real program from outside, as a person would: keystrokes through SendInput,
// the clipboard, and reading what the dialog shows. Every wait is on a condition.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Set by the test's main from its command line.
extern std::wstring g_ProgramPath;
extern std::wstring g_IconProbePath;

struct ProgramSession {
    PROCESS_INFORMATION process;
    HWND dialog;
};

constexpr DWORD DefaultTimeoutMs = 10000;

// Polls until the condition holds; false once the timeout has passed.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = DefaultTimeoutMs);

// Starts the program and waits until its dialog is the foreground window.
ProgramSession StartProgram();
// The process's exit code once it has ended, or STILL_ACTIVE if it does not end in time.
DWORD WaitForExit(ProgramSession& session);
void EndSession(ProgramSession& session);

std::wstring WindowText(HWND window);
// Window class names, like Windows itself, compare without regard to case.
bool HasClass(HWND window, const wchar_t* className);
std::wstring ItemText(HWND dialog, int id);
HWND FocusedWindow(const ProgramSession& session);
HWND ForegroundWindowOf(const ProgramSession& session);

// The top-level message box window owned by the dialog, or null.
HWND FindOwnedMessageBox(HWND owner);
// Every static text of a window, joined by line breaks (message box texts).
std::wstring StaticTexts(HWND window);

void PressKey(WORD key, WORD modifier = 0);
void PressKeys(WORD first, WORD second, WORD key);
// Types text character by character; ASCII goes through its virtual key, as a keyboard would.
void TypeText(const std::wstring& text);
// Puts text on the clipboard, as copying it from another program would.
void SetClipboardText(const std::wstring& text);

// Runs a function of the icon probe library on a new thread inside the program, where icon
// handles mean what they mean to the program (Wine answers WM_GETICON only in-process and
// gives every process its own handles); returns the function's result.
DWORD RunIconProbe(const ProgramSession& session, const char* function);

// Writes the status to the file tools/run-in-desktop reads it from, since Wine does not pass
// the exit code of a program started in a virtual desktop; returns the status.
int ReportStatus(const wchar_t* statusFile, int status);

// Types into the entry field after giving it the focus with Tab from the Decode button.
void FocusEntryField(const ProgramSession& session);
// Empties the entry field with the keyboard: End, Shift+Home, Delete.
void ClearEntryField(const ProgramSession& session);
