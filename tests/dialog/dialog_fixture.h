// A fresh program for every test, and the steps a person takes in it.
#pragma once

#include "program_session.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

// The result fields from top to bottom: device, function, access, method.
constexpr std::array<int, 4> ResultFieldsTopToBottom = {IDC_DEVICE, IDC_FUNCTION, IDC_ACCESS, IDC_METHOD};
using ResultTexts = std::array<std::wstring, 4>;

class MainDialog : public testing::Test {
protected:
    void SetUp() override
    {
        session = StartProgram();
        ASSERT_NE(session.dialog, nullptr);
    }

    void TearDown() override { EndSession(session); }

    [[nodiscard]] ResultTexts Results() const
    {
        ResultTexts texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i] = ItemText(session.dialog, ResultFieldsTopToBottom[i]);
        }
        return texts;
    }

    // Marks the result fields so that a decode can be seen to replace every one of them.
    void MarkResultFields() const
    {
        for (int id : ResultFieldsTopToBottom) {
            SetDlgItemTextW(session.dialog, id, L"(before)");
        }
    }

    // Presses Enter and waits until the Decode command has written all four fields.
    [[nodiscard]] ResultTexts PressEnterAndWaitForResults() const
    {
        MarkResultFields();
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitFor([this] {
            const ResultTexts texts = Results();
            return std::none_of(texts.begin(), texts.end(),
                                [](const std::wstring& text) { return text.empty() || text == L"(before)"; });
        })) << "the Decode command did not fill the four fields";
        return Results();
    }

    // Types the text into the emptied entry field and decodes it.
    [[nodiscard]] ResultTexts Decode(const std::wstring& text) const
    {
        FocusEntryField(session);
        ClearEntryField(session);
        TypeText(text);
        EXPECT_TRUE(WaitFor([&] { return ItemText(session.dialog, IDC_VALUE) == text; }));
        return PressEnterAndWaitForResults();
    }

    // Waits for the warning box, checks what it says, and returns it.
    [[nodiscard]] HWND ExpectWarning() const
    {
        HWND box = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (box = FindOwnedMessageBox(session.dialog)) != nullptr; }))
            << "no message box owned by the dialog appeared";
        if (box != nullptr) {
            EXPECT_EQ(WindowText(box), L"Warning");
            EXPECT_EQ(StaticTexts(box), L"Enter IOCTL_VALUE.");
        }
        return box;
    }

    // Dismisses the box with Enter, as on its OK button, and waits until it has gone.
    static void DismissWarning(HWND box)
    {
        ASSERT_NE(box, nullptr);
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitFor([box] { return IsWindow(box) == FALSE; })) << "the warning box did not close";
    }

    ProgramSession session{};
};
