/*
 * Feeds one running dialog a long series of random entries and compares what it shows with the
 * decoder run inside the test. Each round empties the field, types, pastes or leaves it empty,
 * waits for the expected text, then presses Enter and checks either the results or the warning.
 * The focus is set only once, before the loop, so every round has to leave it in the entry field
 * for the next. Window counts and the working set, taken early and compared later, show whether
 * anything piles up.
 */
#include "dialog_fixture.h"

#include "ioctl_decoder.h"
#include "next_random.h"

#include <psapi.h>

#include <cstdint>
#include <string>

namespace {

std::wstring RandomText(std::uint32_t& state, const std::wstring& alphabet, std::uint32_t maxLength)
{
    // The length runs from 1 to maxLength, so the text is never empty.
    std::wstring text(1 + NextRandom(state) % maxLength, L' ');
    for (wchar_t& c : text) {
        c = alphabet[NextRandom(state) % alphabet.size()];
    }
    return text;
}

// What the entry field keeps of typed text: hex digits and the full stop, up to 8.
std::wstring Filtered(const std::wstring& typed)
{
    std::wstring kept;
    for (wchar_t c : typed) {
        // The limit counts kept characters only, so dropped ones use up no room: "x1-2" gives
        // "12".
        if ((IsAsciiHexDigit(c) || c == L'.') && kept.size() < 8) {
            kept += c;
        }
    }
    return kept;
}

ResultTexts DecodedByTheDecoder(const std::wstring& text)
{
    IoctlFieldTexts texts;
    DecodeIoctlValue(ParseIoctlText(text.c_str()), texts);
    return {texts.Device, texts.Function, texts.Access, texts.Method};
}

// Counts hidden windows too, so one that was left behind unseen still shows.
BOOL CALLBACK CountProcessWindowsProc(HWND window, LPARAM lParam)
{
    auto* counts = reinterpret_cast<std::pair<DWORD, int>*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == counts->first) {
        ++counts->second;
    }
    return TRUE;
}

BOOL CALLBACK CountChildProc(HWND /*window*/, LPARAM lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

int TopLevelWindowsOf(const ProgramSession& session)
{
    std::pair<DWORD, int> counts{session.process.dwProcessId, 0};
    EnumWindows(CountProcessWindowsProc, reinterpret_cast<LPARAM>(&counts));
    return counts.second;
}

int ChildWindowsOf(HWND window)
{
    int count = 0;
    EnumChildWindows(window, CountChildProc, reinterpret_cast<LPARAM>(&count));
    return count;
}

SIZE_T WorkingSetOf(const ProgramSession& session)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(session.process.hProcess, &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// A thousand entries, typed with characters the filter drops, pasted, or left empty: every
// result is the decoder's, and nothing accumulates in the program.
TEST_F(MainDialog, StaysExactAndLeanOverAThousandEntries)
{
    constexpr int Entries = 1000;
    constexpr int WarmUpEntries = 100;
    constexpr SIZE_T WorkingSetNoise = 1024 * 1024;
    const std::wstring typable = L"0123456789abcdefABCDEF.xzg -+";
    const std::wstring pastable = L"0123456789abcdefABCDEF.x -+";
    // A constant start, not the clock, so that a failing entry can be met again in another run.
    std::uint32_t state = 0x2D1400;

    FocusEntryField(session);
    const int topLevelWindows = TopLevelWindowsOf(session);
    SIZE_T warmWorkingSet = 0;
    for (int entry = 1; entry <= Entries; ++entry) {
        SCOPED_TRACE(testing::Message() << "entry " << entry);
        ClearEntryField(session);
        std::wstring expected;
        // Of the ten values, 3 to 9 type, 1 and 2 paste, and 0 leaves the field empty.
        const std::uint32_t kind = NextRandom(state) % 10;
        if (kind >= 3) {
            const std::wstring typed = RandomText(state, typable, 10);
            expected = Filtered(typed);
            TypeText(typed);
        } else if (kind >= 1) {
            const std::wstring pasted = RandomText(state, pastable, 12);
            // Pasted text is expected to be cut to 8 characters but not filtered: "12x4 56789"
            // stays as "12x4 567".
            expected = pasted.substr(0, 8);
            SetClipboardText(pasted);
            // Sending returns only once the paste is done, so the clipboard can be refilled in a
            // later round.
            SendMessageW(GetDlgItem(session.dialog, IDC_VALUE), WM_PASTE, 0, 0);
        }
        ASSERT_TRUE(WaitFor([&] { return ItemText(session.dialog, IDC_VALUE) == expected; }))
            << "expected " << testing::PrintToString(expected) << ", shown "
            << testing::PrintToString(ItemText(session.dialog, IDC_VALUE));

        // Typed text can end up here too, when the filter drops all of it, as with "xz-".
        if (expected.empty()) {
            MarkResultFields();
            PressKey(VK_RETURN);
            HWND box = ExpectWarning();
            EXPECT_EQ(Results(), ResultTexts{});
            // The box has to go before the next round, whose keys are meant for the entry field.
            DismissWarning(box);
        } else {
            ASSERT_EQ(PressEnterAndWaitForResults(), DecodedByTheDecoder(expected)) << testing::PrintToString(expected);
        }

        if (entry % 100 == 0) {
            // WM_NULL does nothing, so an answer within 2 seconds shows only that the dialog still
            // handles messages.
            DWORD_PTR reply = 0;
            EXPECT_NE(SendMessageTimeoutW(session.dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &reply), 0)
                << "the dialog stopped answering";
            EXPECT_EQ(TopLevelWindowsOf(session), topLevelWindows);
            EXPECT_EQ(ChildWindowsOf(session.dialog), 12);
        }
        // Measured after 100 entries rather than at the start, so that memory taken once during
        // the first rounds does not count as growth; the end may lie at most 1 MiB above it.
        if (entry == WarmUpEntries) {
            warmWorkingSet = WorkingSetOf(session);
        }
    }
    const SIZE_T finalWorkingSet = WorkingSetOf(session);
    std::printf("working set after %d entries: %llu KiB, after all %d: %llu KiB\n", WarmUpEntries,
                static_cast<unsigned long long>(warmWorkingSet / 1024), Entries,
                static_cast<unsigned long long>(finalWorkingSet / 1024));
    EXPECT_LE(finalWorkingSet, warmWorkingSet + WorkingSetNoise);
}

}  // namespace
