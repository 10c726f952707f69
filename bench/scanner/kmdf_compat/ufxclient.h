/* The USB function class extension's client interface of the kit's ufxclient.h, ufxbase.h
   and usbfnbase.h, as its documentation gives it; the class extension's functions are
   imports of ufx01000.sys here, where the kit's stub binds them through a table. */
#ifndef KMDF_UFXCLIENT_H
#define KMDF_UFXCLIENT_H

#include <ntddk.h>
#include <usbspec.h>
#include <wdf.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum _USBFN_PORT_TYPE {
    UsbfnUnknownPort = 0,
    UsbfnStandardDownstreamPort,
    UsbfnChargingDownstreamPort,
    UsbfnDedicatedChargingPort,
    UsbfnInvalidDedicatedChargingPort,
    UsbfnProprietaryDedicatedChargingPort,
    UsbfnPortTypeMaximum
} USBFN_PORT_TYPE,
    *PUSBFN_PORT_TYPE;

typedef enum _USBFN_DEVICE_STATE {
    UsbfnDeviceStateMinimum = 0,
    UsbfnDeviceStateAttached,
    UsbfnDeviceStateDefault,
    UsbfnDeviceStateDetached,
    UsbfnDeviceStateAddressed,
    UsbfnDeviceStateConfigured,
    UsbfnDeviceStateSuspended,
    UsbfnDeviceStateStateMaximum
} USBFN_DEVICE_STATE,
    *PUSBFN_DEVICE_STATE;

/* The USB 3 link states, which mingw-w64's usbspec.h has not. */
#ifndef USB_LINK_STATE_U0
#define USB_LINK_STATE_U0 0x00
#define USB_LINK_STATE_U1 0x01
#define USB_LINK_STATE_U2 0x02
#define USB_LINK_STATE_U3 0x03
#define USB_LINK_STATE_SS_DISABLED 0x04
#define USB_LINK_STATE_RX_DETECT 0x05
#define USB_LINK_STATE_SS_INACTIVE 0x06
#define USB_LINK_STATE_POLLING 0x07
#define USB_LINK_STATE_RECOVERY 0x08
#define USB_LINK_STATE_HOT_RESET 0x09
#define USB_LINK_STATE_COMPLIANCE_MODE 0x0A
#define USB_LINK_STATE_LOOPBACK 0x0B
#define USB_LINK_STATE_RESUME_RESET 0x0F
#endif

typedef struct UFXDEVICE__* UFXDEVICE;
typedef struct UFXENDPOINT__* UFXENDPOINT;
typedef struct _UFXENDPOINT_INIT* PUFXENDPOINT_INIT;

typedef VOID EVT_UFX_DEVICE_HOST_CONNECT(UFXDEVICE Device);
typedef EVT_UFX_DEVICE_HOST_CONNECT* PFN_UFX_DEVICE_HOST_CONNECT;
typedef VOID EVT_UFX_DEVICE_HOST_DISCONNECT(UFXDEVICE Device);
typedef EVT_UFX_DEVICE_HOST_DISCONNECT* PFN_UFX_DEVICE_HOST_DISCONNECT;
typedef VOID EVT_UFX_DEVICE_ADDRESSED(UFXDEVICE Device, USHORT DeviceAddress);
typedef EVT_UFX_DEVICE_ADDRESSED* PFN_UFX_DEVICE_ADDRESSED;
typedef NTSTATUS EVT_UFX_DEVICE_ENDPOINT_ADD(UFXDEVICE Device, const PUSB_ENDPOINT_DESCRIPTOR EndpointDescriptor,
                                             PUFXENDPOINT_INIT EndpointInit);
typedef EVT_UFX_DEVICE_ENDPOINT_ADD* PFN_UFX_DEVICE_ENDPOINT_ADD;
typedef VOID EVT_UFX_DEVICE_DEFAULT_ENDPOINT_ADD(UFXDEVICE Device, USHORT MaxPacketSize,
                                                 PUFXENDPOINT_INIT EndpointInit);
typedef EVT_UFX_DEVICE_DEFAULT_ENDPOINT_ADD* PFN_UFX_DEVICE_DEFAULT_ENDPOINT_ADD;
typedef VOID EVT_UFX_DEVICE_USB_STATE_CHANGE(UFXDEVICE Device, USBFN_DEVICE_STATE NewState);
typedef EVT_UFX_DEVICE_USB_STATE_CHANGE* PFN_UFX_DEVICE_USB_STATE_CHANGE;
typedef VOID EVT_UFX_DEVICE_PORT_CHANGE(UFXDEVICE Device, USBFN_PORT_TYPE NewPort);
typedef EVT_UFX_DEVICE_PORT_CHANGE* PFN_UFX_DEVICE_PORT_CHANGE;
typedef VOID EVT_UFX_DEVICE_PORT_DETECT(UFXDEVICE Device);
typedef EVT_UFX_DEVICE_PORT_DETECT* PFN_UFX_DEVICE_PORT_DETECT;
typedef VOID EVT_UFX_DEVICE_REMOTE_WAKEUP_SIGNAL(UFXDEVICE Device);
typedef EVT_UFX_DEVICE_REMOTE_WAKEUP_SIGNAL* PFN_UFX_DEVICE_REMOTE_WAKEUP_SIGNAL;
typedef VOID EVT_UFX_DEVICE_TEST_MODE_SET(UFXDEVICE Device, ULONG TestMode);
typedef EVT_UFX_DEVICE_TEST_MODE_SET* PFN_UFX_DEVICE_TEST_MODE_SET;
typedef VOID EVT_UFX_DEVICE_SUPER_SPEED_POWER_FEATURE(UFXDEVICE Device, USHORT Feature, BOOLEAN Set);
typedef EVT_UFX_DEVICE_SUPER_SPEED_POWER_FEATURE* PFN_UFX_DEVICE_SUPER_SPEED_POWER_FEATURE;
typedef VOID EVT_UFX_DEVICE_PROPRIETARY_CHARGER_SET_PROPERTY(UFXDEVICE Device, PVOID Property);
typedef EVT_UFX_DEVICE_PROPRIETARY_CHARGER_SET_PROPERTY* PFN_UFX_DEVICE_PROPRIETARY_CHARGER_SET_PROPERTY;
typedef VOID EVT_UFX_ENDPOINT_RESET(UFXENDPOINT Endpoint);
typedef EVT_UFX_ENDPOINT_RESET* PFN_UFX_ENDPOINT_RESET;

typedef struct _UFX_DEVICE_CALLBACKS {
    ULONG Size;
    PFN_UFX_DEVICE_HOST_CONNECT EvtDeviceHostConnect;
    PFN_UFX_DEVICE_HOST_DISCONNECT EvtDeviceHostDisconnect;
    PFN_UFX_DEVICE_ADDRESSED EvtDeviceAddressed;
    PFN_UFX_DEVICE_ENDPOINT_ADD EvtDeviceEndpointAdd;
    PFN_UFX_DEVICE_DEFAULT_ENDPOINT_ADD EvtDeviceDefaultEndpointAdd;
    PFN_UFX_DEVICE_USB_STATE_CHANGE EvtDeviceUsbStateChange;
    PFN_UFX_DEVICE_PORT_CHANGE EvtDevicePortChange;
    PFN_UFX_DEVICE_PORT_DETECT EvtDevicePortDetect;
    PFN_UFX_DEVICE_REMOTE_WAKEUP_SIGNAL EvtDeviceRemoteWakeupSignal;
    PFN_UFX_DEVICE_TEST_MODE_SET EvtDeviceTestModeSet;
    PFN_UFX_DEVICE_SUPER_SPEED_POWER_FEATURE EvtDeviceSuperSpeedPowerFeature;
    PVOID EvtDeviceProprietaryChargerSetProperty;
    PVOID EvtDeviceProprietaryChargerResetDevice;
    PVOID EvtDeviceProprietaryChargerDetect;
} UFX_DEVICE_CALLBACKS, *PUFX_DEVICE_CALLBACKS;

FORCEINLINE VOID UFX_DEVICE_CALLBACKS_INIT(PUFX_DEVICE_CALLBACKS Callbacks)
{
    RtlZeroMemory(Callbacks, sizeof(UFX_DEVICE_CALLBACKS));
    Callbacks->Size = sizeof(UFX_DEVICE_CALLBACKS);
}

typedef struct _UFX_DEVICE_CAPABILITIES {
    ULONG Size;
    USB_DEVICE_SPEED MaxSpeed;
    ULONG RemoteWakeSignalDelay;
    USHORT InEndpointBitmap;
    USHORT OutEndpointBitmap;
} UFX_DEVICE_CAPABILITIES, *PUFX_DEVICE_CAPABILITIES;

FORCEINLINE VOID UFX_DEVICE_CAPABILITIES_INIT(PUFX_DEVICE_CAPABILITIES Capabilities)
{
    RtlZeroMemory(Capabilities, sizeof(UFX_DEVICE_CAPABILITIES));
    Capabilities->Size = sizeof(UFX_DEVICE_CAPABILITIES);
}

typedef struct _UFX_ENDPOINT_CALLBACKS {
    ULONG Size;
    PFN_UFX_ENDPOINT_RESET EvtEndpointReset;
} UFX_ENDPOINT_CALLBACKS, *PUFX_ENDPOINT_CALLBACKS;

FORCEINLINE VOID UFX_ENDPOINT_CALLBACKS_INIT(PUFX_ENDPOINT_CALLBACKS Callbacks)
{
    RtlZeroMemory(Callbacks, sizeof(UFX_ENDPOINT_CALLBACKS));
    Callbacks->Size = sizeof(UFX_ENDPOINT_CALLBACKS);
}

typedef struct _UFX_HARDWARE_FAILURE_CONTEXT {
    ULONG Size;
    ULONG ExceptionCode;
    ULONG Data[ANYSIZE_ARRAY];
} UFX_HARDWARE_FAILURE_CONTEXT, *PUFX_HARDWARE_FAILURE_CONTEXT;

/* The class extension's own internal code of its endpoints' command queues (ufxbase.h). */
#define IOCTL_INTERNAL_USBFN_DESCRIPTOR_UPDATE                                                                         \
    CTL_CODE(FILE_DEVICE_BUS_EXTENDER, 0x100, METHOD_IN_DIRECT, FILE_READ_DATA | FILE_WRITE_DATA)

NTSTATUS NTAPI UfxFdoInit(WDFDRIVER WdfDriver, PWDFDEVICE_INIT DeviceInit, PWDF_OBJECT_ATTRIBUTES FdoAttributes);
NTSTATUS NTAPI UfxDeviceCreate(WDFDEVICE WdfDevice, PUFX_DEVICE_CALLBACKS Callbacks,
                               PUFX_DEVICE_CAPABILITIES DeviceCapabilities, PWDF_OBJECT_ATTRIBUTES Attributes,
                               UFXDEVICE* UfxDevice);
BOOLEAN NTAPI UfxDeviceIoControl(UFXDEVICE UfxDevice, WDFREQUEST Request, size_t OutputBufferLength,
                                 size_t InputBufferLength, ULONG IoControlCode);
BOOLEAN NTAPI UfxDeviceIoInternalControl(UFXDEVICE UfxDevice, WDFREQUEST Request, size_t OutputBufferLength,
                                         size_t InputBufferLength, ULONG IoControlCode);
VOID NTAPI UfxDeviceNotifyHardwareReady(UFXDEVICE UfxDevice);
VOID NTAPI UfxDeviceNotifyAttach(UFXDEVICE UfxDevice);
VOID NTAPI UfxDeviceNotifyDetach(UFXDEVICE UfxDevice);
VOID NTAPI UfxDeviceNotifyReset(UFXDEVICE UfxDevice, USB_DEVICE_SPEED DeviceSpeed);
VOID NTAPI UfxDeviceNotifySuspend(UFXDEVICE UfxDevice);
VOID NTAPI UfxDeviceNotifyResume(UFXDEVICE UfxDevice);
VOID NTAPI UfxDeviceNotifyHardwareFailure(UFXDEVICE UfxDevice, PUFX_HARDWARE_FAILURE_CONTEXT HardwareFailureContext);
VOID NTAPI UfxDeviceEventComplete(UFXDEVICE UfxDevice, NTSTATUS Status);
VOID NTAPI UfxDevicePortDetectComplete(UFXDEVICE UfxDevice, USBFN_PORT_TYPE PortType);
NTSTATUS NTAPI UfxEndpointCreate(UFXDEVICE UfxDevice, PUFXENDPOINT_INIT EndpointInit, PWDF_OBJECT_ATTRIBUTES Attributes,
                                 PWDF_IO_QUEUE_CONFIG TransferQueueConfig,
                                 PWDF_OBJECT_ATTRIBUTES TransferQueueAttributes,
                                 PWDF_IO_QUEUE_CONFIG CommandQueueConfig, PWDF_OBJECT_ATTRIBUTES CommandQueueAttributes,
                                 UFXENDPOINT* UfxEndpoint);
WDFQUEUE NTAPI UfxEndpointGetTransferQueue(UFXENDPOINT UfxEndpoint);
WDFQUEUE NTAPI UfxEndpointGetCommandQueue(UFXENDPOINT UfxEndpoint);
VOID NTAPI UfxEndpointInitSetEventCallbacks(PUFXENDPOINT_INIT EndpointInit, PUFX_ENDPOINT_CALLBACKS Callbacks);
VOID NTAPI UfxEndpointNotifySetup(UFXENDPOINT Endpoint, PUSB_DEFAULT_PIPE_SETUP_PACKET Setup);

#ifdef __cplusplus
}
#endif

#endif
