#include "dialog_fixture.h"

#include <vector>

namespace {

struct LiveControl {
    const wchar_t* className;
    int id;
    const wchar_t* text;
    DWORD style;
};

// The controls in template order, with the styles the template gives them.
const LiveControl TemplateControls[] = {
    {L"Button", -1, L"IOCTL VALUE(hex)", 0x50000007},
    {L"Button", IDOK, L"Decode", 0x50010001},
    {L"Edit", IDC_VALUE, L"", 0x50810080},
    {L"Button", -1, L"IOCTL decodes ", 0x50000007},
    {L"Static", -1, L"Device:", 0x50020000},
    {L"Edit", IDC_DEVICE, L"", 0x50810880},
    {L"Static", -1, L"Function:", 0x50020000},
    {L"Edit", IDC_FUNCTION, L"", 0x50810880},
    {L"Static", -1, L"Access:", 0x50020000},
    {L"Edit", IDC_ACCESS, L"", 0x50810880},
    {L"Static", -1, L"Method:", 0x50020000},
    {L"Edit", IDC_METHOD, L"", 0x50810880},
};

TEST_F(MainDialog, ShowsTheTemplateControlsInOrder)
{
    EXPECT_EQ(WindowText(session.dialog), L"QUELVANT");
    std::vector<HWND> children;
    for (HWND child = GetWindow(session.dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    ASSERT_EQ(children.size(), std::size(TemplateControls));
    for (std::size_t i = 0; i < children.size(); ++i) {
        const LiveControl& expected = TemplateControls[i];
        SCOPED_TRACE(testing::Message() << "control " << i + 1 << ", " << testing::PrintToString(expected.text));
        wchar_t className[64] = {};
        GetClassNameW(children[i], className, 64);
        EXPECT_EQ(_wcsicmp(className, expected.className), 0) << testing::PrintToString(className);
        EXPECT_EQ(static_cast<SHORT>(GetDlgCtrlID(children[i])), expected.id);
        EXPECT_EQ(WindowText(children[i]), expected.text);
        // The dialog manager turns an edit control's WS_BORDER into WS_EX_CLIENTEDGE.
        const auto style = static_cast<DWORD>(GetWindowLongW(children[i], GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(GetWindowLongW(children[i], GWL_EXSTYLE));
        if (_wcsicmp(expected.className, L"Edit") == 0) {
            EXPECT_EQ(style | WS_BORDER, expected.style) << std::hex << style;
            EXPECT_NE(exStyle & WS_EX_CLIENTEDGE, 0U);
        } else {
            EXPECT_EQ(style, expected.style) << std::hex << style;
        }
    }
}

TEST_F(MainDialog, CarriesTheProgramIconAsBigAndSmallIcon)
{
    EXPECT_EQ(RunIconProbe(session, "ProbeDialogIcons"), 7U) << "1: icon loaded, 2: big icon set, 4: small icon set";
}

}  // namespace
