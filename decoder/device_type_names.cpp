#include "ioctl_decoder.h"

#include <algorithm>
#include <iterator>

const wchar_t* g_DeviceTypeNames[DeviceTypeNameCount];

namespace {

// The driver kit's FILE_DEVICE_ constants without their prefix, from device type 1 on.
constexpr const wchar_t* DeviceTypeNames[] = {
    L"BEEP",
    L"CD_ROM",
    L"CD_ROM_FILE_SYSTEM",
    L"CONTROLLER",
    L"DATALINK",
    L"DFS",
    L"DISK",
    L"DISK_FILE_SYSTEM",
    L"FILE_SYSTEM",
    L"INPORT_PORT",
    L"KEYBOARD",
    L"MAILSLOT",
    L"MIDI_IN",
    L"MIDI_OUT",
    L"MOUSE",
    L"MULTI_UNC_PROVIDER",
    L"NAMED_PIPE",
    L"NETWORK",
    L"NETWORK_BROWSER",
    L"NETWORK_FILE_SYSTEM",
    L"NULL",
    L"PARALLEL_PORT",
    L"PHYSICAL_NETCARD",
    L"PRINTER",
    L"SCANNER",
    L"SERIAL_MOUSE_PORT",
    L"SERIAL_PORT",
    L"SCREEN",
    L"SOUND",
    L"STREAMS",
    L"TAPE",
    L"TAPE_FILE_SYSTEM",
    L"TRANSPORT",
    L"UNKNOWN",
    L"VIDEO",
    L"VIRTUAL_DISK",
    L"WAVE_IN",
    L"WAVE_OUT",
    L"8042_PORT",
    L"NETWORK_REDIRECTOR",
    L"BATTERY",
    L"BUS_EXTENDER",
    L"MODEM",
    L"VDM",
    L"MASS_STORAGE",
    L"SMB",
    L"KS",
    L"CHANGER",
    L"SMARTCARD",
    L"ACPI",
    L"DVD",
    L"FULLSCREEN_VIDEO",
    L"DFS_FILE_SYSTEM",
    L"DFS_VOLUME",
};
static_assert(std::size(DeviceTypeNames) == DeviceTypeNameCount);

}  // namespace

void InitDeviceTypeNames()
{
    std::copy(std::begin(DeviceTypeNames), std::end(DeviceTypeNames), g_DeviceTypeNames);
}
