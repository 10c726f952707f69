/*
 * Checks the name that DeviceTypeName gives for single device type values, with an empty name
 * where a value has none.
 */
#include "fields/device_types.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(IoctlCode, NamesEveryNewerDeviceTypeAtItsValueAndLeavesTheGapsNumbers)
{
    // The rows run without a break from 0x36 to 0x66, so a name moved by one place fails at its
    // own value. Empty names mark the gaps, such as 0x3C and 0x4A to 0x4F, and the values just
    // past the ends: 0x66 after I3C, and 0x7FFF and 0x8001 on either side of USB_SCAN.
    const struct {
        std::uint16_t type;
        const char* name;
    } cases[] = {
        {0x00, ""},
        {0x01, "BEEP"},
        {0x36, "DFS_VOLUME"},
        {0x37, "SERENUM"},
        {0x38, "TERMSRV"},
        {0x39, "KSEC"},
        {0x3A, "FIPS"},
        {0x3B, "INFINIBAND"},
        {0x3C, ""},
        {0x3D, ""},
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
        {0x4A, ""},
        {0x4B, ""},
        {0x4C, ""},
        {0x4D, ""},
        {0x4E, ""},
        {0x4F, ""},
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
        {0x66, ""},
        {0x7FFF, ""},
        {0x8000, "USB_SCAN"},
        {0x8001, ""},
        {0xFFFF, ""},
    };
    for (const auto& c : cases) {
        // The type is an integer and is printed in decimal, so a failure at 0x8000 is traced as
        // device type 32768.
        SCOPED_TRACE(testing::Message() << "device type " << c.type);
        EXPECT_EQ(DeviceTypeName(c.type), c.name);
    }
}

}  // namespace
