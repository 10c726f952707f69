#include "ioctl_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

// Read during static initialisation, before any test can fill the table.
const bool TableWasEmptyAtStart = std::all_of(std::begin(g_DeviceTypeNames), std::end(g_DeviceTypeNames),
                                              [](const wchar_t* name) { return name == nullptr; });

class Decoder : public testing::Test {
protected:
    static void SetUpTestSuite() { InitDeviceTypeNames(); }
};

struct ParseCase {
    int line;
    const wchar_t* text;
    std::uint32_t value;
};

TEST(ParseIoctlText, FollowsTheConversionSteps)
{
    const ParseCase cases[] = {
        {__LINE__, L"0", 0},
        {__LINE__, L"2D1400", 0x2D1400},
        {__LINE__, L"2d1400", 0x2D1400},
        {__LINE__, L"aBcDeF", 0xABCDEF},
        {__LINE__, L"FFFFFFFF", 0xFFFFFFFF},
        {__LINE__, L"00000000000000000001", 1},
        // Leading blanks, one sign, then an optional prefix.
        {__LINE__, L" 7", 7},
        {__LINE__, L"\t\n\v\f\r 7", 7},
        {__LINE__, L"0x7", 7},
        {__LINE__, L"0X7", 7},
        {__LINE__, L"+7", 7},
        {__LINE__, L"  +0x10", 0x10},
        {__LINE__, L"-1", 0xFFFFFFFF},
        {__LINE__, L"-10", 0xFFFFFFF0},
        {__LINE__, L"-0x10", 0xFFFFFFF0},
        {__LINE__, L"-FFFFFFFF", 1},
        // Conversion stops at the first non-digit.
        {__LINE__, L"12.34", 0x12},
        {__LINE__, L"7 8", 7},
        {__LINE__, L"1g", 1},
        {__LINE__, L"0x0x5", 0},
        // No digits gives 0.
        {__LINE__, L".", 0},
        {__LINE__, L"xyz", 0},
        {__LINE__, L"0x", 0},
        {__LINE__, L"0xg", 0},
        {__LINE__, L"-", 0},
        {__LINE__, L"+-5", 0},
        {__LINE__, L"- 5", 0},
        {__LINE__, L"   ", 0},
        {__LINE__, L"x7", 0},
        // Over 32 bits saturates, with or without a sign.
        {__LINE__, L"100000000", 0xFFFFFFFF},
        {__LINE__, L"-100000000", 0xFFFFFFFF},
        {__LINE__, L"123456789ABCDEF", 0xFFFFFFFF},
        // Outside ASCII nothing is a blank or a digit, whatever the C runtime thinks.
        {__LINE__, L"\u00A07", 0},
        {__LINE__, L"\u30007", 0},
        {__LINE__, L"\uFF17", 0},
        {__LINE__, L"1\uFF17", 1},
        {__LINE__, L"\u0660", 0},
        {__LINE__, L"5\u0661", 5},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        EXPECT_EQ(ParseIoctlText(c.text), c.value);
    }
}

// A character beyond 16 bits must not alias the ASCII character in its low bits.
TEST(ParseIoctlText, IgnoresCharactersBeyondSixteenBits)
{
    const wchar_t text[] = {static_cast<wchar_t>(sizeof(wchar_t) > 2 ? 0x10037 : 0xD800), L'7', 0};
    EXPECT_EQ(ParseIoctlText(text), 0U);
}

struct SplitCase {
    int line;
    std::uint32_t value;
    unsigned deviceType, function, access, method;
};

TEST(SplitIoctlValue, SeparatesEachFieldAtItsBitBoundaries)
{
    const SplitCase cases[] = {
        {__LINE__, 0x00000000, 0, 0, 0, 0},          {__LINE__, 0x00000003, 0, 0, 0, 3},
        {__LINE__, 0x00000004, 0, 1, 0, 0},          {__LINE__, 0x00003FFC, 0, 0xFFF, 0, 0},
        {__LINE__, 0x00004000, 0, 0, 1, 0},          {__LINE__, 0x0000C000, 0, 0, 3, 0},
        {__LINE__, 0x00010000, 1, 0, 0, 0},          {__LINE__, 0x80000000, 0x8000, 0, 0, 0},
        {__LINE__, 0xFFFF0000, 0xFFFF, 0, 0, 0},     {__LINE__, 0x0022E01A, 0x22, 0x806, 3, 2},
        {__LINE__, 0xFFFFFFFF, 0xFFFF, 0xFFF, 3, 3},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const IoctlFields fields = SplitIoctlValue(c.value);
        EXPECT_EQ(fields.DeviceType, c.deviceType);
        EXPECT_EQ(fields.Function, c.function);
        EXPECT_EQ(fields.Access, c.access);
        EXPECT_EQ(fields.Method, c.method);
    }
}

TEST(FormatHexField, WritesUppercaseWithoutLeadingZeros)
{
    const struct {
        int line;
        std::uint32_t number;
        const wchar_t* text;
    } cases[] = {
        {__LINE__, 0, L"0x0"},       {__LINE__, 0xA, L"0xA"},           {__LINE__, 0x10, L"0x10"},
        {__LINE__, 0xFFF, L"0xFFF"}, {__LINE__, 0xABCDEF, L"0xABCDEF"}, {__LINE__, 0xFFFFFFFF, L"0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        wchar_t buffer[TextBufferLength];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        FormatHexField(c.number, buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

struct DecodeCase {
    int line;
    const wchar_t* text;
    const wchar_t* device;
    const wchar_t* function;
    const wchar_t* access;
    const wchar_t* method;
};

void ExpectDecodesTo(const DecodeCase& c, IoctlFieldTexts& texts)
{
    SCOPED_TRACE(testing::Message() << "case at line " << c.line);
    DecodeIoctlValue(ParseIoctlText(c.text), texts);
    EXPECT_STREQ(texts.Device, c.device);
    EXPECT_STREQ(texts.Function, c.function);
    EXPECT_STREQ(texts.Access, c.access);
    EXPECT_STREQ(texts.Method, c.method);
}

TEST_F(Decoder, GivesTheFourTextsOfACode)
{
    const DecodeCase cases[] = {
        {__LINE__, L"0", L"0x0", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L".", L"0x0", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"70000", L"DISK", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"2D1400", L"MASS_STORAGE", L"0x500", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"2d1400", L"MASS_STORAGE", L"0x500", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"90073", L"FILE_SYSTEM", L"0x1C", L"FILE_ANY_ACCESS", L"METHOD_NEITHER"},
        {__LINE__, L"4005", L"0x0", L"0x1", L"FILE_READ_ACCESS", L"METHOD_IN_DIRECT"},
        {__LINE__, L"8006", L"0x0", L"0x1", L"FILE_WRITE_ACCESS", L"METHOD_OUT_DIRECT"},
        {__LINE__, L"22E01A", L"UNKNOWN", L"0x806", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_OUT_DIRECT"},
        {__LINE__, L"36C00F", L"DFS_VOLUME", L"0x3", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_NEITHER"},
        {__LINE__, L"10000", L"BEEP", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"370000", L"0x37", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"80000000", L"0x8000", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"FFFFFFFF", L"0xFFFF", L"0xFFF", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_NEITHER"},
        {__LINE__, L"12.34", L"0x0", L"0x4", L"FILE_ANY_ACCESS", L"METHOD_OUT_DIRECT"},
        {__LINE__, L"-1", L"0xFFFF", L"0xFFF", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_NEITHER"},
    };
    for (const DecodeCase& c : cases) {
        IoctlFieldTexts texts;
        ExpectDecodesTo(c, texts);
    }
}

// A record reused for several codes must not keep texts of an earlier one.
TEST_F(Decoder, RefillsAReusedRecordCompletely)
{
    IoctlFieldTexts texts;
    const DecodeCase sequence[] = {
        {__LINE__, L"370000", L"0x37", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"10000", L"BEEP", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
        {__LINE__, L"FFFFFFFF", L"0xFFFF", L"0xFFF", L"FILE_WRITE_ACCESS | FILE_READ_ACCESS", L"METHOD_NEITHER"},
        {__LINE__, L"0", L"0x0", L"0x0", L"FILE_ANY_ACCESS", L"METHOD_BUFFERED"},
    };
    for (const DecodeCase& c : sequence) {
        ExpectDecodesTo(c, texts);
    }
}

TEST_F(Decoder, KeepsNumberTextsInTheRecordAndNamesStatic)
{
    IoctlFieldTexts texts;
    DecodeIoctlValue(0x370004, texts);
    EXPECT_EQ(texts.Device, texts.DeviceBuffer);
    EXPECT_EQ(texts.Function, texts.FunctionBuffer);
    DecodeIoctlValue(0x360004, texts);
    EXPECT_EQ(texts.Device, g_DeviceTypeNames[53]);
    EXPECT_EQ(texts.Access, AccessNames[0]);
    EXPECT_EQ(texts.Method, MethodNames[0]);
}

TEST(DeviceTypeNames, AreEmptyUntilInitialised)
{
    EXPECT_TRUE(TableWasEmptyAtStart);
}

TEST_F(Decoder, NamesEveryDeviceTypeFromOneToFiftyFour)
{
    const wchar_t* const expected[DeviceTypeNameCount] = {
        L"BEEP",
        L"CD_ROM",
        L"CD_ROM_FILE_SYSTEM",
        L"CONTROLLER",
        L"DATALINK",
        L"DFS",
        L"DISK",
        L"DISK_FILE_SYSTEM",
        L"FILE_SYSTEM",
        L"INPORT_PORT",
        L"KEYBOARD",
        L"MAILSLOT",
        L"MIDI_IN",
        L"MIDI_OUT",
        L"MOUSE",
        L"MULTI_UNC_PROVIDER",
        L"NAMED_PIPE",
        L"NETWORK",
        L"NETWORK_BROWSER",
        L"NETWORK_FILE_SYSTEM",
        L"NULL",
        L"PARALLEL_PORT",
        L"PHYSICAL_NETCARD",
        L"PRINTER",
        L"SCANNER",
        L"SERIAL_MOUSE_PORT",
        L"SERIAL_PORT",
        L"SCREEN",
        L"SOUND",
        L"STREAMS",
        L"TAPE",
        L"TAPE_FILE_SYSTEM",
        L"TRANSPORT",
        L"UNKNOWN",
        L"VIDEO",
        L"VIRTUAL_DISK",
        L"WAVE_IN",
        L"WAVE_OUT",
        L"8042_PORT",
        L"NETWORK_REDIRECTOR",
        L"BATTERY",
        L"BUS_EXTENDER",
        L"MODEM",
        L"VDM",
        L"MASS_STORAGE",
        L"SMB",
        L"KS",
        L"CHANGER",
        L"SMARTCARD",
        L"ACPI",
        L"DVD",
        L"FULLSCREEN_VIDEO",
        L"DFS_FILE_SYSTEM",
        L"DFS_VOLUME",
    };
    InitDeviceTypeNames();  // a second call writes the same values
    for (int type = 1; type <= DeviceTypeNameCount; ++type) {
        SCOPED_TRACE(testing::Message() << "device type " << type);
        IoctlFieldTexts texts;
        DecodeIoctlValue(static_cast<std::uint32_t>(type) << DeviceTypeShift, texts);
        EXPECT_STREQ(g_DeviceTypeNames[type - 1], expected[type - 1]);
        EXPECT_STREQ(texts.Device, expected[type - 1]);
    }
}

}  // namespace
