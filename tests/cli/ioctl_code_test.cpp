/*
 * Tests the control code library from its smallest parts up to the whole command. The first tests
 * call the parser, encoder, formatters and known-name lookup directly, and those that need device
 * or output names share a fixture that sets the name tables up once. The later tests go through
 * RunWith, which puts input in a temporary file, runs the command on file descriptors and returns
 * its status with all that it wrote. Expected lines are mostly spelled out in full, so a change to
 * the output format or to a message has to be made here too.
 */
#include "ioctl_code.h"
#include "ioctl_decoder.h"
#include "known_codes/known_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
// RunWith needs descriptors for its temporary files, and the Windows C runtime offers the call
// under this name.
#define fileno _fileno
#endif

namespace {

// Fixture for the tests that turn device types into names or format lines. GoogleTest calls
// SetUpTestSuite once, before the first test of the suite, so both name tables are filled by the
// time a TEST_F body runs. A new test that needs these names directly should use TEST_F with this
// class.
class IoctlCode : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitDeviceTypeNames();
        InitOutputNames();
    }
};

// Gives an empty string for null as well as for empty text, so a table row can write "" for a type
// without a name. The cast keeps one char per wide character, which is enough for the ASCII names
// compared here.
std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) {
        narrow += static_cast<char>(*text);
    }
    return narrow;
}

TEST_F(IoctlCode, NamesEveryNewerDeviceTypeAtItsValueAndLeavesTheGapsNumbers)
{
    // Lists each value from 0x36 to 0x66 without a break, so a name that slips by one place shows
    // up at its neighbour. 0x7FFF and 0x8001 enclose USB_SCAN at 0x8000, which lies far from the
    // rest.
    const struct {
        std::uint16_t type;
        const char* name;
    } cases[] = {
        {0x00, ""},
        {0x01, "BEEP"},
        {0x36, "DFS_VOLUME"},
        {0x37, "SERENUM"},
        {0x38, "TERMSRV"},
        {0x39, "KSEC"},
        {0x3A, "FIPS"},
        {0x3B, "INFINIBAND"},
        {0x3C, ""},
        {0x3D, ""},
        {0x3E, "VMBUS"},
        {0x3F, "CRYPT_PROVIDER"},
        {0x40, "WPD"},
        {0x41, "BLUETOOTH"},
        {0x42, "MT_COMPOSITE"},
        {0x43, "MT_TRANSPORT"},
        {0x44, "BIOMETRIC"},
        {0x45, "PMI"},
        {0x46, "EHSTOR"},
        {0x47, "DEVAPI"},
        {0x48, "GPIO"},
        {0x49, "USBEX"},
        {0x4A, ""},
        {0x4B, ""},
        {0x4C, ""},
        {0x4D, ""},
        {0x4E, ""},
        {0x4F, ""},
        {0x50, "CONSOLE"},
        {0x51, "NFP"},
        {0x52, "SYSENV"},
        {0x53, "VIRTUAL_BLOCK"},
        {0x54, "POINT_OF_SERVICE"},
        {0x55, "STORAGE_REPLICATION"},
        {0x56, "TRUST_ENV"},
        {0x57, "UCM"},
        {0x58, "UCMTCPCI"},
        {0x59, "PERSISTENT_MEMORY"},
        {0x5A, "NVDIMM"},
        {0x5B, "HOLOGRAPHIC"},
        {0x5C, "SDFXHCI"},
        {0x5D, "UCMUCSI"},
        {0x5E, "PRM"},
        {0x5F, "EVENT_COLLECTOR"},
        {0x60, "USB4"},
        {0x61, "SOUNDWIRE"},
        {0x62, "FABRIC_NVME"},
        {0x63, "SVM"},
        {0x64, "HARDWARE_ACCELERATOR"},
        {0x65, "I3C"},
        {0x66, ""},
        {0x7FFF, ""},
        {0x8000, "USB_SCAN"},
        {0x8001, ""},
        {0xFFFF, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "device type " << c.type);
        EXPECT_EQ(Narrow(DeviceTypeName(c.type)), c.name);
    }
}

// Parsing has three outcomes: a code, text that is not a code, and a well-formed register whose
// value needs more than 32 bits. The last has its own result because the command words that
// refusal differently.
TEST(StrictCode, AcceptsOneToEightHexDigitsWithPrefixOrSuffixOrAThirtyTwoBitRegister)
{
    constexpr CodeText Code = CodeText::Code;
    constexpr CodeText NotACode = CodeText::NotACode;
    constexpr CodeText Over32Bits = CodeText::Over32Bits;
    // Only the form with 16 digits can give Over32Bits: 000000010022e01a has a 1 in its upper
    // half, while the nine digits of 123456789 are simply not a code. The backtick is accepted
    // between the eighth and ninth digit alone, so 0000000`00022e01a is refused. A prefix and a
    // suffix exclude each other, as 0x12h shows, and blanks are dropped around the digits but not
    // between them.
    const struct {
        int line;
        const char* text;
        CodeText result;
        std::uint32_t code;
    } cases[] = {
        {__LINE__, "2D1400", Code, 0x2D1400},
        {__LINE__, "2d1400", Code, 0x2D1400},
        {__LINE__, "0x2D1400", Code, 0x2D1400},
        {__LINE__, "0X2d1400", Code, 0x2D1400},
        {__LINE__, "2D1400h", Code, 0x2D1400},
        {__LINE__, "2D1400H", Code, 0x2D1400},
        {__LINE__, "0", Code, 0},
        {__LINE__, "FFFFFFFF", Code, 0xFFFFFFFF},
        {__LINE__, "00000001", Code, 1},
        {__LINE__, " \t 7 \r", Code, 7},
        {__LINE__, "0h", Code, 0},
        {__LINE__, "000000000022e01a", Code, 0x22E01A},
        {__LINE__, "00000000`0022e01a", Code, 0x22E01A},
        {__LINE__, " 0x00000000`FFFFFFFF ", Code, 0xFFFFFFFF},
        {__LINE__, "00000000`0022e01ah", Code, 0x22E01A},
        {__LINE__, "000000010022e01a", Over32Bits, 0},
        {__LINE__, "00000001`0022e01a", Over32Bits, 0},
        {__LINE__, "ffffffff`ffffffff", Over32Bits, 0},
        {__LINE__, "", NotACode, 0},
        {__LINE__, "   ", NotACode, 0},
        {__LINE__, "12.34", NotACode, 0},
        {__LINE__, "0x", NotACode, 0},
        {__LINE__, "h", NotACode, 0},
        {__LINE__, "0xh", NotACode, 0},
        {__LINE__, "0x12h", NotACode, 0},
        {__LINE__, "123456789", NotACode, 0},
        {__LINE__, "0x123456789", NotACode, 0},
        {__LINE__, "00000000000022e01a", NotACode, 0},
        {__LINE__, "0000000`00022e01a", NotACode, 0},
        {__LINE__, "00000000``022e01a", NotACode, 0},
        {__LINE__, "00000000 0022e01a", NotACode, 0},
        {__LINE__, "0000000g0022e01a", NotACode, 0},
        {__LINE__, "-1", NotACode, 0},
        {__LINE__, "+1", NotACode, 0},
        {__LINE__, "1 2", NotACode, 0},
        {__LINE__, "x12", NotACode, 0},
        {__LINE__, "\xEF\xBC\x91", NotACode, 0},  // a full-width digit in UTF-8
        {__LINE__, "1\xC2\xA0", NotACode, 0},     // a no-break space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        // No row expects this value, so a parse that reports success without storing a code fails
        // the comparison below.
        std::uint32_t code = 0xDEADBEEF;
        EXPECT_EQ(ParseStrictCode(c.text, code), c.result);
        // The stored value is compared for accepted text alone; the 0 in the other rows is not
        // checked.
        if (c.result == Code) {
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST(QuotedInput, EscapesEverythingATerminalCouldActOnAndCutsLongInput)
{
    EXPECT_EQ(Quoted("2D1400"), "\"2D1400\"");
    // The length of 16 is given because the text holds a zero byte near its end, where the
    // constructor for C strings would stop. Quote and backslash get a backslash; control bytes,
    // 0x7F and 0xFF become \x and two digits.
    EXPECT_EQ(Quoted(std::string("\x1B[31m\"a\\b\"\t\r\x7F\xFF\0z", 16)), R"("\x1B[31m\"a\\b\"\x09\x0D\x7F\xFF\x00z")");
    // The limit is 64 characters: 65 are cut and marked with dots outside the kept text, and
    // exactly 64, in the next check, stay whole and unmarked.
    EXPECT_EQ(Quoted(std::string(65, 'x')), "\"" + std::string(64, 'x') + "...\"");
    EXPECT_EQ(Quoted(std::string(64, 'x')), "\"" + std::string(64, 'x') + "\"");
}

// Encodes four fields that the caller expects to be accepted. The check has to be an EXPECT, since
// GoogleTest's ASSERT macros cannot be used in a function that returns a value; after a refusal
// the test goes on with whatever code holds, which starts as 0.
std::uint32_t Encoded(std::string_view device, std::string_view function, std::string_view access,
                      std::string_view method)
{
    // The encoder takes its fields by position, in this order.
    const std::string_view fields[4] = {device, function, access, method};
    std::uint32_t code = 0;
    std::string error;
    EXPECT_TRUE(EncodeIoctlCode(fields, code, error)) << error;
    return code;
}

TEST_F(IoctlCode, EncodesFieldsByNameOrNumberAsCtlCodeDoes)
{
    // The device goes to bit 16, access to bit 14, function to bit 2 and method to bit 0. Here
    // 0x2D << 16 is 0x2D0000 and 0x500 << 2 is 0x1400, which together make 0x2D1400.
    EXPECT_EQ(Encoded("MASS_STORAGE", "0x500", "FILE_ANY_ACCESS", "METHOD_BUFFERED"), 0x2D1400U);
    EXPECT_EQ(Encoded("FILE_DEVICE_FILE_SYSTEM", "28", "0", "METHOD_NEITHER"), 0x90073U);
    // A trailing h makes the number hexadecimal. 0x22 << 16 is 0x220000, both access bits give
    // 0xC000, 0x806 << 2 is 0x2018 and the method adds 2: 0x22E01A.
    EXPECT_EQ(Encoded("unknown", "806h", "FILE_READ_ACCESS|FILE_WRITE_ACCESS", "2"), 0x22E01AU);
    EXPECT_EQ(Encoded("0x22", "0x806", "FILE_WRITE_ACCESS | FILE_READ_ACCESS", "method_out_direct"), 0x22E01AU);
    EXPECT_EQ(Encoded("i3c", "0", "FILE_READ_ACCESS", "METHOD_IN_DIRECT"), 0x654001U);
    // The largest value of each field sets all 32 bits, with no field spilling into the next.
    EXPECT_EQ(Encoded("65535", "4095", "3", "3"), 0xFFFFFFFFU);
    // This device name begins with digits, so a leading digit must not be enough to treat the
    // field as a number. Write access is 2, and 2 << 14 gives the 0x8000.
    EXPECT_EQ(Encoded("8042_PORT", "0", "FILE_WRITE_ACCESS", "0"), 0x278000U);
    EXPECT_EQ(Encoded(" DISK ", "\t0X7 ", " FILE_READ_ACCESS ", " 3h "), 0x7401FU);
    // Ah is read as hexadecimal ten although it begins with a letter: 0xA0000 for the device,
    // 0xC000 for access, 0x28 for the function and 3 for the method.
    EXPECT_EQ(Encoded("Ah", "Ah", "3h", "0x3"), 0xAC02BU);
    EXPECT_EQ(Encoded("0X7", "0x0", "0", "0"), 0x70000U);
}

TEST_F(IoctlCode, RefusesAFieldSayingWhatItTakes)
{
    // Serves the last row, which checks an out-of-range number and the cut to 64 characters
    // together. It is declared before the table because that row keeps a pointer into it.
    const std::string longNumber(100, '9');
    // Each message is searched for inside the error, so a row may give just the part it is about.
    // The rows separate four refusals: out of range, negative, not a number and not a name. The
    // function 99999999999999999999 is too large even for 64 bits and must still count as out of
    // range, and -x is not a number rather than a negative one.
    const struct {
        int line;
        const char* fields[4];
        std::string message;
    } cases[] = {
        {__LINE__, {"0x10000", "0", "0", "0"}, "device type \"0x10000\" is out of range (0 to 0xFFFF)"},
        {__LINE__, {"65536", "0", "0", "0"}, "device type \"65536\" is out of range (0 to 0xFFFF)"},
        {__LINE__,
         {"NO_SUCH_DEVICE", "0", "0", "0"},
         "device type \"NO_SUCH_DEVICE\" is not a device type name or a number (0 to 0xFFFF)"},
        {__LINE__, {"-1", "0", "0", "0"}, "device type \"-1\" is negative; negative numbers are not accepted"},
        {__LINE__, {"DISK", "0x1000", "0", "0"}, "function \"0x1000\" is out of range (0 to 0xFFF)"},
        {__LINE__, {"DISK", "99999999999999999999", "0", "0"}, "function \"99999999999999999999\" is out of range"},
        {__LINE__, {"DISK", "", "0", "0"}, "function \"\" is not a number (0 to 0xFFF)"},
        {__LINE__, {"DISK", "BOGUS", "0", "0"}, "function \"BOGUS\" is not a number (0 to 0xFFF)"},
        {__LINE__,
         {"DISK", "-1", "0", "0"},
         "function \"-1\" is negative; negative numbers are not accepted (0 to 0xFFF)"},
        {__LINE__, {"DISK", "-0x5", "0", "0"}, "function \"-0x5\" is negative"},
        {__LINE__, {"DISK", "-x", "0", "0"}, "function \"-x\" is not a number"},
        {__LINE__, {"DISK", "0", "4", "0"}, "access \"4\" is out of range (0 to 0x3)"},
        {__LINE__, {"DISK", "0", "FILE_READ_ACCESS|", "0"}, "access \"FILE_READ_ACCESS|\" is not an access name"},
        {__LINE__, {"DISK", "0", "", "0"}, "access \"\" is not an access name or a number (0 to 0x3)"},
        {__LINE__, {"DISK", "0", "0", "4"}, "method \"4\" is out of range (0 to 0x3)"},
        {__LINE__, {"DISK", "0", "0", "-3"}, "method \"-3\" is negative"},
        {__LINE__,
         {"DISK", "0", "0", "METHOD_DIRECT"},
         "method \"METHOD_DIRECT\" is not a method name or a number (0 to 0x3)"},
        {__LINE__, {"\x1B[31mX", "0", "0", "0"}, R"(device type "\x1B[31mX" is not a device type name or a number)"},
        {__LINE__, {longNumber.c_str(), "0", "0", "0"}, "device type \"" + longNumber.substr(0, 64) + "...\" is out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const std::string_view fields[4] = {c.fields[0], c.fields[1], c.fields[2], c.fields[3]};
        std::uint32_t code = 0;
        std::string error;
        EXPECT_FALSE(EncodeIoctlCode(fields, code, error));
        // Printing the error on failure shows the wording that was produced, as find itself yields
        // no more than a position.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Every device type with every access and method, and a function that sweeps its range:
// the decoder splits what was encoded back into the same fields.
TEST_F(IoctlCode, EncodingThenDecodingGivesBackEveryField)
{
    for (std::uint32_t device = 0; device <= 0xFFFF; ++device) {
        for (std::uint32_t access = 0; access <= 3; ++access) {
            for (std::uint32_t method = 0; method <= 3; ++method) {
                // Numbers the combinations one after another and wraps at 0x1000, so 256 device
                // types with 16 combinations each cover all 4096 functions once. Device 0xFF with
                // access 3 and method 3 gives 0xFFF, and device 0x100 with 0 and 0 starts again at
                // 0.
                const std::uint32_t function = (device * 16 + access * 4 + method) % 0x1000;
                // The longest text is 0xFFF, five characters and the terminating zero.
                char functionText[8];
                std::snprintf(functionText, sizeof functionText, "0x%X", function);
                // The views in fields point into these strings, so they need names that live until
                // the encoder has returned. They are decimal while the function is hexadecimal,
                // which takes both notations through the round trip.
                const std::string texts[3] = {std::to_string(device), std::to_string(access), std::to_string(method)};
                const std::string_view fields[4] = {texts[0], functionText, texts[1], texts[2]};
                std::uint32_t code = 0;
                std::string error;
                // ASSERT ends the test at the first mismatch; the loops make over a million
                // combinations, and an EXPECT could report each of them.
                ASSERT_TRUE(EncodeIoctlCode(fields, code, error)) << error;
                const IoctlFields split = SplitIoctlValue(code);
                ASSERT_EQ(split.DeviceType, device);
                ASSERT_EQ(split.Function, function);
                ASSERT_EQ(split.Access, access);
                ASSERT_EQ(split.Method, method);
            }
        }
    }
}

TEST_F(IoctlCode, EncodesEveryNamedDeviceTypeByItsName)
{
    // Starts at 1 because type 0 has no name. Since the name is encoded back to a number, two
    // types sharing one name would fail here for at least one of them.
    for (std::uint16_t type = 1; type <= LastNamedDeviceType; ++type) {
        const std::string name = Narrow(DeviceTypeName(type));
        // Gaps such as 0x3C have no name to encode.
        if (name.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(SplitIoctlValue(Encoded(name, "0", "0", "0")).DeviceType, type);
        EXPECT_EQ(SplitIoctlValue(Encoded("FILE_DEVICE_" + name, "0", "0", "0")).DeviceType, type);
    }
}

TEST_F(IoctlCode, WritesOneTextLineAndOneJsonLineACodeEndingInItsKnownNames)
{
    char line[LineCapacity];
    // The formatter returns the length it wrote, and the string is built from that length, so the
    // test does not rely on a terminating zero. Both arguments are evaluated before the
    // constructor copies, so the line is already in the buffer by then.
    EXPECT_EQ(std::string(line, FormatTextLine(0x2D1400, line)),
              "0x002D1400\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_STORAGE_QUERY_PROPERTY\n");
    // A device type without a name is printed as its number alone, and a code without known names
    // ends in a dash. Bit 31 of 0x803C201B gives common=1; 0x201B >> 2 is 0x806, whose top bit,
    // bit 13 of the code, gives custom=1.
    EXPECT_EQ(std::string(line, FormatTextLine(0x803C201B, line)),
              "0x803C201B\t0x803C\t0x806\tFILE_ANY_ACCESS (0)\tMETHOD_NEITHER (3)\tcommon=1\tcustom=1\tnames=-\n");
    // Two requests share this code, so their names are joined by a comma in one line.
    EXPECT_EQ(std::string(line, FormatTextLine(0x80002004, line)),
              "0x80002004\tUSB_SCAN (0x8000)\t0x801\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=1\tcustom=1"
              "\tnames=IOCTL_ABORT_PIPE,IOCTL_CANCEL_IO\n");
    // JSON carries the fields as decimal numbers: 0x22E01A is 2285594, device 0x22 is 34 and
    // function 0x806 is 2054. A code without known names gets an empty array, not a missing
    // member.
    EXPECT_EQ(std::string(line, FormatJsonLine(0x22E01A, line)),
              "{\"code\":\"0x0022E01A\",\"value\":2285594,\"device_type\":34,\"device_name\":\"UNKNOWN\","
              "\"function\":2054,\"access\":3,\"access_name\":\"FILE_WRITE_ACCESS | FILE_READ_ACCESS\","
              "\"method\":2,\"method_name\":\"METHOD_OUT_DIRECT\",\"common\":false,\"custom\":true,\"names\":[]}\n");
    // Type 0 has no name, which JSON shows as null rather than as an empty string.
    EXPECT_NE(std::string(line, FormatJsonLine(0, line)).find(",\"device_name\":null,"), std::string::npos);
    EXPECT_NE(
        std::string(line, FormatJsonLine(0x80002004, line)).find(R"(,"names":["IOCTL_ABORT_PIPE","IOCTL_CANCEL_IO"]})"),
        std::string::npos);
    EXPECT_EQ(std::string(line, FormatCodeLine(0x7, line)), "0x00000007\n");
}

// The lines write whole pieces beyond what they keep: a buffer of exactly LineCapacity
// shows, under the address sanitizer, that no line ever writes past it.
TEST_F(IoctlCode, WritesEveryLineWithinItsCapacity)
{
    std::vector<std::uint32_t> codes = {0xFFFFFFFF, 0x0064E00E, 0x8000FFFF, 0x0055C002, 0};
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        codes.push_back(KnownCodes[i].code | 0xC002);  // the longest access and method names
        // Changing the access and method bits can turn a code into one without known names, so the
        // plain code is added as well to cover the lines with their lists of names.
        codes.push_back(KnownCodes[i].code);
    }
    for (std::uint32_t code : codes) {
        // A new buffer for each code keeps its end at the end of a heap block, where a write past
        // it can be noticed.
        std::vector<char> line(LineCapacity);
        EXPECT_LE(FormatTextLine(code, line.data()), LineCapacity);
        EXPECT_LE(FormatJsonLine(code, line.data()), LineCapacity);
    }
}

TEST(KnownNames, FindsEveryNameOfTheTableAtItsCodeAndNoneElsewhere)
{
    ASSERT_GT(KnownCodeCount, 800U);
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        const KnownCode& known = KnownCodes[i];
        SCOPED_TRACE(known.name);
        // The result is a half-open range of pointers into KnownCodes itself, which is why the
        // address of the entry can be compared with its ends. Entries with the same code must
        // stand next to each other for one range to hold them.
        const KnownNames names = FindKnownNames(known.code);
        EXPECT_TRUE(names.first <= &known && &known < names.last);
        for (const KnownCode* other = names.first; other != names.last; ++other) {
            EXPECT_EQ(other->code, known.code);
        }
        // The table stores each length beside its name, and the two must agree after an edit to
        // the table.
        EXPECT_EQ(std::string(known.name).size(), known.length);
        // Looks one below each code. A search that returned the next higher entry instead of an
        // empty range would be caught here, while a neighbour that is really in the table is
        // allowed.
        const KnownNames before = FindKnownNames(known.code - 1);
        EXPECT_TRUE(before.first == before.last || before.first->code == known.code - 1);
    }
    // Unknown codes must give an empty range at both ends of the 32-bit range and at a value
    // between them.
    for (std::uint32_t code : {0x0U, 0x22E01AU, 0xFFFFFFFFU}) {
        const KnownNames names = FindKnownNames(code);
        EXPECT_EQ(names.first, names.last) << code;
    }
}

// Runs the whole command on files standing in for its standard streams.
struct CommandRun {
    // The exit status as RunIoctlCode returned it; the help text further down lists the meanings
    // of 0 to 3.
    int status;
    std::string output;
    std::string errors;
};

// Returns the whole content of a file, zero bytes included, because it appends by count. The
// command has left the file offset at the end of what it wrote, so reading has to begin with a
// rewind. The loop ends when fread gives nothing more.
std::string ReadAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char chunk[4096];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, count);
    }
    return text;
}

// Runs one command line with input as its standard input. The arguments are taken by value because
// the program name is put in front of them, so callers pass just what follows it. The pointers
// have to stay valid until the call returns.
CommandRun RunWith(std::vector<const char*> arguments, const std::string& input = "")
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    // The command reads the descriptor and would not see text still held in the FILE's buffer. The
    // rewind that follows puts the shared offset back at the start.
    std::fflush(in);
    std::rewind(in);
    arguments.insert(arguments.begin(), "ioctl-code");
    const int status =
        RunIoctlCode(static_cast<int>(arguments.size()), arguments.data(), fileno(in), fileno(out), fileno(err));
    // The streams are read before they are closed, because a file from tmpfile is removed on
    // closing.
    CommandRun run{status, ReadAll(out), ReadAll(err)};
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return run;
}

TEST(RunIoctlCode, GoesOnPastRefusedLinesAndReportsEachWithItsLineNumber)
{
    const CommandRun run = RunWith({"decode"}, "2D1400\n12.34\n\n0x70000\r\n123456789\n-1\n90073h");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "0x002D1400\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_STORAGE_QUERY_PROPERTY\n"
              "0x00070000\tDISK (0x7)\t0x0\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_DISK_GET_DRIVE_GEOMETRY\n"
              "0x00090073\tFILE_SYSTEM (0x9)\t0x1C\tFILE_ANY_ACCESS (0)\tMETHOD_NEITHER (3)\tcommon=0\tcustom=0"
              "\tnames=FSCTL_GET_RETRIEVAL_POINTERS\n");
    // On standard input -1 is plain text and not an option, so it is refused like the other lines.
    const char* refusals[] = {"line 2: \"12.34\"", "line 3: \"\"", "line 5: \"123456789\"", "line 6: \"-1\""};
    for (const char* refusal : refusals) {
        EXPECT_NE(run.errors.find(std::string("ioctl-code: ") + refusal + " is not a control code"), std::string::npos)
            << run.errors;
    }
}

TEST(RunIoctlCode, RefusesALineLongerThanTheLimitSayingSoWithoutHoldingIt)
{
    const std::string longLine(1 << 20, '7');
    const CommandRun run = RunWith({"decode", "-"}, "1\n" + longLine + "\n2\n" + std::string(300, ' ') + "3\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(0, 11), "0x00000001\t");
    EXPECT_NE(run.output.find("\n0x00000002\t"), std::string::npos);
    EXPECT_EQ(run.errors, "ioctl-code: line 2 is longer than 256 characters, the most a line may hold: \"" +
                              std::string(64, '7') + "...\"\n" +
                              "ioctl-code: line 4 is longer than 256 characters, the most a line may hold: \"" +
                              std::string(64, ' ') + "...\"\n");
}

TEST(RunIoctlCode, QuotesARefusedInputExactly)
{
    // With codes as arguments the standard input is not read: its line would add a third message,
    // and the errors are compared whole. The second argument is a well-formed register above 32
    // bits and so gets the other wording.
    const CommandRun run = RunWith({"decode", "a\"b\\c\x01\x1B[2J", "00000001`00000000"}, "\xFFx\t\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "ioctl-code: argument 1: \"a\\\"b\\\\c\\x01\\x1B[2J\" is not a control code "
              "(1 to 8 hexadecimal digits, optionally 0x... or ...h)\n"
              "ioctl-code: argument 2: \"00000001`00000000\" does not fit in 32 bits, as a control code must\n");
    EXPECT_TRUE(run.output.empty());
    // The quotation shows the line as it came, with the trailing tab that parsing would skip, but
    // without its newline.
    EXPECT_EQ(
        RunWith({"decode"}, "\xFFx\t\n").errors,
        "ioctl-code: line 1: \"\\xFFx\\x09\" is not a control code (1 to 8 hexadecimal digits, optionally 0x... or "
        "...h)\n");
}

TEST(RunIoctlCode, ExitsWithZeroOneOrTwoAndSaysWhy)
{
    // Status 1 is for a refused value and 2 for a wrong command line. Options may stand before or
    // after the command name. A lone -1 after decode counts as a code while -json counts as an
    // option, and after -- even -x is an argument. With -h the bad code zz is not looked at, so
    // the status stays 0.
    const struct {
        int line;
        std::vector<const char*> arguments;
        int status;
        const char* message;
    } cases[] = {
        {__LINE__, {"decode", "2D1400", "0x7"}, 0, ""},
        {__LINE__, {"decode", "--json", "2D1400"}, 0, ""},
        {__LINE__, {"--json", "decode", "2D1400"}, 0, ""},
        {__LINE__, {"decode", "2D1400", "zz"}, 1, "argument 2: \"zz\" is not a control code"},
        {__LINE__, {"decode", "-1"}, 1, "argument 1: \"-1\" is not a control code"},
        {__LINE__, {"decode", "--", "-x"}, 1, "argument 1: \"-x\" is not a control code"},
        {__LINE__, {"encode", "DISK", "0", "0", "0"}, 0, ""},
        {__LINE__, {"encode", "DISK", "0x1000", "0", "0"}, 1, "function \"0x1000\" is out of range"},
        {__LINE__, {"encode", "1", "-1", "0", "0"}, 1, "function \"-1\" is negative"},
        {__LINE__, {"encode", "DISK", "0", "0"}, 2, "encode takes four fields"},
        {__LINE__, {}, 2, "no command given"},
        {__LINE__, {"convert", "1"}, 2, "unknown command \"convert\""},
        {__LINE__, {""}, 2, "unknown command \"\""},
        {__LINE__, {"\x1B]0;x\x07"}, 2, R"(unknown command "\x1B]0;x\x07")"},
        {__LINE__, {"decode", "--verbose", "1"}, 2, "unknown option \"--verbose\""},
        {__LINE__, {"decode", "-json", "1"}, 2, "unknown option \"-json\""},
        {__LINE__, {"--help"}, 0, ""},
        {__LINE__, {"-h"}, 0, ""},
        {__LINE__, {"decode", "-h", "zz"}, 0, ""},
        {__LINE__, {"--version"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const CommandRun run = RunWith(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        // An empty message is found at position 0 of whatever was written, so the rows with ""
        // check the status alone.
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // A usage error must begin with its own message, go on with the usage text and leave
        // standard output empty, so that a script reading the output gets nothing.
        if (c.status == 2) {
            EXPECT_EQ(run.errors.find(std::string("ioctl-code: ") + c.message), 0U) << run.errors;
            EXPECT_NE(run.errors.find("\nUsage: ioctl-code"), std::string::npos);
            EXPECT_TRUE(run.output.empty());
        }
    }
}

TEST(RunIoctlCode, PrintsItsHelp)
{
    // Compared character for character, so each change to the help text needs the same change
    // here.
    const char* const help = "Usage: ioctl-code decode [--json] [CODE... | -]\n"
                             "       ioctl-code encode [--json] DEVICE FUNCTION ACCESS METHOD\n"
                             "       ioctl-code find [--json] PATTERN...\n"
                             "       ioctl-code explain CODE...\n"
                             "       ioctl-code -h | --help | --version\n"
                             "\n"
                             "Decodes Windows I/O control codes into their fields and names the requests they are, or\n"
                             "builds one from its fields as the driver kit's CTL_CODE macro does.\n"
                             "\n"
                             "decode   Each CODE, or with none (or -) each line of standard input, is 1 to 8\n"
                             "         hexadecimal digits, optionally as 0x... or ...h, with blanks around; or a\n"
                             "         64-bit register as debuggers print it (16 digits, optionally with a backtick\n"
                             "         in the middle) whose upper 32 bits are zero. A line holds at most 256\n"
                             "         characters. One line a code, tab-separated: code, device type, function,\n"
                             "         access, method, the Common (vendor device type) and Custom (vendor\n"
                             "         function) bits, and names= the code's known names (- if none).\n"
                             "encode   DEVICE: a device type name, FILE_DEVICE_ optional, or a number up to 0xFFFF.\n"
                             "         FUNCTION: a number up to 0xFFF. ACCESS: FILE_ANY_ACCESS, FILE_READ_ACCESS,\n"
                             "         FILE_WRITE_ACCESS, read and write joined by |, or 0 to 3. METHOD: a METHOD_\n"
                             "         name or 0 to 3. Numbers are decimal, or hexadecimal as 0x... or ...h.\n"
                             "         Prints the code.\n"
                             "find     The known codes with a name that a PATTERN matches, one decode line a code,\n"
                             "         in code order. Any case; a pattern matches anywhere in a name, or with * or\n"
                             "         ? it is a glob over the whole name.\n"
                             "explain  Draws each CODE's 32 bits, its fields with their values and names, and its\n"
                             "         known names.\n"
                             "--json   One JSON object a line instead of text.\n"
                             "\n"
                             "Exit status: 0; 1 if any input was refused or a pattern matched no name; 2 for a\n"
                             "usage error; 3 if reading standard input or writing standard output or standard\n"
                             "error failed.\n";
    // Help that was asked for goes to standard output; usage errors print theirs to standard
    // error.
    EXPECT_EQ(RunWith({"--help"}).output, help);
    EXPECT_EQ(RunWith({"-h"}).output, help);
}

// Takes the code off each line of text output, giving an empty list for empty output. It relies on
// each line ending in a newline and on the code being printed at a fixed ten characters, so it
// does not suit JSON lines.
std::vector<std::string> CodeColumn(const std::string& output)
{
    std::vector<std::string> codes;
    for (std::size_t start = 0; start < output.size(); start = output.find('\n', start) + 1) {
        codes.push_back(output.substr(start, 10));
    }
    return codes;
}

TEST(RunIoctlCode, FindsKnownNamesBySubstringOrGlobInAnyCaseInCodeOrder)
{
    using Codes = std::vector<std::string>;
    // Case is ignored on both sides. *DRIVE_GEOMETRY is tied to the end of the name and so leaves
    // out 0x000700A0, which the same words without the star would find. *_CANCEL_IO and abort_pipe
    // match two names of one code, which is printed once. The last row gives its patterns in the
    // opposite order to the result, since output follows the codes and not the arguments.
    const struct {
        int line;
        std::vector<const char*> patterns;
        Codes codes;
    } cases[] = {
        {__LINE__, {"drive_geometry"}, Codes{"0x0002404C", "0x00024050", "0x00070000", "0x000700A0"}},
        {__LINE__, {"IOCTL_STORAGE_QUERY_PROPERTY"}, Codes{"0x002D1400"}},
        {__LINE__, {"ioctl_disk_get_drive_geometry*"}, Codes{"0x00070000", "0x000700A0"}},
        {__LINE__, {"*DRIVE_GEOMETRY"}, Codes{"0x0002404C", "0x00070000"}},
        {__LINE__, {"IOCTL_?ISK_GET_DRIVE_GEOMETRY"}, Codes{"0x00070000"}},
        {__LINE__, {"IOCTL_DISK_GET_DRIVE_GEOMETR"}, Codes{"0x00070000", "0x000700A0"}},
        {__LINE__, {"IOCTL_DISK_GET_DRIVE_GEOMETR?"}, Codes{"0x00070000"}},
        {__LINE__, {"*_CANCEL_IO", "abort_pipe"}, Codes{"0x80002004"}},
        {__LINE__,
         {"ioctl_storage_query_property", "IOCTL_DISK_GET_DRIVE_GEOMETRY"},
         Codes{"0x00070000", "0x000700A0", "0x002D1400"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        std::vector<const char*> arguments = {"find"};
        arguments.insert(arguments.end(), c.patterns.begin(), c.patterns.end());
        const CommandRun run = RunWith(arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(CodeColumn(run.output), c.codes);
    }
    EXPECT_EQ(CodeColumn(RunWith({"find", "*"}).output).size(), 799U);
}

TEST(RunIoctlCode, FindNamesEachPatternThatMatchedNothing)
{
    // One pattern matches and two do not: the status is 1, and the unmatched ones are reported in
    // the order they were given, quoted as typed.
    const CommandRun run = RunWith({"find", "--json", "QUERY_PROPERTY", "no_such_request", "IOCTL_*_NOTHING"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ioctl-code: no known name matches \"no_such_request\"\n"
                          "ioctl-code: no known name matches \"IOCTL_*_NOTHING\"\n");
    // The match is still printed, as JSON and from the first character of the output.
    EXPECT_EQ(run.output.find("{\"code\":\"0x002D1400\""), 0U);
    // Leaving out the pattern is a usage error and does not list the whole table.
    EXPECT_EQ(RunWith({"find"}).status, 2);
}

TEST(RunIoctlCode, ExplainsACodeInADrawingOfItsBits)
{
    // The boxes hold 16, 2, 12 and 2 bits for device type, access, function and method. Common and
    // Custom are the top bits of the device type and function boxes, so they get a mark under the
    // drawing and a row of their own instead of a box.
    EXPECT_EQ(RunWith({"explain", "2D1400"}).output,
              "0x002D1400\n"
              "\n"
              "   3   2                   1\n"
              "   1 0 9 8 7 6 5 4 3 2 1 0 9 8 7 6 5 4 3 2 1 0 9 8 7 6 5 4 3 2 1 0\n"
              "  +-------------------------------+---+-----------------------+---+\n"
              "  |0 0 0 0 0 0 0 0 0 0 1 0 1 1 0 1|0 0|0 1 0 1 0 0 0 0 0 0 0 0|0 0|\n"
              "  +-------------------------------+---+-----------------------+---+\n"
              "   ^ Common      device type       acc ^ Custom  function      mth\n"
              "\n"
              "  device type  bits 31-16  0x2D    MASS_STORAGE\n"
              "  Common       bit 31      0       a Microsoft device type\n"
              "  access       bits 15-14  0       FILE_ANY_ACCESS\n"
              "  function     bits 13-2   0x500\n"
              "  Custom       bit 13      0       a Microsoft function\n"
              "  method       bits 1-0    0       METHOD_BUFFERED\n"
              "  names        IOCTL_STORAGE_QUERY_PROPERTY (winioctl.h)\n");
    // In 0x8000E007 bit 31 is set, access is 3, the function is 0x2007 >> 2, which is 0x801, and
    // the method is 3. The function reaches 0x800, so Custom is 1. The refused second argument
    // sets the status to 1 but does not hold back the drawing of the first.
    const CommandRun vendor = RunWith({"explain", "0x8000E007", "zz"});
    EXPECT_EQ(vendor.status, 1);
    EXPECT_NE(vendor.output.find("|1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0|1 1|1 0 0 0 0 0 0 0 0 0 0 1|1 1|\n"),
              std::string::npos);
    EXPECT_NE(vendor.output.find("  Custom       bit 13      1       a vendor's function (0x800 and up)\n"),
              std::string::npos);
    EXPECT_NE(vendor.output.find("  names        none known\n"), std::string::npos);
    EXPECT_NE(vendor.errors.find("argument 2: \"zz\" is not a control code"), std::string::npos);
    EXPECT_EQ(RunWith({"explain"}).status, 2);
}

TEST(RunIoctlCode, ExplainsEveryKnownCodeInPlainAsciiWithinEightyColumns)
{
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(KnownCodes[i].code));
        codes.emplace_back(text);
    }
    std::vector<const char*> arguments = {"explain"};
    // Pointers are taken in a second loop, once codes has stopped growing: adding a string can
    // move the earlier ones and leave their c_str pointers dangling.
    for (const std::string& code : codes) {
        arguments.push_back(code.c_str());
    }
    const CommandRun run = RunWith(arguments);
    // The checks below mean nothing without a full output, so a bad status ends the test here.
    ASSERT_EQ(run.status, 0) << run.errors;
    std::size_t longest = 0;
    for (std::size_t start = 0; start < run.output.size(); start = run.output.find('\n', start) + 1) {
        // The distance from the start of a line to its newline, which is itself not counted.
        longest = std::max(longest, run.output.find('\n', start) - start);
    }
    EXPECT_LE(longest, 80U);
    for (char c : run.output) {
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    }
    // Goes through table entries rather than distinct codes, so each name of a shared code has to
    // appear. The header in brackets and the newline after it show that the name comes last on its
    // line.
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        EXPECT_NE(run.output.find(std::string(KnownCodes[i].name) + " (" + KnownCodes[i].header + ")\n"),
                  std::string::npos);
    }
}

TEST(RunIoctlCode, EncodePrintsTheCodeOrItsJsonLine)
{
    EXPECT_EQ(RunWith({"encode", "MASS_STORAGE", "0x500", "FILE_ANY_ACCESS", "METHOD_BUFFERED"}).output,
              "0x002D1400\n");
    // The first 22 characters reach past the code to the opening quote of the next member, which
    // shows that the full JSON line was written and not just the code.
    EXPECT_EQ(RunWith({"encode", "--json", "DISK", "0", "0", "0"}).output.substr(0, 22), "{\"code\":\"0x00070000\",\"");
    // IOCTL_CODE_VERSION has to be a string literal, because it is joined here with the literals
    // beside it.
    EXPECT_EQ(RunWith({"--version"}).output, "ioctl-code " IOCTL_CODE_VERSION "\n");
}

}  // namespace
