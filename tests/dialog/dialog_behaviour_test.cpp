#include "dialog_fixture.h"

#include <vector>

namespace {

const ResultTexts EmptyResults = {L"", L"", L"", L""};

TEST_F(MainDialog, StartsWithTheFocusOnDecodeAndEveryFieldEmpty)
{
    EXPECT_EQ(FocusedWindow(session), GetDlgItem(session.dialog, IDOK));
    EXPECT_EQ(ItemText(session.dialog, IDC_VALUE), L"");
    EXPECT_EQ(Results(), EmptyResults);
}

// Right after start the focus is on the button: Enter or Space at once decodes the empty
// field, and characters typed before Tab or a click never reach the entry field.
TEST_F(MainDialog, EnterOrSpaceAtOnceWarnsOfTheEmptyEntry)
{
    for (int key : {VK_RETURN, VK_SPACE}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Space");
        TypeText(L"12");
        PressKey(static_cast<WORD>(key));
        HWND box = ExpectWarning();
        EXPECT_EQ(ItemText(session.dialog, IDC_VALUE), L"");
        DismissWarning(box);
        EXPECT_EQ(Results(), EmptyResults);
    }
}

TEST_F(MainDialog, WarningBoxHasOneOkButtonAndTheWarningIcon)
{
    PressKey(VK_RETURN);
    HWND box = ExpectWarning();
    std::vector<std::wstring> buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (HasClass(child, L"Button") && IsWindowVisible(child) != FALSE) {
            buttons.push_back(WindowText(child));
        }
    }
    EXPECT_EQ(buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(RunIconProbe(session, "ProbeWarningIcon"), 1U) << "the box shows no warning icon";
    DismissWarning(box);
}

TEST_F(MainDialog, DecodesFromTopToBottom)
{
    const ResultTexts expected = {L"MASS_STORAGE", L"0x500", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"};
    EXPECT_EQ(Decode(L"2D1400"), expected);
    EXPECT_EQ(ItemText(session.dialog, IDC_VALUE), L"2D1400") << "the command must leave the entry as it was";

    // The identifiers are not in screen order; the fields must be.
    LONG previousTop = -1;
    for (int id : ResultFieldsTopToBottom) {
        RECT rect{};
        GetWindowRect(GetDlgItem(session.dialog, id), &rect);
        EXPECT_GT(rect.top, previousTop) << "field " << id;
        previousTop = rect.top;
    }
}

TEST_F(MainDialog, SecondDecodeReplacesTheFirst)
{
    const ResultTexts first = {L"UNKNOWN", L"0x806", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_OUT_DIRECT"};
    EXPECT_EQ(Decode(L"22E01A"), first);
    const ResultTexts expected = {L"DISK", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"};
    EXPECT_EQ(Decode(L"70000"), expected);
}

// The fields are emptied before the warning shows, not after it is dismissed.
TEST_F(MainDialog, EmptiedEntryClearsTheResultsBeforeWarning)
{
    EXPECT_EQ(Decode(L"36C00F")[0], L"DFS_VOLUME");
    ClearEntryField(session);
    PressKey(VK_RETURN);
    HWND box = ExpectWarning();
    EXPECT_EQ(Results(), EmptyResults);
    DismissWarning(box);
    EXPECT_EQ(Results(), EmptyResults);
}

TEST_F(MainDialog, EscapeChangesNothing)
{
    const ResultTexts shown = Decode(L"90073");
    PressKey(VK_ESCAPE);
    // Escape shows nothing; a keystroke typed after it proves that it has been handled.
    PressKey(VK_END);
    TypeText(L"0");
    EXPECT_TRUE(WaitFor([this] { return ItemText(session.dialog, IDC_VALUE) == L"900730"; }));
    EXPECT_NE(WaitForSingleObject(session.process.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(IsWindowVisible(session.dialog));
    EXPECT_EQ(Results(), shown);
}

TEST_F(MainDialog, AltF4ClosesWithExitCodeZero)
{
    PressKey(VK_F4, VK_MENU);
    EXPECT_EQ(WaitForExit(session), 0U);
}

TEST_F(MainDialog, CloseBoxOfTheSystemMenuClosesWithExitCodeZero)
{
    PostMessageW(session.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForExit(session), 0U);
}

}  // namespace
