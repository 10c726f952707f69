#include "known_codes/known_codes.h"
#include "output/decode_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(IoctlCode, WritesOneTextLineAndOneJsonLineACodeEndingInItsKnownNames)
{
    char line[LineCapacity];
    EXPECT_EQ(std::string(line, FormatDecodeTextLine(0x2D1400, line)),
              "0x002D1400\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_STORAGE_QUERY_PROPERTY\n");
    EXPECT_EQ(std::string(line, FormatDecodeTextLine(0x803C201B, line)),
              "0x803C201B\t0x803C\t0x806\tFILE_ANY_ACCESS (0)\tMETHOD_NEITHER (3)\tcommon=1\tcustom=1\tnames=-\n");
    // The last device type the table names (0x65) is named, the one after it is not.
    EXPECT_EQ(std::string(line, FormatDecodeTextLine(0x00654001, line)),
              "0x00654001\tI3C (0x65)\t0x0\tFILE_READ_ACCESS (1)\tMETHOD_IN_DIRECT (1)\tcommon=0\tcustom=0\tnames=-\n");
    EXPECT_EQ(std::string(line, FormatDecodeTextLine(0x00664001, line)),
              "0x00664001\t0x66\t0x0\tFILE_READ_ACCESS (1)\tMETHOD_IN_DIRECT (1)\tcommon=0\tcustom=0\tnames=-\n");
    EXPECT_EQ(std::string(line, FormatDecodeTextLine(0x80002004, line)),
              "0x80002004\tUSB_SCAN (0x8000)\t0x801\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=1\tcustom=1"
              "\tnames=IOCTL_ABORT_PIPE,IOCTL_CANCEL_IO\n");
    EXPECT_EQ(std::string(line, FormatDecodeJsonLine(0x22E01A, line)),
              "{\"code\":\"0x0022E01A\",\"value\":2285594,\"device_type\":34,\"device_name\":\"UNKNOWN\","
              "\"function\":2054,\"access\":3,\"access_name\":\"FILE_WRITE_ACCESS | FILE_READ_ACCESS\","
              "\"method\":2,\"method_name\":\"METHOD_OUT_DIRECT\",\"common\":false,\"custom\":true,\"names\":[],"
              "\"headers\":[]}\n");
    EXPECT_NE(std::string(line, FormatDecodeJsonLine(0, line)).find(",\"device_name\":null,"), std::string::npos);
    EXPECT_NE(std::string(line, FormatDecodeJsonLine(0x80002004, line))
                  .find(R"(,"names":["IOCTL_ABORT_PIPE","IOCTL_CANCEL_IO"],"headers":["usbscan.h","usbscan.h"]})"),
              std::string::npos);
    EXPECT_EQ(std::string(line, FormatBareCodeLine(0x7, line)), "0x00000007\n");
}

// Scan's codes of which only some bits are known: each free field "-" or null, no names even
// where the known bits are those of a known code, and with no bit known no code at all. Every
// JSON line has the keys of a whole code's.
TEST(IoctlCode, WritesTheLinesOfACodeOfWhichOnlySomeBitsAreKnown)
{
    const struct {
        int line;
        std::uint32_t code;
        std::uint32_t mask;
        const char* text;
        const char* json;
    } cases[] = {
        {__LINE__, 0x2600, 0x3FFC, "0x00002600/0x00003FFC\t-\t0x980\t-\t-\tcommon=-\tcustom=1\tnames=-\n",
         R"({"code":"0x00002600","value":9728,"device_type":null,"device_name":null,"function":2432,"access":null,)"
         R"("access_name":null,"method":null,"method_name":null,"common":null,"custom":true,"names":[],"headers":[]})"},
        {__LINE__, 0x002D1400, 0xFFFFFFFC,
         "0x002D1400/0xFFFFFFFC\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\t-\tcommon=0\tcustom=0\tnames=-\n",
         R"({"code":"0x002D1400","value":2954240,"device_type":45,"device_name":"MASS_STORAGE","function":1280,)"
         R"("access":0,"access_name":"FILE_ANY_ACCESS","method":null,"method_name":null,"common":false,)"
         R"("custom":false,"names":[],"headers":[]})"},
        {__LINE__, 0x0022C002, 0xFFFFC003,
         "0x0022C002/0xFFFFC003\tUNKNOWN (0x22)\t-\tFILE_WRITE_ACCESS | FILE_READ_ACCESS (3)\tMETHOD_OUT_DIRECT (2)"
         "\tcommon=0\tcustom=-\tnames=-\n",
         R"({"code":"0x0022C002","value":2277378,"device_type":34,"device_name":"UNKNOWN","function":null,"access":3,)"
         R"("access_name":"FILE_WRITE_ACCESS | FILE_READ_ACCESS","method":2,"method_name":"METHOD_OUT_DIRECT",)"
         R"("common":false,"custom":null,"names":[],"headers":[]})"},
        {__LINE__, 0, 0, "-\t-\t-\t-\t-\tcommon=-\tcustom=-\tnames=-\n",
         R"({"code":null,"value":null,"device_type":null,"device_name":null,"function":null,"access":null,)"
         R"("access_name":null,"method":null,"method_name":null,"common":null,"custom":null,"names":[],"headers":[]})"},
    };
    char line[LineCapacity];
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(std::string(line, FormatMaskedDecodeTextLine(row.code, row.mask, line)), row.text);
        EXPECT_EQ(std::string(line, FormatMaskedDecodeJsonLine(row.code, row.mask, line)),
                  std::string(row.json) + "\n");
    }
    EXPECT_EQ(std::string(line, FormatMaskedDecodeTextLine(0x2D1400, EveryBit, line)),
              "0x002D1400\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
              "\tnames=IOCTL_STORAGE_QUERY_PROPERTY\n");
}

// The lines write whole pieces beyond what they keep: a buffer of exactly LineCapacity
// shows, under the address sanitizer, that no line ever writes past it.
TEST(IoctlCode, WritesEveryLineWithinItsCapacity)
{
    std::vector<std::uint32_t> codes = {0xFFFFFFFF, 0x0064E00E, 0x8000FFFF, 0x0055C002, 0};
    for (std::size_t i = 0; i < KnownCodeCount; ++i) {
        codes.push_back(KnownCodes[i].code | 0xC002);  // the longest access and method names
        codes.push_back(KnownCodes[i].code);
    }
    for (std::uint32_t code : codes) {
        std::vector<char> line(LineCapacity);
        EXPECT_LE(FormatDecodeTextLine(code, line.data()), LineCapacity);
        EXPECT_LE(FormatDecodeJsonLine(code, line.data()), LineCapacity);
    }
}

}  // namespace
