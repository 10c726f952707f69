/*
 * Starts the program as a separate process, drives its dialog with synthetic input and reads back
 * what its windows show. A ProgramSession carries the process handles and the dialog window from
 * StartProgram through the helpers to EndSession, which closes them. Keystrokes go to whichever
 * window has the focus, not to a chosen one, so the dialog must be in the foreground and the right
 * control focused before keys are sent. SendInput returns before the program has handled the keys,
 * so callers poll the visible result with WaitFor.
 */
#include "program_session.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <cstdio>
#include <vector>

std::wstring g_ProgramPath;
std::wstring g_IconProbePath;

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
    // and once more after the last sleep.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

namespace {

struct DialogSearch {
    DWORD processId;
    HWND found;
};

// EnumWindows calls this for each top-level window; FALSE ends the search at the first match. The
// process id keeps out a dialog of another running copy with the same title.
BOOL CALLBACK FindProcessDialogProc(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && IsWindowVisible(window) != FALSE && WindowText(window) == L"QUELVANT") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

INPUT KeyInput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void SendKeys(std::vector<INPUT>& inputs)
{
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

ProgramSession StartProgram()
{
    ProgramSession session{};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
    // into the command line, so it gets a modifiable buffer.
    std::wstring commandLine = L"\"" + g_ProgramPath + L"\"";
    if (CreateProcessW(g_ProgramPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &session.process) == FALSE) {
        ADD_FAILURE() << "cannot start the program, error " << GetLastError();
        // The session is still all zero here, and EndSession takes the null process handle as
        // nothing to close.
        return session;
    }
    DialogSearch search{session.process.dwProcessId, nullptr};
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
    // session comes back even after a failure, so EndSession can still end the process.
    EXPECT_TRUE(WaitFor([&search] {
        EnumWindows(FindProcessDialogProc, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    })) << "the dialog did not appear";
    session.dialog = search.found;
    // Without a window manager nothing activates a new window; a person would click it.
    SetForegroundWindow(session.dialog);
    // Keys sent by SendInput before this holds would land in another window.
    EXPECT_TRUE(WaitFor([&session] { return ForegroundWindowOf(session) == session.dialog; }));
    return session;
}

DWORD WaitForExit(ProgramSession& session)
{
    DWORD exitCode = STILL_ACTIVE;
    if (WaitForSingleObject(session.process.hProcess, DefaultTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(session.process.hProcess, &exitCode);
    }
    return exitCode;
}

// Asks the dialog to close, waits, and kills the process only if it is still running after that.
// Zeroing the session at the end makes a second call return at once instead of closing the handles
// twice.
void EndSession(ProgramSession& session)
{
    if (session.process.hProcess == nullptr) {
        return;
    }
    // A timeout of 0 only asks whether the process is still running; a program that has already
    // ended gets no message.
    if (WaitForSingleObject(session.process.hProcess, 0) == WAIT_TIMEOUT) {
        // Posted, not sent, so a dialog that no longer answers cannot block the test here.
        PostMessageW(session.dialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForExit(session), 0U) << "closing the dialog must end the program with exit code 0";
    }
    if (WaitForSingleObject(session.process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(session.process.hProcess, 1);
    }
    CloseHandle(session.process.hThread);
    CloseHandle(session.process.hProcess);
    session = {};
}

std::wstring WindowText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

bool HasClass(HWND window, const wchar_t* className)
{
    wchar_t actual[64] = {};
    GetClassNameW(window, actual, 64);
    return _wcsicmp(actual, className) == 0;
}

std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

// GetFocus sees only the caller's own thread, so the focus is read from the program's first
// thread, on which the dialog is expected to live. If the query fails, the zeroed structure yields
// null.
HWND FocusedWindow(const ProgramSession& session)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(session.process.dwThreadId, &info);
    return info.hwndFocus;
}

// A thread keeps its active window even while another program is in front, so that window counts
// only if it is also the system's foreground window; otherwise the result is null.
HWND ForegroundWindowOf(const ProgramSession& session)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(session.process.dwThreadId, &info);
    return info.hwndActive == GetForegroundWindow() ? info.hwndActive : nullptr;
}

namespace {

struct BoxSearch {
    HWND owner;
    HWND found;
};

// #32770 is the class of dialogs in general, message boxes included, so the owner is what ties a
// box to this program's dialog.
BOOL CALLBACK FindOwnedBoxProc(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<BoxSearch*>(lParam);
    if (GetWindow(window, GW_OWNER) == search->owner && HasClass(window, L"#32770") &&
        IsWindowVisible(window) != FALSE) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStaticTextProc(HWND window, LPARAM lParam)
{
    auto* texts = reinterpret_cast<std::wstring*>(lParam);
    const std::wstring text = WindowText(window);
    // A message box shows its icon in a Static without text; skipping empty texts avoids blank
    // lines, so "A", "" and "B" give A and B on two lines.
    if (HasClass(window, L"Static") && !text.empty()) {
        *texts += (texts->empty() ? L"" : L"\n") + text;
    }
    return TRUE;
}

}  // namespace

HWND FindOwnedMessageBox(HWND owner)
{
    BoxSearch search{owner, nullptr};
    EnumWindows(FindOwnedBoxProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring StaticTexts(HWND window)
{
    std::wstring texts;
    EnumChildWindows(window, CollectStaticTextProc, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Sends the whole chord in one SendInput call, so no other input can slip in between its events.
// The modifier goes down first and up last; 0 means none.
void PressKey(WORD key, WORD modifier)
{
    std::vector<INPUT> inputs;
    if (modifier != 0) {
        inputs.push_back(KeyInput(modifier, false));
    }
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    if (modifier != 0) {
        inputs.push_back(KeyInput(modifier, true));
    }
    SendKeys(inputs);
}

// Releases the keys in the reverse order of pressing, so both modifiers are held for as long as
// the key is down.
void PressKeys(WORD first, WORD second, WORD key)
{
    std::vector<INPUT> inputs = {KeyInput(first, false), KeyInput(second, false), KeyInput(key, false),
                                 KeyInput(key, true),    KeyInput(second, true),  KeyInput(first, true)};
    SendKeys(inputs);
}

void TypeText(const std::wstring& text)
{
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        // -1 marks a character to be sent as Unicode: one outside ASCII, or one the keyboard
        // layout has no key for. It must be caught before the value is split, as its bytes would
        // read as a key with Shift.
        const SHORT scan = c < 0x80 ? VkKeyScanW(c) : static_cast<SHORT>(-1);
        if (scan == -1) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            // With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0. A character
            // beyond 16 bits goes as two such units, one after the other.
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE;
            inputs.push_back(input);
            input.ki.dwFlags |= KEYEVENTF_KEYUP;
            inputs.push_back(input);
            continue;
        }
        // The low byte is the virtual key and bit 0 of the high byte is Shift. On a US layout "A"
        // gives 0x0141: key 0x41 with Shift held around it.
        const auto key = static_cast<WORD>(LOBYTE(scan));
        const bool shift = (HIBYTE(scan) & 1) != 0;
        if (shift) {
            inputs.push_back(KeyInput(VK_SHIFT, false));
        }
        inputs.push_back(KeyInput(key, false));
        inputs.push_back(KeyInput(key, true));
        if (shift) {
            inputs.push_back(KeyInput(VK_SHIFT, true));
        }
    }
    SendKeys(inputs);
}

void SetClipboardText(const std::wstring& text)
{
    // Only one window at a time can have the clipboard open, so opening is retried until the other
    // one lets go.
    ASSERT_TRUE(WaitFor([] { return OpenClipboard(nullptr) != FALSE; }));
    EmptyClipboard();
    // The terminating zero is part of the data: "2D" takes 3 characters, 6 bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // On success the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// A file that cannot be opened changes nothing for the caller: the status is returned all the
// same.
int ReportStatus(const wchar_t* statusFile, int status)
{
    if (std::FILE* file = _wfopen(statusFile, L"w")) {
        std::fprintf(file, "%d\n", status);
        std::fclose(file);
    }
    return status;
}

void FocusEntryField(const ProgramSession& session)
{
    HWND field = GetDlgItem(session.dialog, IDC_VALUE);
    if (FocusedWindow(session) != field) {
        ASSERT_EQ(FocusedWindow(session), GetDlgItem(session.dialog, IDOK)) << "expected the focus on Decode";
        PressKey(VK_TAB);
        ASSERT_TRUE(WaitFor([&] { return FocusedWindow(session) == field; })) << "Tab did not reach the entry field";
    }
}

// The entry field must already have the focus, since the keys go wherever the focus is.
void ClearEntryField(const ProgramSession& session)
{
    // End first, so that Shift+Home selects the whole text wherever the caret stood.
    PressKey(VK_END);
    PressKey(VK_HOME, VK_SHIFT);
    PressKey(VK_DELETE);
    // An empty field proves nothing while the keys may still be queued; a full stop typed
    // after them, seen alone and then erased, does.
    TypeText(L".");
    ASSERT_TRUE(WaitFor([&] { return ItemText(session.dialog, IDC_VALUE) == L"."; }));
    PressKey(VK_BACK);
    ASSERT_TRUE(WaitFor([&] { return ItemText(session.dialog, IDC_VALUE).empty(); }));
}

DWORD RunIconProbe(const ProgramSession& session, const char* function)
{
    HANDLE process = session.process.hProcess;
    // Counts the terminating zero, which LoadLibraryW needs to find the end of the path in the
    // other process.
    const SIZE_T bytes = (g_IconProbePath.size() + 1) * sizeof(wchar_t);
    void* remotePath = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    WriteProcessMemory(process, remotePath, g_IconProbePath.c_str(), bytes, nullptr);
    // kernel32 sits at the same address in every process of a session.
    auto* loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    HANDLE loader = CreateRemoteThread(process, nullptr, 0, loadLibrary, remotePath, 0, nullptr);
    // The library must have finished loading before the modules are listed, or it would be missing
    // from the list.
    WaitForSingleObject(loader, DefaultTimeoutMs);
    CloseHandle(loader);

    // The library may sit elsewhere there than here: find it and offset the function.
    HMODULE modules[256] = {};
    DWORD needed = 0;
    // The loader thread's exit code has only 32 bits, too few for a 64-bit module address, so the
    // module is looked up by its path.
    K32EnumProcessModules(process, modules, sizeof modules, &needed);
    HMODULE local = LoadLibraryW(g_IconProbePath.c_str());
    wchar_t localName[MAX_PATH] = {};
    GetModuleFileNameW(local, localName, MAX_PATH);
    HMODULE remote = nullptr;
    // needed is the size in bytes of the full list and may exceed the array, hence the second
    // bound.
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 256; ++i) {
        wchar_t name[MAX_PATH] = {};
        K32GetModuleFileNameExW(process, modules[i], name, MAX_PATH);
        if (_wcsicmp(name, localName) == 0) {
            remote = modules[i];
        }
    }
    if (remote == nullptr) {
        ADD_FAILURE() << "the icon probe was not loaded into the program";
        return 0;
    }
    FARPROC address = GetProcAddress(local, function);
    if (address == nullptr) {
        ADD_FAILURE() << "the icon probe exports no " << function;
        return 0;
    }
    // A function lies equally far from its module's base in both processes. With local base
    // 0x10000000, function 0x10001230 and remote base 0x20000000, the remote address is
    // 0x20001230.
    const auto offset = reinterpret_cast<const char*>(address) - reinterpret_cast<const char*>(local);
    auto* probe = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<char*>(remote) + offset);
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, probe, nullptr, 0, nullptr);
    // Stays 0 if the probe does not finish in time, so 0 can mean a failure as well as a result.
    DWORD result = 0;
    if (WaitForSingleObject(thread, DefaultTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeThread(thread, &result);
    }
    CloseHandle(thread);
    return result;
}
