/*
 * Fills the table that DecodeIoctlValue indexes by device type minus one; until then its entries
 * are null.
 */
#include "ioctl_decoder.h"

#include "field_name_lists.h"

#include <algorithm>
#include <iterator>

const wchar_t* g_DeviceTypeNames[DeviceTypeNameCount];

void InitDeviceTypeNames()
{
    std::copy(std::begin(DeviceTypeNameList), std::end(DeviceTypeNameList), g_DeviceTypeNames);
}
