/*
 * Checks how four fields, device type, function, method and access, become one control code, first
 * by calling EncodeIoctlCode and then through the encode command. The direct tests pass field
 * texts in and look at the code or the error text; some split the code again with SplitIoctlValue
 * to compare its fields. The command tests are tables of EncodeRun rows that ExpectEncodeRuns
 * passes to RunWith, covering four separate words, a pasted CTL_CODE macro and the C numbers
 * inside it.
 */
#include "command_runner.h"
#include "fields/device_types.h"
#include "fields/field_values.h"
#include "ioctl_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Encodes fields that are expected to be valid. A refusal is recorded as a test failure with its
// error text, and the function still returns a code; it uses EXPECT because ASSERT cannot be used
// in a function that returns a value.
std::uint32_t Encoded(std::string_view device, std::string_view function, std::string_view method,
                      std::string_view access)
{
    const FieldTexts fields = {device, function, method, access};
    std::uint32_t code = 0;
    std::string error;
    EXPECT_TRUE(EncodeIoctlCode(fields, NumberGrammar::CommandLine, code, error)) << error;
    return code;
}

TEST(IoctlCode, EncodesFieldsByNameOrNumberAsCtlCodeDoes)
{
    // The device type is shifted left by 16, access by 14 and function by 2, and method fills the
    // low two bits: 0x2D0000 + 0x500 * 4 = 0x2D1400.
    EXPECT_EQ(Encoded("MASS_STORAGE", "0x500", "METHOD_BUFFERED", "FILE_ANY_ACCESS"), 0x2D1400U);
    EXPECT_EQ(Encoded("FILE_DEVICE_FILE_SYSTEM", "28", "METHOD_NEITHER", "0"), 0x90073U);
    // 0x220000 for the device, 0xC000 for both access bits, 0x806 * 4 = 0x2018 and method 2 add up
    // to 0x22E01A. The next line gives the access names in the other order, with blanks around the
    // bar, and must get the same code.
    EXPECT_EQ(Encoded("unknown", "806h", "2", "FILE_READ_ACCESS|FILE_WRITE_ACCESS"), 0x22E01AU);
    EXPECT_EQ(Encoded("0x22", "0x806", "method_out_direct", "FILE_WRITE_ACCESS | FILE_READ_ACCESS"), 0x22E01AU);
    EXPECT_EQ(Encoded("i3c", "0", "METHOD_IN_DIRECT", "FILE_READ_ACCESS"), 0x654001U);
    EXPECT_EQ(Encoded("65535", "4095", "3", "3"), 0xFFFFFFFFU);
    // A device type name may begin with digits, so a leading digit alone must not settle that the
    // text is a number.
    EXPECT_EQ(Encoded("8042_PORT", "0", "0", "FILE_WRITE_ACCESS"), 0x278000U);
    EXPECT_EQ(Encoded(" DISK ", "\t0X7 ", " 3h ", " FILE_READ_ACCESS "), 0x7401FU);
    // With the h suffix a number may begin with a letter: Ah is 10 both as device type and as
    // function, where 10 * 4 = 0x28.
    EXPECT_EQ(Encoded("Ah", "Ah", "0x3", "3h"), 0xAC02BU);
    EXPECT_EQ(Encoded("0X7", "0x0", "0", "0"), 0x70000U);
}

TEST(IoctlCode, RefusesAFieldSayingWhatItTakes)
{
    // A hundred digits overflow any built-in integer; the value must be called out of range, not
    // wrapped, and the quote is cut after 64 characters.
    const std::string longNumber(100, '9');
    const struct {
        int line;
        const char* fields[4];
        // A part of the error text to look for, so a row may stop before the range. A minus sign
        // counts as negative only before a number: "-0x5" is negative, but "-x" is not a number.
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
        {__LINE__, {"DISK", "0", "0", "4"}, "access \"4\" is out of range (0 to 0x3)"},
        {__LINE__, {"DISK", "0", "0", "FILE_READ_ACCESS|"}, "access \"FILE_READ_ACCESS|\" is not an access name"},
        {__LINE__, {"DISK", "0", "0", ""}, "access \"\" is not an access name or a number (0 to 0x3)"},
        {__LINE__, {"DISK", "0", "4", "0"}, "method \"4\" is out of range (0 to 0x3)"},
        {__LINE__, {"DISK", "0", "-3", "0"}, "method \"-3\" is negative"},
        {__LINE__,
         {"DISK", "0", "METHOD_DIRECT", "0"},
         "method \"METHOD_DIRECT\" is not a method name or a number (0 to 0x3)"},
        {__LINE__, {"\x1B[31mX", "0", "0", "0"}, R"(device type "\x1B[31mX" is not a device type name or a number)"},
        {__LINE__, {longNumber.c_str(), "0", "0", "0"}, "device type \"" + longNumber.substr(0, 64) + "...\" is out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const FieldTexts fields = {c.fields[0], c.fields[1], c.fields[2], c.fields[3]};
        std::uint32_t code = 0;
        std::string error;
        EXPECT_FALSE(EncodeIoctlCode(fields, NumberGrammar::CommandLine, code, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Every device type with every access and method, and a function that sweeps its range:
// the decoder splits what was encoded back into the same fields.
TEST(IoctlCode, EncodingThenDecodingGivesBackEveryField)
{
    for (std::uint32_t device = 0; device <= 0xFFFF; ++device) {
        for (std::uint32_t access = 0; access <= 3; ++access) {
            for (std::uint32_t method = 0; method <= 3; ++method) {
                // Device, access and method together count upwards, 16 values to a device type, so
                // 256 device types in a row run through all 4096 functions. Device 0x101 with
                // access 2 and method 1 gives 0x1010 + 9 = 0x1019, which wraps to 0x019.
                const std::uint32_t function = (device * 16 + access * 4 + method) % 0x1000;
                // The longest text is "0xFFF", five characters and the terminating null.
                char functionText[8];
                std::snprintf(functionText, sizeof functionText, "0x%X", function);
                const std::string texts[3] = {std::to_string(device), std::to_string(access), std::to_string(method)};
                // The fields go in as device, function, method, access, while texts holds access
                // before method; hence index 2 before index 1.
                const FieldTexts fields = {texts[0], functionText, texts[2], texts[1]};
                std::uint32_t code = 0;
                std::string error;
                // ASSERT leaves at the first mismatch; with 65536 * 16 combinations, EXPECT could
                // print a failure for over a million of them.
                ASSERT_TRUE(EncodeIoctlCode(fields, NumberGrammar::CommandLine, code, error)) << error;
                const IoctlFields split = SplitIoctlValue(code);
                ASSERT_EQ(split.DeviceType, device);
                ASSERT_EQ(split.Function, function);
                ASSERT_EQ(split.Access, access);
                ASSERT_EQ(split.Method, method);
            }
        }
    }
}

TEST(IoctlCode, EncodesEveryNamedDeviceTypeByItsName)
{
    // Starts at 1 because type 0 has no name. Values in the gaps give an empty name and are
    // skipped, since there is nothing to encode by.
    for (std::uint16_t type = 1; type <= LastNamedDeviceType; ++type) {
        const std::string name(DeviceTypeName(type));
        if (name.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(SplitIoctlValue(Encoded(name, "0", "0", "0")).DeviceType, type);
        EXPECT_EQ(SplitIoctlValue(Encoded("FILE_DEVICE_" + name, "0", "0", "0")).DeviceType, type);
    }
    // The one named type past the run of the others, which a loop over them would not reach.
    EXPECT_EQ(SplitIoctlValue(Encoded("USB_SCAN", "0", "0", "0")).DeviceType, 0x8000);
    EXPECT_EQ(SplitIoctlValue(Encoded("FILE_DEVICE_USB_SCAN", "0", "0", "0")).DeviceType, 0x8000);
}

// encode run on words: what it prints, its status, and a part of its message.
struct EncodeRun {
    int line;
    // The arguments after the word "encode", each one as the shell would hand it over, so a macro
    // may be one word or several.
    std::vector<const char*> words;
    std::string output;
    int status;
    // An empty message is found at the start of any text, so rows that leave it empty rest on
    // status and output alone.
    std::string message;
};

// Taking the array by reference lets the compiler deduce Count, so a table can grow without a size
// to keep in step.
template <std::size_t Count> void ExpectEncodeRuns(const EncodeRun (&cases)[Count])
{
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        std::vector<const char*> arguments = {"encode"};
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        const CommandRun run = RunWith(arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.output, c.output);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST(RunIoctlCode, EncodePrintsTheCodeOrItsJsonLine)
{
    EXPECT_EQ(RunWith({"encode", "MASS_STORAGE", "0x500", "METHOD_BUFFERED", "FILE_ANY_ACCESS"}).output,
              "0x002D1400\n");
    // The first 22 characters reach from the opening brace to the quote that begins the second
    // key, which fixes the code as the first member of the JSON object.
    EXPECT_EQ(RunWith({"encode", "--json", "DISK", "0", "0", "0"}).output.substr(0, 22), "{\"code\":\"0x00070000\",\"");
}

// CTL_CODE(DeviceType, Function, Method, Access): the macro's order, whichever way the fields
// arrive; a name in another field's place says whose it is.
TEST(Encode, TakesTheFieldsInTheMacrosOrderOrTheMacroPasted)
{
    // Status 1 means that four fields were found and one was refused; status 2 means that the
    // words did not give four fields. FILE_ANY_ACCESS and METHOD_BUFFERED both stand for 0, so a
    // swap of the two would give the right code unnoticed if names were taken by value alone; it
    // is refused by kind of name. Words need not match fields: "DISK,0," carries two of them. For
    // the first row, 0x220000 + 0x4000 + 0x800 * 4 + 2 = 0x226002.
    const EncodeRun cases[] = {
        {__LINE__, {"0x22", "0x800", "2", "1"}, "0x00226002\n", 0, ""},
        {__LINE__, {"CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS)"}, "0x00222000\n", 0, ""},
        {__LINE__,
         {"CTL_CODE(FILE_DEVICE_UNKNOWN,", "0x800,", "METHOD_BUFFERED,", "FILE_ANY_ACCESS)"},
         "0x00222000\n",
         0,
         ""},
        {__LINE__,
         {"ctl_code", "(", "DISK,0,", "METHOD_NEITHER,", "(FILE_READ_ACCESS | FILE_WRITE_ACCESS)", ")"},
         "0x0007C003\n",
         0,
         ""},
        {__LINE__,
         {"0x22", "0x800", "FILE_ANY_ACCESS", "METHOD_BUFFERED"},
         "",
         1,
         "method \"FILE_ANY_ACCESS\" is an access name, not a method name or a number"},
        {__LINE__,
         {"0x22", "0x800", "METHOD_BUFFERED", "DISK"},
         "",
         1,
         "access \"DISK\" is a device type name, not an access name or a number"},
        {__LINE__, {"METHOD_NEITHER", "0x800", "0", "0"}, "", 1, "device type \"METHOD_NEITHER\" is a method name"},
        {__LINE__, {"0", "-0", "0", "0"}, "", 1, "function \"-0\" is not a number (0 to 0xFFF)"},
        {__LINE__, {"0", "0n2048", "0", "0"}, "0x00002000\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 0, 0)"}, "", 2, "encode takes four fields: DEVICE FUNCTION METHOD ACCESS"},
        {__LINE__, {"DISK", "0", "0"}, "", 2, "encode takes four fields"},
        {__LINE__, {"UNKNOWN", "0x800", "METHOD_BUFFERED", "FILE_SPECIAL_ACCESS"}, "0x00222000\n", 0, ""},
        {__LINE__,
         {"IOCTL_STORAGE_BASE", "0x500", "METHOD_DIRECT_TO_HARDWARE", "FILE_READ_DATA|FILE_WRITE_DATA"},
         "0x002DD401\n",
         0,
         ""},
        {__LINE__, {"mountmgrcontroltype", "2", "method_direct_from_hardware", "0"}, "0x006D000A\n", 0, ""},
        {__LINE__, {"FILE_DEVICE_IS_MOUNTED", "0", "0", "0"}, "", 1, "is not a device type name or a number"},
    };
    ExpectEncodeRuns(cases);
}

// What a header holds around CTL_CODE: lines joined by a backslash, comments, blanks and
// newlines between the fields, a #define before it and a ; after it, taken as the compiler
// takes them; what is still not understood is named.
TEST(Encode, TakesTheMacroAsTheHeaderHasIt)
{
    // Lines are joined before anything else is read, so a backslash and newline may fall inside
    // CTL_CODE or inside 0x28. A backslash followed by a space joins nothing and stays in the
    // field. A line comment runs on over a joined line, and a block comment must be closed. One
    // semicolon may follow the macro; a second one, or a second #define, is refused with status 2,
    // as is other text that does not fit the macro's shape. Once four fields are found, a bad one
    // gives status 1, as "0x0001 0x0002" does. After #define the next word is the name being
    // defined, even when it is CTL_CODE.
    const EncodeRun cases[] = {
        {__LINE__,
         {"CTL_CODE(FILE_DEVICE_DISK, \\\n    0x0001, METHOD_BUFFERED, FILE_ANY_ACCESS)"},
         "0x00070004\n",
         0,
         ""},
        {__LINE__,
         {"CTL_CODE(FILE_DEVICE_DISK, \\\r\n    0x0001, METHOD_BUFFERED, FILE_ANY_ACCESS)"},
         "0x00070004\n",
         0,
         ""},
        {__LINE__, {"CTL_CO\\\nDE(DISK, 0x\\\r\n28, 0, 0)"}, "0x000700A0\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0);"}, "0x00070004\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0) ;\r\n"}, "0x00070004\n", 0, ""},
        {__LINE__,
         {"#define IOCTL_STORAGE_QUERY_PROPERTY   CTL_CODE(IOCTL_STORAGE_BASE, 0x0500, METHOD_BUFFERED, "
          "FILE_ANY_ACCESS)"},
         "0x002D1400\n",
         0,
         ""},
        {__LINE__, {" # \tdefine\tIOCTL_X\tCTL_CODE(DISK, 1, 0, 0);"}, "0x00070004\n", 0, ""},
        {__LINE__, {"#define", "IOCTL_X", "CTL_CODE(DISK,", "1,", "0,", "0);"}, "0x00070004\n", 0, ""},
        {__LINE__,
         {"#define IOCTL_X \\\n    CTL_CODE( \\\n        FILE_DEVICE_DISK, \\\n        1, \\\n        "
          "METHOD_BUFFERED, \\\n        FILE_ANY_ACCESS)"},
         "0x00070004\n",
         0,
         ""},
        {__LINE__, {"CTL_CODE(\n\tDISK,\n\t1,\n\tMETHOD_BUFFERED,\n\tFILE_ANY_ACCESS\n)"}, "0x00070004\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, /* function */ 1, 0, 0) // geometry"}, "0x00070004\n", 0, ""},
        {__LINE__,
         {"/* get\n the geometry */ #define IOCTL_X CTL_CODE(DISK, // disk\n 1, 0, 0)"},
         "0x00070004\n",
         0,
         ""},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0) // a comment that a backslash \\\n goes on with"}, "0x00070004\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0)/**/;/**/"}, "0x00070004\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, (1), 0, (FILE_READ_ACCESS | FILE_WRITE_ACCESS))"}, "0x0007C004\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0) x"}, "", 2, "encode cannot read \"x\" after CTL_CODE(...)"},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0);;"}, "", 2, "encode cannot read \";\" after CTL_CODE(...)"},
        {__LINE__,
         {"#define A CTL_CODE(DISK, 1, 0, 0)\n#define B CTL_CODE(DISK, 2, 0, 0)"},
         "",
         2,
         "encode cannot read \"#define B CTL_CODE(DISK, 2, 0, 0)\" after CTL_CODE(...)"},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0"}, "", 2, "encode cannot read \"CTL_CODE(DISK, 1, 0, 0\": no ) closes"},
        {__LINE__, {"CTL_CODE", "DISK", "1", "0", "0"}, "", 2, "encode cannot read \"DISK 1 0 0\" after CTL_CODE"},
        {__LINE__, {"#if 1 CTL_CODE(DISK, 1, 0, 0)"}, "", 2, "encode cannot read \"#if 1 CTL_CODE(DISK, 1, 0, 0)\""},
        {__LINE__, {"#DEFINE X CTL_CODE(DISK, 1, 0, 0)"}, "", 2, "encode cannot read \"#DEFINE X"},
        {__LINE__,
         {"#define CTL_CODE(DISK, 1, 0, 0)"},
         "",
         2,
         "encode cannot read \"(DISK, 1, 0, 0)\" after \"#define CTL_CODE\""},
        {__LINE__, {"#define IOCTL_X 0x70004"}, "", 2, R"(encode cannot read "0x70004" after "#define IOCTL_X")"},
        {__LINE__, {"CTL_CODE(DISK, 1, 0, 0) /* get"}, "", 2, "encode cannot read \"/* get\": no */ ends the comment"},
        {__LINE__, {"/* CTL_CODE(DISK, 1, 0, 0)"}, "", 2, "encode cannot read \"/* CTL_CODE(DISK, 1, 0, 0)\": no */"},
        {__LINE__,
         {"CTL_CODE(DISK, 1, 0, 0, 0)"},
         "",
         2,
         "encode takes four fields: DEVICE FUNCTION METHOD ACCESS, and the CTL_CODE(...) given has 5"},
        {__LINE__, {"CTL_CODE(DISK, 0x0001 0x0002, 0, 0)"}, "", 1, "function \"0x0001 0x0002\" is not a number"},
        {__LINE__, {"CTL_CODE(DISK, \\ 1, 0, 0)"}, "", 1, R"(function "\\ 1" is not a number)"},
    };
    ExpectEncodeRuns(cases);
}

// Inside CTL_CODE(...) a number is a C constant, read as the compiler reads it; the four
// fields as words keep the command line's numbers.
TEST(Encode, ReadsNumbersInsideTheMacroAsCDoes)
{
    // The same text can mean two numbers: 010 inside the macro is octal 8, which gives 8 * 4 =
    // 0x20, but as a word it is decimal 10 and gives 0x28. A suffix may hold one u and one l or
    // ll, in either order and either case, but the two letters of ll must match, so 10lL, 10uu and
    // 10lul are refused. The range is checked on the value read: 04 is a correct octal number, yet
    // too large for access. The forms 28h and 0n40 belong to the command line and are refused
    // inside the macro, just as 10u is refused as a word.
    const EncodeRun cases[] = {
        {__LINE__, {"CTL_CODE(DISK, 010, 0, 0)"}, "0x00070020\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 10, 0, 0)"}, "0x00070028\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 0x10, 0, 0)"}, "0x00070040\n", 0, ""},
        {__LINE__, {"CTL_CODE(DISK, 0X1f, 0, 0)"}, "0x0007007C\n", 0, ""},
        {__LINE__, {"CTL_CODE(0x22, 04000, 2, 1)"}, "0x00226002\n", 0, ""},
        {__LINE__, {"CTL_CODE(0177777, 07777, 03, 03)"}, "0xFFFFFFFF\n", 0, ""},
        {__LINE__, {"CTL_CODE(7UL, 0x28u, 0L, 0ull)"}, "0x000700A0\n", 0, ""},
        {__LINE__, {"CTL_CODE(7lu, 0x28LLU, 0Ul, 0uLL)"}, "0x000700A0\n", 0, ""},
        {__LINE__, {"CTL_CODE(7, 050U, 0, 0)"}, "0x000700A0\n", 0, ""},
        {__LINE__,
         {"CTL_CODE(DISK, 08, 0, 0)"},
         "",
         1,
         "function \"08\" is not an octal number, as C reads one that begins with 0 (0 to 0xFFF)"},
        {__LINE__, {"CTL_CODE(DISK, 0129u, 0, 0)"}, "", 1, "function \"0129u\" is not an octal number"},
        {__LINE__, {"CTL_CODE(09, 0, 0, 0)"}, "", 1, "device type \"09\" is not an octal number"},
        {__LINE__,
         {"CTL_CODE(DISK, 28h, 0, 0)"},
         "",
         1,
         "function \"28h\" is not a number as C writes it (0 to 0xFFF)"},
        {__LINE__, {"CTL_CODE(DISK, 0n40, 0, 0)"}, "", 1, "function \"0n40\" is not a number as C writes it"},
        {__LINE__, {"CTL_CODE(DISK, 10lL, 0, 0)"}, "", 1, "function \"10lL\" is not a number as C writes it"},
        {__LINE__, {"CTL_CODE(DISK, 10uu, 0, 0)"}, "", 1, "function \"10uu\" is not a number as C writes it"},
        {__LINE__, {"CTL_CODE(DISK, 10lul, 0, 0)"}, "", 1, "function \"10lul\" is not a number as C writes it"},
        {__LINE__, {"CTL_CODE(DISK, 0x, 0, 0)"}, "", 1, "function \"0x\" is not a number as C writes it"},
        {__LINE__, {"CTL_CODE(DISK, u, 0, 0)"}, "", 1, "function \"u\" is not a number as C writes it"},
        {__LINE__, {"CTL_CODE(DISK, 0, 0, 04)"}, "", 1, "access \"04\" is out of range (0 to 0x3)"},
        {__LINE__, {"CTL_CODE(DISK, -010, 0, 0)"}, "", 1, "function \"-010\" is negative"},
        {__LINE__, {"CTL_CODE(DISK, 0, 4U, 0)"}, "", 1, "method \"4U\" is out of range (0 to 0x3)"},
        {__LINE__, {"DISK", "010", "0", "0"}, "0x00070028\n", 0, ""},
        {__LINE__, {"DISK", "08", "0", "0"}, "0x00070020\n", 0, ""},
        {__LINE__, {"DISK", "28h", "0", "0"}, "0x000700A0\n", 0, ""},
        {__LINE__, {"DISK", "0n40", "0", "0"}, "0x000700A0\n", 0, ""},
        {__LINE__, {"DISK", "10u", "0", "0"}, "", 1, "function \"10u\" is not a number (0 to 0xFFF)"},
    };
    ExpectEncodeRuns(cases);
}

}  // namespace
