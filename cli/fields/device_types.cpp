/*
 * Steps upward over types without a name, then jumps from the listed range to UsbScanDeviceType; 0
 * ends the walk.
 */
#include "fields/device_types.h"

std::uint16_t NextNamedDeviceType(std::uint16_t type)
{
    for (auto next = static_cast<std::uint16_t>(type + 1); next > type && next <= LastNamedDeviceType; ++next) {
        if (!DeviceTypeName(next).empty()) {
            return next;
        }
    }
    return type < UsbScanDeviceType ? UsbScanDeviceType : 0;
}
