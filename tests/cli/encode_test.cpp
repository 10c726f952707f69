#include "command_runner.h"
#include "fields/device_types.h"
#include "fields/field_values.h"
#include "ioctl_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::uint32_t Encoded(std::string_view device, std::string_view function, std::string_view access,
                      std::string_view method)
{
    const std::string_view fields[4] = {device, function, access, method};
    std::uint32_t code = 0;
    std::string error;
    EXPECT_TRUE(EncodeIoctlCode(fields, code, error)) << error;
    return code;
}

TEST(IoctlCode, EncodesFieldsByNameOrNumberAsCtlCodeDoes)
{
    EXPECT_EQ(Encoded("MASS_STORAGE", "0x500", "FILE_ANY_ACCESS", "METHOD_BUFFERED"), 0x2D1400U);
    EXPECT_EQ(Encoded("FILE_DEVICE_FILE_SYSTEM", "28", "0", "METHOD_NEITHER"), 0x90073U);
    EXPECT_EQ(Encoded("unknown", "806h", "FILE_READ_ACCESS|FILE_WRITE_ACCESS", "2"), 0x22E01AU);
    EXPECT_EQ(Encoded("0x22", "0x806", "FILE_WRITE_ACCESS | FILE_READ_ACCESS", "method_out_direct"), 0x22E01AU);
    EXPECT_EQ(Encoded("i3c", "0", "FILE_READ_ACCESS", "METHOD_IN_DIRECT"), 0x654001U);
    EXPECT_EQ(Encoded("65535", "4095", "3", "3"), 0xFFFFFFFFU);
    EXPECT_EQ(Encoded("8042_PORT", "0", "FILE_WRITE_ACCESS", "0"), 0x278000U);
    EXPECT_EQ(Encoded(" DISK ", "\t0X7 ", " FILE_READ_ACCESS ", " 3h "), 0x7401FU);
    EXPECT_EQ(Encoded("Ah", "Ah", "3h", "0x3"), 0xAC02BU);
    EXPECT_EQ(Encoded("0X7", "0x0", "0", "0"), 0x70000U);
}

TEST(IoctlCode, RefusesAFieldSayingWhatItTakes)
{
    const std::string longNumber(100, '9');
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
                const std::uint32_t function = (device * 16 + access * 4 + method) % 0x1000;
                char functionText[8];
                std::snprintf(functionText, sizeof functionText, "0x%X", function);
                const std::string texts[3] = {std::to_string(device), std::to_string(access), std::to_string(method)};
                const std::string_view fields[4] = {texts[0], functionText, texts[1], texts[2]};
                std::uint32_t code = 0;
                std::string error;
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

TEST(IoctlCode, EncodesEveryNamedDeviceTypeByItsName)
{
    for (std::uint16_t type = 1; type <= LastNamedDeviceType; ++type) {
        const std::string name(DeviceTypeName(type));
        if (name.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(SplitIoctlValue(Encoded(name, "0", "0", "0")).DeviceType, type);
        EXPECT_EQ(SplitIoctlValue(Encoded("FILE_DEVICE_" + name, "0", "0", "0")).DeviceType, type);
    }
}

TEST(RunIoctlCode, EncodePrintsTheCodeOrItsJsonLine)
{
    EXPECT_EQ(RunWith({"encode", "MASS_STORAGE", "0x500", "FILE_ANY_ACCESS", "METHOD_BUFFERED"}).output,
              "0x002D1400\n");
    EXPECT_EQ(RunWith({"encode", "--json", "DISK", "0", "0", "0"}).output.substr(0, 22), "{\"code\":\"0x00070000\",\"");
}

}  // namespace
