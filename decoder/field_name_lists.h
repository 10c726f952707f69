// The names behind g_DeviceTypeNames, AccessNames and MethodNames as compile-time data, for
// tables built from them. Only the decoder's own definitions point at these texts: a string
// used from two files need not have one address.
#pragma once

#include "ioctl_decoder.h"

// The driver kit's FILE_DEVICE_ constants without their prefix, from device type 1 on.
inline constexpr const wchar_t* DeviceTypeNameList[DeviceTypeNameCount] = {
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
// Sized by the count, so a missing name would be null: the last one must be there.
static_assert(DeviceTypeNameList[DeviceTypeNameCount - 1] != nullptr);

inline constexpr const wchar_t* AccessNameList[4] = {
    L"FILE_ANY_ACCESS",
    L"FILE_READ_ACCESS",
    L"FILE_WRITE_ACCESS",
    L"FILE_WRITE_ACCESS | FILE_READ_ACCESS",
};

inline constexpr const wchar_t* MethodNameList[4] = {
    L"METHOD_BUFFERED",
    L"METHOD_IN_DIRECT",
    L"METHOD_OUT_DIRECT",
    L"METHOD_NEITHER",
};
