#include "dialog_fixture.h"

namespace {

struct TypingCase {
    int line;
    const wchar_t* typed;
    const wchar_t* shown;
};

TEST_F(MainDialog, EntryFieldKeepsOnlyHexDigitsFullStopAndBackspace)
{
    const TypingCase cases[] = {
        {__LINE__, L"2d14Z00", L"2d1400"},  {__LINE__, L"0x7", L"07"},
        {__LINE__, L"aBcDeF", L"aBcDeF"},   {__LINE__, L"12.34", L"12.34"},
        {__LINE__, L"-1 +g", L"1"},         {__LINE__, L"12\b3", L"13"},
        {__LINE__, L"\uFF11\u00E97", L"7"}, {__LINE__, L"123456789", L"12345678"},
    };
    FocusEntryField(session);
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        ClearEntryField(session);
        TypeText(c.typed);
        // A marker typed last shows when every earlier keystroke has been handled.
        TypeText(L".");
        const std::wstring shown = std::wstring(c.shown) + (wcslen(c.shown) < 8 ? L"." : L"");
        EXPECT_TRUE(WaitFor([&] { return ItemText(session.dialog, IDC_VALUE) == shown; }))
            << "shown: " << testing::PrintToString(ItemText(session.dialog, IDC_VALUE));
    }
}

TEST_F(MainDialog, FullStopStopsTheConversion)
{
    const ResultTexts expected = {L"0x0", L"0x4", L"FILE_ANY_ACCESS", L"METHOD_OUT_DIRECT"};
    EXPECT_EQ(Decode(L"12.34"), expected);
}

TEST_F(MainDialog, FullFieldStillTakesBackspaceAndTypingOverASelection)
{
    FocusEntryField(session);
    TypeText(L"12345678");
    TypeText(L"9");
    PressKey(VK_BACK);
    EXPECT_TRUE(WaitFor([this] { return ItemText(session.dialog, IDC_VALUE) == L"1234567"; }));
    PressKey(VK_HOME, VK_SHIFT);
    TypeText(L"A");
    EXPECT_TRUE(WaitFor([this] { return ItemText(session.dialog, IDC_VALUE) == L"A"; }));
}

// The edit control's Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as control characters, which
// the filter drops; Shift+Insert and the context menu's Paste still paste.
TEST_F(MainDialog, ControlKeyShortcutsDoNothingButShiftInsertPastes)
{
    SetClipboardText(L"ABC");
    FocusEntryField(session);
    TypeText(L"12");
    for (char key : {'V', 'X', 'Z', 'C'}) {
        PressKey(static_cast<WORD>(key), VK_CONTROL);
    }
    TypeText(L"3");
    EXPECT_TRUE(WaitFor([this] { return ItemText(session.dialog, IDC_VALUE) == L"123"; }))
        << "shown: " << testing::PrintToString(ItemText(session.dialog, IDC_VALUE));
    PressKey(VK_INSERT, VK_SHIFT);
    EXPECT_TRUE(WaitFor([this] { return ItemText(session.dialog, IDC_VALUE) == L"123ABC"; }));
}

struct PasteCase {
    int line;
    const wchar_t* pasted;
    const wchar_t* shown;
    ResultTexts results;
};

// Pasted text is not filtered, only cut to 8 characters; the conversion decides the rest.
TEST_F(MainDialog, PastedTextIsCutToEightCharactersAndConvertedLeniently)
{
    const PasteCase cases[] = {
        {__LINE__, L" -1", L" -1", {L"0xFFFF", L"0xFFF", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_NEITHER"}},
        {__LINE__, L" 7", L" 7", {L"0x0", L"0x1", L"FILE_ANY_ACCESS", L"METHOD_NEITHER"}},
        {__LINE__, L"0x2D1400", L"0x2D1400", {L"MASS_STORAGE", L"0x500", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"}},
        {__LINE__, L"123456789ABC", L"12345678", {L"0x1234", L"0x59E", L"FILE_READ_ACCESS", L"METHOD_BUFFERED"}},
        {__LINE__, L"zz", L"zz", {L"0x0", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"}},
    };
    FocusEntryField(session);
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        ClearEntryField(session);
        SetClipboardText(c.pasted);
        // What the context menu's Paste sends.
        SendMessageW(GetDlgItem(session.dialog, IDC_VALUE), WM_PASTE, 0, 0);
        EXPECT_EQ(ItemText(session.dialog, IDC_VALUE), c.shown);
        EXPECT_EQ(PressEnterAndWaitForResults(), c.results);
    }
}

}  // namespace
