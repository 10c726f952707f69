#include "text/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Wtf8, EveryWindowsNameTurnsIntoBytesAndBackUnchanged)
{
    const struct {
        int line;
        std::u16string name;
        std::string bytes;
    } cases[] = {
        {__LINE__, u"driver.sys", "driver.sys"},
        {__LINE__, u"\u00FCn\u00EF.sys", "\xC3\xBCn\xC3\xAF.sys"},
        {__LINE__, u"\U0001F600", "\xF0\x9F\x98\x80"},
        // The edges of the encodings' lengths: the last of three bytes, the first of four.
        {__LINE__, u"\uFFFF\U00010000", "\xEF\xBF\xBF\xF0\x90\x80\x80"},
        {__LINE__, std::u16string{u'a', char16_t{0xD800}, u'b'},
         "a\xED\xA0\x80"
         "b"},
        {__LINE__, std::u16string{char16_t{0xDFFF}}, "\xED\xBF\xBF"},
        // A low half before a high one is two lone halves, not a pair.
        {__LINE__, std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "\xED\xB0\x80\xED\xA0\x80"},
        {__LINE__, std::u16string{char16_t{0xD83D}}, "\xED\xA0\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        EXPECT_EQ(Wtf8FromUtf16(c.name), c.bytes);
        EXPECT_EQ(Utf16FromWtf8(c.bytes), c.name);
    }
}

TEST(Wtf8, BytesNoWindowsNameGivesBecomeReplacements)
{
    EXPECT_EQ(Utf16FromWtf8("a\xFF"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf16FromWtf8("\xC0\xAF"), u"\uFFFD\uFFFD");                      // overlong
    EXPECT_EQ(Utf16FromWtf8("\xE2\x82"), u"\uFFFD\uFFFD");                      // cut short
    EXPECT_EQ(Utf16FromWtf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
}

}  // namespace
