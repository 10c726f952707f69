/* mingw-w64's usbdlib.h, and the client contract interface of Windows 8. */
#ifndef KMDF_USBDLIB_H
#define KMDF_USBDLIB_H

#include_next <usbdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

DECLARE_HANDLE(USBD_HANDLE);

#define USBD_CLIENT_CONTRACT_VERSION_INVALID 0xFFFFFFFF
#define USBD_CLIENT_CONTRACT_VERSION_602 0x602

DEFINE_GUID(GUID_USB_CAPABILITY_CHAINED_MDLS, 0x1064bd11, 0xacc5, 0x4d24, 0x95, 0x96, 0x1e, 0x3f, 0x2d, 0x1e, 0x30,
            0x91);
DEFINE_GUID(GUID_USB_CAPABILITY_STATIC_STREAMS, 0x3e5eb4d4, 0x9e3d, 0x4744, 0xa8, 0xae, 0x32, 0x2a, 0xf4, 0xa9, 0x0a,
            0xe8);
DEFINE_GUID(GUID_USB_CAPABILITY_SELECTIVE_SUSPEND, 0x76a9e4d8, 0x1b82, 0x4b45, 0xb3, 0x15, 0x1d, 0xd6, 0x2c, 0x49, 0x10,
            0xe7);
DEFINE_GUID(GUID_USB_CAPABILITY_FUNCTION_SUSPEND, 0x1cfbf1b2, 0x7a92, 0x49b2, 0xb2, 0x06, 0x6e, 0x91, 0xcb, 0x48, 0x1e,
            0x43);
DEFINE_GUID(GUID_USB_CAPABILITY_DEVICE_CONNECTION_HIGH_SPEED_COMPATIBLE, 0xf8a0c6a2, 0x5d7d, 0x4c48, 0x93, 0x5c, 0x05,
            0x94, 0xf1, 0x0c, 0x92, 0x5f);
DEFINE_GUID(GUID_USB_CAPABILITY_DEVICE_CONNECTION_SUPER_SPEED_COMPATIBLE, 0x3f73fc7e, 0xf0b9, 0x4ea6, 0xa7, 0x6f, 0x65,
            0x6d, 0x14, 0x8e, 0x1d, 0xa4);

NTSTATUS NTAPI USBD_CreateHandle(PDEVICE_OBJECT DeviceObject, PDEVICE_OBJECT TargetDeviceObject,
                                 ULONG USBDClientContractVersion, ULONG PoolTag, USBD_HANDLE* USBDHandle);
VOID NTAPI USBD_CloseHandle(USBD_HANDLE USBDHandle);
NTSTATUS NTAPI USBD_QueryUsbCapability(USBD_HANDLE USBDHandle, const GUID* CapabilityType, ULONG OutputBufferLength,
                                       PUCHAR OutputBuffer, PULONG ResultLength);
NTSTATUS NTAPI USBD_UrbAllocate(USBD_HANDLE USBDHandle, PURB* Urb);
VOID NTAPI USBD_UrbFree(USBD_HANDLE USBDHandle, PURB Urb);
NTSTATUS NTAPI USBD_IsochUrbAllocate(USBD_HANDLE USBDHandle, ULONG NumberOfIsochPacket, PURB* Urb);

#ifdef __cplusplus
}
#endif

#endif
