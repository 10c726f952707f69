// What Wine's mount manager is reported to make reachable, checked against what Wine does: each
// link the scan reports resolves to the device the scan names, and the path a program opens
// opens it. Built for Windows and run under Wine, where the mount manager runs; skipped where
// Wine's PE files are not installed (tools/install-deps installs them).
#include "scan.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Wine's own PE builds of its drivers, through the drive Wine maps to the Unix root.
#ifdef _WIN64
const std::string WineFolder = R"(Z:\usr\lib\x86_64-linux-gnu\wine\x86_64-windows\)";
#else
const std::string WineFolder = R"(Z:\usr\lib\i386-linux-gnu\wine\i386-windows\)";
#endif

// wchar_t is UTF-16 on Windows, so the image's text passes unchanged.
std::wstring Wide(const std::u16string& text)
{
    return {text.begin(), text.end()};
}

// The first device a DOS device name stands for, or empty when there is none.
std::wstring DosDeviceTarget(const std::wstring& name)
{
    std::vector<wchar_t> targets(4096);
    if (QueryDosDeviceW(name.c_str(), targets.data(), static_cast<DWORD>(targets.size())) == 0) {
        return {};
    }
    return targets.data();
}

bool Opens(const std::wstring& path)
{
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool opened = handle != INVALID_HANDLE_VALUE;
    if (opened) {
        CloseHandle(handle);
    }
    return opened;
}

struct Surface {
    bool present = false;
    ScanSurface surface;
};

Surface ScanDriver(const std::string& path)
{
    Surface scanned;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return scanned;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    PeImage image{};
    PeError error{};
    EXPECT_TRUE(LoadPeImage(bytes.data(), bytes.size(), image, error)) << error.reason;
    scanned.surface = ScanImage(image).surface;
    scanned.present = true;
    return scanned;
}

// The drivers Wine starts with a prefix, each with the one device of its own its link names:
// the mount manager's and the network store interface's.
struct WineDriver {
    const char* file;
    const char16_t* device;
};
constexpr WineDriver WineDrivers[] = {{"mountmgr.sys", uR"(\Device\MountPointManager)"},
                                      {"nsiproxy.sys", uR"(\Device\Nsi)"}};

class WineDriverSurface : public testing::TestWithParam<WineDriver> {};

TEST_P(WineDriverSurface, ItsReportedLinksResolveToItsReportedDevicesAndOpen)
{
    const std::string path = WineFolder + GetParam().file;
    const Surface scanned = ScanDriver(path);
    if (!scanned.present) {
        GTEST_SKIP() << "Wine's driver is not installed: " << path;
    }
    const auto& devices = scanned.surface.devices;
    const bool named = std::any_of(devices.begin(), devices.end(), [](const SurfaceDevice& device) {
        return device.name.form == TextForm::Constant && device.name.text == GetParam().device;
    });
    EXPECT_TRUE(named) << "the driver's device is not reported";
    std::size_t checked = 0;
    for (const SurfaceLink& link : scanned.surface.links) {
        if (link.opens.empty() || link.target.form != TextForm::Constant) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << Wide(link.link.text));
        // \\.\X opens the object the DOS device X links to.
        const std::wstring dosName = Wide(link.opens.substr(4));
        EXPECT_EQ(DosDeviceTarget(dosName), Wide(link.target.text));
        EXPECT_TRUE(Opens(Wide(link.opens))) << "error " << GetLastError();
        ++checked;
    }
    EXPECT_GE(checked, 1U) << "no link of the driver's was checked";
    // The checks can fail: a name nothing links opens nothing.
    EXPECT_TRUE(DosDeviceTarget(L"NoSuchSurfaceLink").empty());
    EXPECT_FALSE(Opens(LR"(\\.\NoSuchSurfaceLink)"));
}

INSTANTIATE_TEST_SUITE_P(Wine, WineDriverSurface, testing::ValuesIn(WineDrivers),
                         [](const testing::TestParamInfo<WineDriver>& driver) {
                             return std::string(driver.param.file).substr(0, std::string(driver.param.file).find('.'));
                         });

}  // namespace
