// The names of device types: the decoder's 54, those later SDKs define up to
// LastNamedDeviceType, and the vendor range's one public name.
#pragma once

#include "field_name_lists.h"
#include "fields/field_names.h"

#include <array>
#include <cstdint>
#include <string_view>

constexpr std::uint16_t LastNamedDeviceType = 0x65;
// The headers give the still imaging driver's type, 0x8000, the only name above 0x65.
constexpr std::uint16_t UsbScanDeviceType = 0x8000;

struct NewerDeviceType {
    std::uint16_t type;
    std::string_view name;
};

// The device types later SDKs define beyond the decoder's table; 0x3C, 0x3D and 0x4A to
// 0x4F have no name.
inline constexpr NewerDeviceType NewerDeviceTypes[] = {
    {0x37, "SERENUM"},
    {0x38, "TERMSRV"},
    {0x39, "KSEC"},
    {0x3A, "FIPS"},
    {0x3B, "INFINIBAND"},
    {0x3E, "VMBUS"},
    {0x3F, "CRYPT_PROVIDER"},
    {0x40, "WPD"},
    {0x41, "BLUETOOTH"},
    {0x42, "MT_COMPOSITE"},
    {0x43, "MT_TRANSPORT"},
    {0x44, "BIOMETRIC"},
    {0x45, "PMI"},
    {0x46, "EHSTOR"},
    {0x47, "DEVAPI"},
    {0x48, "GPIO"},
    {0x49, "USBEX"},
    {0x50, "CONSOLE"},
    {0x51, "NFP"},
    {0x52, "SYSENV"},
    {0x53, "VIRTUAL_BLOCK"},
    {0x54, "POINT_OF_SERVICE"},
    {0x55, "STORAGE_REPLICATION"},
    {0x56, "TRUST_ENV"},
    {0x57, "UCM"},
    {0x58, "UCMTCPCI"},
    {0x59, "PERSISTENT_MEMORY"},
    {0x5A, "NVDIMM"},
    {0x5B, "HOLOGRAPHIC"},
    {0x5C, "SDFXHCI"},
    {0x5D, "UCMUCSI"},
    {0x5E, "PRM"},
    {0x5F, "EVENT_COLLECTOR"},
    {0x60, "USB4"},
    {0x61, "SOUNDWIRE"},
    {0x62, "FABRIC_NVME"},
    {0x63, "SVM"},
    {0x64, "HARDWARE_ACCELERATOR"},
    {0x65, "I3C"},
};

// Indexed by type up to LastNamedDeviceType; empty where a type has no name.
inline constexpr auto DeviceTypeNameTexts = [] {
    std::array<FieldName, LastNamedDeviceType + 1> names{};
    for (std::size_t i = 0; i < DeviceTypeNameCount; ++i) {
        names[i + 1] = FixedTextOf<FieldNameCapacity>(DeviceTypeNameList[i]);
    }
    for (const NewerDeviceType& newer : NewerDeviceTypes) {
        Append(names[newer.type], newer.name);
    }
    return names;
}();

inline constexpr FieldName UsbScanName = FixedTextOf<FieldNameCapacity>("USB_SCAN");

// The name without its FILE_DEVICE_ prefix; empty for the gaps and the rest.
constexpr std::string_view DeviceTypeName(std::uint16_t deviceType)
{
    if (deviceType <= LastNamedDeviceType) {
        return TextOf(DeviceTypeNameTexts[deviceType]);
    }
    return deviceType == UsbScanDeviceType ? TextOf(UsbScanName) : std::string_view{};
}

// The named device type after type, in type order; 0 after the last. 0 gives the first.
std::uint16_t NextNamedDeviceType(std::uint16_t type);
