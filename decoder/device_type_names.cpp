#include "ioctl_decoder.h"

#include "device_type_name_list.h"

#include <algorithm>
#include <iterator>

const wchar_t* g_DeviceTypeNames[DeviceTypeNameCount];

void InitDeviceTypeNames()
{
    std::copy(std::begin(DeviceTypeNameList), std::end(DeviceTypeNameList), g_DeviceTypeNames);
}
