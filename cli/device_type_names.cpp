/*
 * Maps device type numbers to names and steps through the types that have one. Types from 1 to
 * DeviceTypeNameCount are looked up in the decoder's g_DeviceTypeNames, the ones after that in an
 * array built here at compile time, and UsbScanDeviceType stands alone above both.
 * NextNamedDeviceType asks DeviceTypeName about its candidates, so the two agree on what has a
 * name.
 */
#include "ioctl_code.h"

#include "ioctl_decoder.h"

#include <array>

namespace {

struct NamedDeviceType {
    std::uint16_t type;
    const wchar_t* name;
};

// The device types later SDKs define beyond the decoder's table; 0x3C, 0x3D and 0x4A to
// 0x4F have no name.
constexpr NamedDeviceType NewerDeviceTypes[] = {
    {0x37, L"SERENUM"},
    {0x38, L"TERMSRV"},
    {0x39, L"KSEC"},
    {0x3A, L"FIPS"},
    {0x3B, L"INFINIBAND"},
    {0x3E, L"VMBUS"},
    {0x3F, L"CRYPT_PROVIDER"},
    {0x40, L"WPD"},
    {0x41, L"BLUETOOTH"},
    {0x42, L"MT_COMPOSITE"},
    {0x43, L"MT_TRANSPORT"},
    {0x44, L"BIOMETRIC"},
    {0x45, L"PMI"},
    {0x46, L"EHSTOR"},
    {0x47, L"DEVAPI"},
    {0x48, L"GPIO"},
    {0x49, L"USBEX"},
    {0x50, L"CONSOLE"},
    {0x51, L"NFP"},
    {0x52, L"SYSENV"},
    {0x53, L"VIRTUAL_BLOCK"},
    {0x54, L"POINT_OF_SERVICE"},
    {0x55, L"STORAGE_REPLICATION"},
    {0x56, L"TRUST_ENV"},
    {0x57, L"UCM"},
    {0x58, L"UCMTCPCI"},
    {0x59, L"PERSISTENT_MEMORY"},
    {0x5A, L"NVDIMM"},
    {0x5B, L"HOLOGRAPHIC"},
    {0x5C, L"SDFXHCI"},
    {0x5D, L"UCMUCSI"},
    {0x5E, L"PRM"},
    {0x5F, L"EVENT_COLLECTOR"},
    {0x60, L"USB4"},
    {0x61, L"SOUNDWIRE"},
    {0x62, L"FABRIC_NVME"},
    {0x63, L"SVM"},
    {0x64, L"HARDWARE_ACCELERATOR"},
    {0x65, L"I3C"},
};

// The decoder's names start at type 1, so its last type equals its count and the newer ones begin
// one above.
constexpr std::uint16_t FirstNewerDeviceType = DeviceTypeNameCount + 1;

// The same names indexed by type, for a lookup per decoded code.
constexpr auto NewerDeviceTypeNames = [] {
    // Value-initialized, so a gap such as 0x3C stays null, which DeviceTypeName passes on as no
    // name.
    std::array<const wchar_t*, LastNamedDeviceType - FirstNewerDeviceType + 1> names{};
    for (const NamedDeviceType& entry : NewerDeviceTypes) {
        // Runs in a constant expression, so an entry outside the array's range fails the build.
        names[entry.type - FirstNewerDeviceType] = entry.name;
    }
    return names;
}();

}  // namespace

const wchar_t* DeviceTypeName(std::uint16_t deviceType)
{
    // Type 0 must not get in here: its index would be -1.
    if (deviceType >= 1 && deviceType <= DeviceTypeNameCount) {
        return g_DeviceTypeNames[deviceType - 1];
    }
    if (deviceType >= FirstNewerDeviceType && deviceType <= LastNamedDeviceType) {
        return NewerDeviceTypeNames[deviceType - FirstNewerDeviceType];
    }
    return deviceType == UsbScanDeviceType ? L"USB_SCAN" : nullptr;
}

std::uint16_t NextNamedDeviceType(std::uint16_t type)
{
    // From 0xFFFF the cast wraps to 0, and next > type then ends the loop at once.
    for (auto next = static_cast<std::uint16_t>(type + 1); next > type && next <= LastNamedDeviceType; ++next) {
        if (DeviceTypeName(next) != nullptr) {
            return next;
        }
    }
    return type < UsbScanDeviceType ? UsbScanDeviceType : 0;
}
