#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Types, ListsEveryNamedTypeWithTheHeadersNamesAndTheirHeaders)
{
    const CommandRun all = RunWith({"types"});
    EXPECT_EQ(all.status, 0) << all.errors;
    EXPECT_EQ(all.output.find("0x1\tBEEP\tnames=FILE_DEVICE_BEEP\theaders=winioctl.h\n"), 0U) << all.output;
    EXPECT_NE(all.output.find("\n0x2D\tMASS_STORAGE\tnames=FILE_DEVICE_MASS_STORAGE,IOCTL_STORAGE_BASE\theaders="
                              "winioctl.h,winioctl.h\n"),
              std::string::npos);
    // Newer than the headers, or only the headers' name: each side says what it knows.
    EXPECT_NE(all.output.find("\n0x65\tI3C\tnames=-\theaders=-\n"), std::string::npos);
    EXPECT_NE(all.output.find("\n0x6D\t-\tnames=MOUNTMGRCONTROLTYPE\theaders=ddk/mountmgr.h\n"), std::string::npos);
    EXPECT_NE(all.output.find("\n0x8000\tUSB_SCAN\t"), std::string::npos);
    EXPECT_EQ(all.output.find("FILE_DEVICE_IS_MOUNTED"), std::string::npos);  // a characteristic, no type
}

TEST(Types, MatchesAPatternAsFindDoesOrSaysNoneMatched)
{
    EXPECT_EQ(RunWith({"types", "ioctl_disk_base"}).output,
              "0x7\tDISK\tnames=FILE_DEVICE_DISK,IOCTL_DISK_BASE\theaders="
              "winioctl.h,winioctl.h\n");
    EXPECT_EQ(RunWith({"types", "--json", "*MOUNTMGR*"}).output,
              R"({"device_type":109,"device_name":null,"names":["MOUNTMGRCONTROLTYPE"],"headers":["ddk/mountmgr.h"]})"
              "\n");
    const CommandRun none = RunWith({"types", "NO_SUCH_TYPE"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.errors, "ioctl-code: no device type name matches \"NO_SUCH_TYPE\"\n");
    EXPECT_EQ(RunWith({"types", "a", "b"}).status, 2);
    EXPECT_EQ(RunWith({"types", ""}).status, 2);
}

}  // namespace
