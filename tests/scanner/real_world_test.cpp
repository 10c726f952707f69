// Wine's PE drivers and DLLs, which nobody here wrote, scanned. Every expectation was read in
// their disassembly (x86_64-w64-mingw32-objdump -d) of Wine 8.0 as Debian installs it; the mount
// manager's public codes are those of mingw-w64's ddk/mountmgr.h. Skipped where Wine's PE files
// are not installed (tools/install-deps installs them).
#include "scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const WineX64 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";
const char* const WineX86 = "/usr/lib/i386-linux-gnu/wine/i386-windows/";

// ddk/mountmgr.h: CTL_CODE(MOUNTMGRCONTROLTYPE 0x6D, function, METHOD_BUFFERED, access).
constexpr std::uint32_t IoctlMountmgrQueryPoints = 0x006D0008;      // function 2, any access
constexpr std::uint32_t IoctlMountmgrDefineUnixDrive = 0x006DC080;  // function 32, read and write
constexpr std::uint32_t IoctlMountmgrQueryUnixDrive = 0x006D4084;   // function 33, read
constexpr std::uint32_t MountmgrDeviceType = 0x6D;

// winioctl.h / ntddcdrm.h: what the mount manager's disk devices answer.
constexpr std::uint32_t IoctlCdromReadToc = 0x00024000;
constexpr std::uint32_t IoctlDiskGetDriveGeometry = 0x00070000;
constexpr std::uint32_t IoctlDiskGetDriveGeometryEx = 0x000700A0;
constexpr std::uint32_t IoctlStorageGetDeviceNumber = 0x002D1080;
constexpr std::uint32_t IoctlStorageQueryProperty = 0x002D1400;
constexpr std::uint32_t IoctlVolumeGetVolumeDiskExtents = 0x00560000;

// mountmgr.sys installs two device-control routines, the same in both builds: mountmgr_ioctl
// (DriverEntry) compares the code in a tree of cmp/je/jbe with eleven constants, the three
// public ones and eight of Wine's own (the shell folders, DHCP, credentials, ...), and
// harddisk_ioctl (harddisk_driver_entry, handed to IoCreateDriver) with six.
const std::set<std::uint32_t> MountmgrHandled = {IoctlMountmgrQueryPoints,
                                                 IoctlMountmgrDefineUnixDrive,
                                                 IoctlMountmgrQueryUnixDrive,
                                                 0x006D408C,
                                                 0x006D40C0,
                                                 0x006D40CC,
                                                 0x006D4140,
                                                 0x006D80C4,
                                                 0x006D80C8,
                                                 0x006DC088,
                                                 0x006DC100,
                                                 IoctlCdromReadToc,
                                                 IoctlDiskGetDriveGeometry,
                                                 IoctlDiskGetDriveGeometryEx,
                                                 IoctlStorageGetDeviceNumber,
                                                 IoctlStorageQueryProperty,
                                                 IoctlVolumeGetVolumeDiskExtents};

struct Scanned {
    bool present = false;
    std::vector<std::uint8_t> bytes;
    PeImage image{};
    ScanResult result;
};

Scanned ScanFile(const std::string& path)
{
    Scanned scanned;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return scanned;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    scanned.bytes.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(scanned.bytes.data()), static_cast<std::streamsize>(size));
    PeError error;
    EXPECT_TRUE(LoadPeImage(scanned.bytes.data(), scanned.bytes.size(), scanned.image, error))
        << path << ": " << error.reason;
    scanned.result = ScanImage(scanned.image);
    scanned.present = true;
    return scanned;
}

std::set<std::uint32_t> CodesOf(const ScanResult& result, CodeUse use, MajorFunction major)
{
    std::set<std::uint32_t> codes;
    for (const ScanFinding& finding : result.findings) {
        if (finding.use == use && finding.major == major) {
            codes.insert(finding.code);
        }
    }
    return codes;
}

const ScanFinding* FindingFor(const ScanResult& result, std::uint32_t code, CodeUse use)
{
    const auto it = std::find_if(result.findings.begin(), result.findings.end(), [&](const ScanFinding& finding) {
        return finding.code == code && finding.use == use;
    });
    return it != result.findings.end() ? &*it : nullptr;
}

class WineFolder : public testing::TestWithParam<const char*> {};

TEST_P(WineFolder, MountManagerHandlesItsCodesAndTheDisks)
{
    const Scanned mountmgr = ScanFile(std::string(GetParam()) + "mountmgr.sys");
    if (!mountmgr.present) {
        GTEST_SKIP() << "Wine's mountmgr.sys is not installed in " << GetParam();
    }
    EXPECT_EQ(CodesOf(mountmgr.result, CodeUse::Handled, MajorFunction::DeviceControl), MountmgrHandled);
    EXPECT_TRUE(CodesOf(mountmgr.result, CodeUse::Handled, MajorFunction::InternalDeviceControl).empty());
    for (const ScanFinding& finding : mountmgr.result.findings) {
        SCOPED_TRACE(finding.code);
        EXPECT_EQ(finding.mask, 0xFFFFFFFFU);
        EXPECT_FALSE(finding.sites.empty());
        EXPECT_NE(finding.use, CodeUse::Unresolved);
    }
    // get_volume_device_info reads a CD's table of contents through DeviceIoControl.
    EXPECT_NE(FindingFor(mountmgr.result, IoctlCdromReadToc, CodeUse::Sent), nullptr);
}

// kernelbase's volume functions ask the mount manager: query_mount_points,
// GetVolumeNameForVolumeMountPointW and FindFirstVolumeW send IOCTL_MOUNTMGR_QUERY_POINTS, and
// one function IOCTL_MOUNTMGR_QUERY_UNIX_DRIVE, each through kernelbase's own DeviceIoControl,
// which passes its parameter on to NtDeviceIoControlFile.
TEST_P(WineFolder, KernelbaseSendsWhatTheMountManagerHandles)
{
    const Scanned kernelbase = ScanFile(std::string(GetParam()) + "kernelbase.dll");
    const Scanned mountmgr = ScanFile(std::string(GetParam()) + "mountmgr.sys");
    if (!kernelbase.present || !mountmgr.present) {
        GTEST_SKIP() << "Wine's kernelbase.dll or mountmgr.sys is not installed in " << GetParam();
    }
    std::set<std::uint32_t> sentToMountmgr;
    for (const std::uint32_t code : CodesOf(kernelbase.result, CodeUse::Sent, MajorFunction::None)) {
        if (code >> 16 == MountmgrDeviceType) {
            sentToMountmgr.insert(code);
        }
    }
    EXPECT_EQ(sentToMountmgr, (std::set<std::uint32_t>{IoctlMountmgrQueryPoints, IoctlMountmgrQueryUnixDrive}));
    const std::set<std::uint32_t> handled = CodesOf(mountmgr.result, CodeUse::Handled, MajorFunction::DeviceControl);
    for (const std::uint32_t code : sentToMountmgr) {
        SCOPED_TRACE(code);
        EXPECT_EQ(handled.count(code), 1U);
    }
    const ScanFinding* queryPoints = FindingFor(kernelbase.result, IoctlMountmgrQueryPoints, CodeUse::Sent);
    ASSERT_NE(queryPoints, nullptr);
    EXPECT_EQ(queryPoints->how, CodeShape::CallArgument);
    // Three calls, each with the instruction that sets the code.
    EXPECT_EQ(queryPoints->sites.size(), 6U);
}

// winecfg opens the mount manager by the link the mount manager's DriverEntry makes to its
// device (CreateFileW of \\.\MountPointManager), and sends it four of Wine's drive codes.
TEST_P(WineFolder, WinecfgOpensTheLinkTheMountManagerCreates)
{
    const Scanned winecfg = ScanFile(std::string(GetParam()) + "winecfg.exe");
    const Scanned mountmgr = ScanFile(std::string(GetParam()) + "mountmgr.sys");
    if (!winecfg.present || !mountmgr.present) {
        GTEST_SKIP() << "Wine's winecfg.exe or mountmgr.sys is not installed in " << GetParam();
    }
    const auto& links = mountmgr.result.surface.links;
    const auto link = std::find_if(links.begin(), links.end(), [](const SurfaceLink& candidate) {
        return candidate.link.form == TextForm::Constant && candidate.link.text == uR"(\??\MountPointManager)";
    });
    ASSERT_NE(link, links.end());
    EXPECT_EQ(link->target.text, uR"(\Device\MountPointManager)");
    EXPECT_EQ(link->opens, uR"(\\.\MountPointManager)");
    const auto& opens = winecfg.result.surface.opens;
    EXPECT_TRUE(std::any_of(opens.begin(), opens.end(), [](const SurfaceOpen& open) {
        return open.creator == "CreateFileW" && open.path.text == uR"(\\.\MountPointManager)";
    }));
    EXPECT_EQ(
        CodesOf(winecfg.result, CodeUse::Sent, MajorFunction::None),
        (std::set<std::uint32_t>{IoctlMountmgrQueryUnixDrive, 0x006D408C, IoctlMountmgrDefineUnixDrive, 0x006DC088}));
}

// winehid's internal_ioctl: two ordering compares bound the code on both sides, then bt of a
// 64-bit mask by the rebased code (0x1110011111 over 0xB0003-0xB0027, 0x20213 over
// 0xB0191-0xB01A2), and one compare with IOCTL_HID_GET_STRING beside them; the x86 build tests
// 0xB0003 and 0xB0007 with one compare of the code with bit 2 masked off.
TEST_P(WineFolder, HidMinidriverHandlesTheHidCodes)
{
    const Scanned winehid = ScanFile(std::string(GetParam()) + "winehid.sys");
    if (!winehid.present) {
        GTEST_SKIP() << "Wine's winehid.sys is not installed in " << GetParam();
    }
    const std::set<std::uint32_t> expected = {0x000B0003, 0x000B0007, 0x000B000B, 0x000B000F, 0x000B0013,
                                              0x000B001F, 0x000B0023, 0x000B0027, 0x000B0191, 0x000B0192,
                                              0x000B0195, 0x000B019A, 0x000B01A2, 0x000B01E2};
    EXPECT_EQ(CodesOf(winehid.result, CodeUse::Handled, MajorFunction::InternalDeviceControl), expected);
    EXPECT_TRUE(CodesOf(winehid.result, CodeUse::Handled, MajorFunction::DeviceControl).empty());
}

// hidclass installs pdo_ioctl into a minidriver's driver object from HidRegisterMinidriver, not
// from its own DriverEntry; pdo_ioctl bounds the code to 0xB0191-0xB01C2 for a table whose 50
// slots reach 13 handlers other than the default, and compares 0xB04B0 above it. The helper it
// hands the code to compares it with IOCTL_HID_WRITE_REPORT too, which the table never passes.
TEST_P(WineFolder, HidClassHandlesWhatItRegistersForMinidrivers)
{
    const Scanned hidclass = ScanFile(std::string(GetParam()) + "hidclass.sys");
    if (!hidclass.present) {
        GTEST_SKIP() << "Wine's hidclass.sys is not installed in " << GetParam();
    }
    const std::set<std::uint32_t> expected = {0x000B0191, 0x000B0192, 0x000B0193, 0x000B0195, 0x000B0198,
                                              0x000B019C, 0x000B01A0, 0x000B01A2, 0x000B01A4, 0x000B01A8,
                                              0x000B01BA, 0x000B01BE, 0x000B01C2, 0x000B04B0};
    EXPECT_EQ(CodesOf(hidclass.result, CodeUse::Handled, MajorFunction::DeviceControl), expected);
    // hid_device_xfer_report passes the code it was handed on to the minidriver
    // (IoBuildDeviceIoControlRequest(code, ...)): IOCTL_HID_GET_FEATURE, fixed by pdo_ioctl's
    // compare, and the codes its own compares send to the same call, where their paths meet
    // (IOCTL_HID_SET_FEATURE, _GET_INPUT_REPORT, _SET_OUTPUT_REPORT, _WRITE_REPORT; read off
    // the disassembly of both builds). Each is sent from that call.
    const ScanFinding* getFeature = FindingFor(hidclass.result, 0x000B0192, CodeUse::Sent);
    ASSERT_NE(getFeature, nullptr);
    EXPECT_EQ(getFeature->how, CodeShape::CallArgument);
    for (const std::uint32_t code : {0x000B0191U, 0x000B01A2U, 0x000B0195U, 0x000B000FU}) {
        const ScanFinding* sent = FindingFor(hidclass.result, code, CodeUse::Sent);
        ASSERT_NE(sent, nullptr) << std::hex << code;
        EXPECT_EQ(sent->how, CodeShape::CallArgument);
        EXPECT_TRUE(std::find_first_of(sent->sites.begin(), sent->sites.end(), getFeature->sites.begin(),
                                       getFeature->sites.end()) != sent->sites.end())
            << std::hex << code << " is not sent from the call that sends IOCTL_HID_GET_FEATURE";
    }
}

// kernelbase's EscapeCommFunction sends ioctls[func] after `if (func > 9) fail`, and only when
// the entry is not 0: the nine serial requests of its read-only table, none other, each with
// the bound's compare, the table's read and the call as its sites (read off the table's bytes).
TEST_P(WineFolder, KernelbaseSendsEveryRequestOfItsCommTable)
{
    const Scanned kernelbase = ScanFile(std::string(GetParam()) + "kernelbase.dll");
    if (!kernelbase.present) {
        GTEST_SKIP() << "Wine's kernelbase.dll is not installed in " << GetParam();
    }
    const std::uint32_t table[] = {0x001B0038, 0x001B003C, 0x001B0030, 0x001B0034, 0x001B0024,
                                   0x001B0028, 0x001B002C, 0x001B0010, 0x001B0014};
    const ScanFinding* xoff = FindingFor(kernelbase.result, table[0], CodeUse::Sent);
    ASSERT_NE(xoff, nullptr);
    EXPECT_EQ(xoff->how, CodeShape::DataTable);
    ASSERT_EQ(xoff->sites.size(), 3U);
    for (const std::uint32_t code : table) {
        const ScanFinding* finding = FindingFor(kernelbase.result, code, CodeUse::Sent);
        ASSERT_NE(finding, nullptr) << std::hex << code;
        for (const std::uint64_t site : xoff->sites) {
            EXPECT_NE(std::find(finding->sites.begin(), finding->sites.end(), site), finding->sites.end())
                << std::hex << code << " lacks the table's site " << site;
        }
    }
    EXPECT_EQ(FindingFor(kernelbase.result, 0, CodeUse::Sent), nullptr) << "the table's 0 is no request";
}

// Every walk is bounded: with small limits a large DLL ends early and says which limit it met.
TEST_P(WineFolder, LimitsEndTheWalksWithANote)
{
    const Scanned kernelbase = ScanFile(std::string(GetParam()) + "kernelbase.dll");
    if (!kernelbase.present) {
        GTEST_SKIP() << "Wine's kernelbase.dll is not installed in " << GetParam();
    }
    ScanLimits limits;
    limits.maxTotalInstructions = 5000;
    const ScanResult result = ScanImage(kernelbase.image, limits);
    const bool noted = std::any_of(result.notes.begin(), result.notes.end(), [](const std::string& note) {
        return note.find("instruction limit") != std::string::npos;
    });
    EXPECT_TRUE(noted);
    EXPECT_LT(result.findings.size(), kernelbase.result.findings.size());
}

// Many paths join at blocks of these (switches with many cases, at x86 only for conhost); the
// joins widen, so every walk reaches its fixed point before the block visit limit.
TEST_P(WineFolder, ManyJoiningPathsSettleBeforeTheBlockVisitLimit)
{
    for (const char* name : {"kernelbase.dll", "ws2_32.dll", "wbemprox.dll", "conhost.exe"}) {
        SCOPED_TRACE(name);
        const Scanned scanned = ScanFile(std::string(GetParam()) + name);
        if (!scanned.present) {
            continue;
        }
        for (const std::string& note : scanned.result.notes) {
            EXPECT_EQ(note.find("block visit limit"), std::string::npos) << note;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealWorld, WineFolder, testing::Values(WineX64, WineX86),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == WineX64 ? "x64" : "x86";
                         });

}  // namespace
