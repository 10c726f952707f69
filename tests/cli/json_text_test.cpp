#include "output/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What Python's json.loads and then os.fsencode give back byte for byte: UTF-8 as escapes of
// its code points, every other byte outside ASCII as the lone surrogate of "surrogateescape".
TEST(JsonText, WritesAnyBytesInAsciiSoThatEachComesBack)
{
    const struct {
        int line;
        std::string text;
        std::string json;
    } cases[] = {
        {__LINE__, "driver.sys", R"("driver.sys")"},
        {__LINE__, std::string("\"a\\b\"\t\x7F\0z", 9), R"("\"a\\b\"\u0009\u007F\u0000z")"},
        {__LINE__, "\xC3\xBCn\xC3\xAF.sys", R"("\u00FCn\u00EF.sys")"},                    // ünï
        {__LINE__, "\xE6\x97\xA5\xEF\xBF\xBD", R"("\u65E5\uFFFD")"},                      // 日, U+FFFD itself
        {__LINE__, "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", R"("\uD83D\uDE00\uDBFF\uDFFF")"},  // U+1F600, U+10FFFF
        {__LINE__, "\xEF\xBF\xBF\xF0\x90\x80\x80", R"("\uFFFF\uD800\uDC00")"},            // U+FFFF, U+10000
        {__LINE__,
         "a\xFF"
         "b\x80",
         R"("a\uDCFFb\uDC80")"},                                                              // no UTF-8 at all
        {__LINE__, "\xC0\xAF\xE0\x80\xAF", R"("\uDCC0\uDCAF\uDCE0\uDC80\uDCAF")"},            // overlong forms
        {__LINE__, "\xED\xA0\x80\xED\xB3\xBF", R"("\uDCED\uDCA0\uDC80\uDCED\uDCB3\uDCBF")"},  // surrogates
        {__LINE__, "\xF4\x90\x80\x80\xF5\x80", R"("\uDCF4\uDC90\uDC80\uDC80\uDCF5\uDC80")"},  // above U+10FFFF
        {__LINE__,
         "\xE2\x82"
         "a\xE2\x82",
         R"("\uDCE2\uDC82a\uDCE2\uDC82")"},  // cut short, inside and at the end
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(JsonString(row.text), row.json);
    }
}

}  // namespace
