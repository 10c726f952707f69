#include "code_text/code_text.h"
#include "ioctl_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(StrictCode, AcceptsHexadecimalOrDecimalDigitsInEveryFormWhoseValueFitsThirtyTwoBits)
{
    constexpr CodeText Code = CodeText::Code;
    constexpr CodeText NotACode = CodeText::NotACode;
    constexpr CodeText Over32Bits = CodeText::Over32Bits;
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
        {__LINE__, "123456789", Over32Bits, 0},
        {__LINE__, "0x123456789", Over32Bits, 0},
        {__LINE__, "0C0002004h", Code, 0xC0002004},
        {__LINE__, "0FFFFFFFFh", Code, 0xFFFFFFFF},
        {__LINE__, "0x000000002D1400", Code, 0x2D1400},
        {__LINE__, "0000000000000001h", Code, 1},
        {__LINE__, "0x0000000100000000", Over32Bits, 0},
        {__LINE__, "00000000000000001", NotACode, 0},
        {__LINE__, "0n2954240", Code, 0x2D1400},
        {__LINE__, "0N0", Code, 0},
        {__LINE__, " 0n4294967295\r", Code, 0xFFFFFFFF},
        {__LINE__, "0n4294967296", Over32Bits, 0},
        {__LINE__, "0n99999999999999999999", Over32Bits, 0},
        {__LINE__, "0n000000000000000000001", NotACode, 0},
        {__LINE__, "0n", NotACode, 0},
        {__LINE__, "0n2D", NotACode, 0},
        {__LINE__, "0n-1", NotACode, 0},
        {__LINE__, "0n12h", NotACode, 0},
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
        std::uint32_t code = 0xDEADBEEF;
        EXPECT_EQ(ParseStrictCode(c.text, code), c.result);
        if (c.result == Code) {
            EXPECT_EQ(code, c.code);
        }
    }
}

// Eight digits are read in one word: every byte value in every place must still be taken
// or refused as a digit of its own would be.
TEST(StrictCode, TakesOrRefusesEveryByteInEveryPlaceOfEightDigits)
{
    for (std::size_t place = 0; place < 8; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = "1234abCD";
            text[place] = static_cast<char>(byte);
            const bool edge = place == 0 || place == 7;
            if ((edge && (byte == ' ' || byte == '\t' || byte == '\r')) || (place == 7 && (byte | 0x20) == 'h')) {
                continue;  // blanks around a code and its h suffix: other forms, tested above
            }
            const int digit = AsciiHexDigitValue(static_cast<wchar_t>(byte));
            std::uint32_t code = 0;
            const CodeText result = ParseStrictCode(text, code);
            SCOPED_TRACE(testing::Message() << "byte " << byte << " in place " << place);
            if (digit < 0) {
                EXPECT_NE(result, CodeText::Code);
                continue;
            }
            ASSERT_EQ(result, CodeText::Code);
            const unsigned shift = 4 * (7 - static_cast<unsigned>(place));
            EXPECT_EQ(code, (0x1234ABCDU & ~(0xFU << shift)) | static_cast<std::uint32_t>(digit) << shift);
        }
    }
}

}  // namespace
