#include "output/scan_lines.h"

#include "output/file_name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const ScanFinding Unresolved{
    0, 0, CodeUse::Unresolved, MajorFunction::DeviceControl, CodeShape::IndirectJump, {0x18000103E}, DriverModel::None};
const ScanFinding FunctionOnly{0x2600,
                               0x3FFC,
                               CodeUse::Handled,
                               MajorFunction::DeviceControl,
                               CodeShape::JumpTable,
                               {0x140001010, 0x140001020},
                               DriverModel::Framework};

// An unresolved site's line has every key a resolved one has, so that jq '.names[]' and the
// like read every line; its file is in ASCII, here with UTF-8 and a byte that is none. A
// framework driver's code says it came through a queue callback.
TEST(ScanLines, WritesEveryJsonLineWithDecodesKeysAndTheFileInAscii)
{
    EXPECT_EQ(ScanJsonLine(Unresolved, "\xC3\xBCn\xC3\xAF\xFF.sys"),
              R"({"code":null,"value":null,"device_type":null,"device_name":null,"function":null,"access":null,)"
              R"("access_name":null,"method":null,"method_name":null,"common":null,"custom":null,"names":[],)"
              R"("headers":[],"mask":"0x00000000","file":"\u00FCn\u00EF\uDCFF.sys","use":"unresolved",)"
              R"("major":"device_control","via":null,"sites":["0x18000103E"],"how":"indirect_jump"})"
              "\n");
    EXPECT_EQ(ScanJsonLine(FunctionOnly, R"(.\drivers\a.sys)"),
              R"({"code":"0x00002600","value":9728,"device_type":null,"device_name":null,"function":2432,)"
              R"("access":null,"access_name":null,"method":null,"method_name":null,"common":null,"custom":true,)"
              R"("names":[],"headers":[],"mask":"0x00003FFC","file":".\\drivers\\a.sys","use":"handled",)"
              R"("major":"device_control","via":"kmdf","sites":["0x140001010","0x140001020"],"how":"jump_table"})"
              "\n");
}

// A text line shows the path as it was given, backslashes and bytes outside ASCII too; only a
// control character, which would break the line or its columns, is escaped.
TEST(ScanLines, WritesTheFileOfATextLineAsGivenButForControlCharacters)
{
    EXPECT_EQ(ScanTextLine(Unresolved, ".\\advapi32.dll"),
              "-\t-\t-\t-\t-\tcommon=-\tcustom=-\tnames=-\tuse=unresolved\tmajor=device_control\tat=0x18000103E"
              "\thow=indirect_jump\tfile=.\\advapi32.dll\n");
    EXPECT_EQ(ScanTextLine(FunctionOnly, ""),
              "0x00002600/0x00003FFC\t-\t0x980\t-\t-\tcommon=-\tcustom=1\tnames=-\tuse=handled\tmajor=device_control"
              "\tat=0x140001010,0x140001020\thow=jump_table\n");
    EXPECT_EQ(EscapedFileName("dir\\a\tb\nc\x7F\xC3\xBC\xFF.sys"), "dir\\a\\x09b\\x0Ac\\x7F\xC3\xBC\xFF.sys");
}

}  // namespace
