/* The static stub every framework driver links, written anew: its entry point binds the
   driver to the framework through the loader, which fills the function table the
   framework's calls go through, then calls the driver's own entry; an unload the framework
   displaces runs before the driver unbinds. */
#include <ntddk.h>
#include <wdf.h>

typedef struct _KMDF_BIND_VERSION {
    ULONG Major;
    ULONG Minor;
    ULONG Build;
} KMDF_BIND_VERSION;

typedef struct _KMDF_BIND_INFO {
    ULONG Size;
    PWCHAR Component;
    KMDF_BIND_VERSION Version;
    ULONG FuncCount;
    WDFFUNC *FuncTable;
    PVOID Module;
} KMDF_BIND_INFO;

NTSTATUS NTAPI WdfVersionBind(PDRIVER_OBJECT, PUNICODE_STRING, KMDF_BIND_INFO *, PVOID *);
NTSTATUS NTAPI WdfVersionUnbind(PUNICODE_STRING, KMDF_BIND_INFO *, PVOID);
DRIVER_INITIALIZE DriverEntry;

const WDFFUNC *WdfFunctions;
PWDF_DRIVER_GLOBALS WdfDriverGlobals;
#if KMDF_VERSION_MINOR >= 25
/* What the framework's headers of 1.25 on read to learn that the framework running is older
   than the one built for. */
BOOLEAN WdfClientVersionHigherThanFramework;
ULONG WdfFunctionCount;
ULONG WdfStructureCount;
WDF_STRUCT_INFO WdfStructures;
#endif
volatile LONG KmdfWppEnabled;
GUID KmdfWppGuid = {0x6a2dc5a1, 0x3c71, 0x4d3e, {0x9b, 0x1f, 0x5e, 0x22, 0x7c, 0x40, 0x11, 0x8d}};

static WCHAR KmdfLibrary[] = L"KmdfLibrary";
KMDF_BIND_INFO WdfBindInfo = {
    sizeof(KMDF_BIND_INFO), KmdfLibrary, {1, KMDF_VERSION_MINOR, 0},
    WdfFunctionTableNumEntries, (WDFFUNC *)&WdfFunctions, NULL
};

/* The framework's no-op interface references, whose address drivers put in the interfaces
   they offer: the kit's library has their one copy. */
VOID WdfDeviceInterfaceReferenceNoOp(PVOID Context)
{
    UNREFERENCED_PARAMETER(Context);
}

VOID WdfDeviceInterfaceDereferenceNoOp(PVOID Context)
{
    UNREFERENCED_PARAMETER(Context);
}

static PDRIVER_UNLOAD KmdfDisplacedUnload;
static UNICODE_STRING KmdfRegistryPath;
static WCHAR KmdfRegistryBuffer[260];

static VOID NTAPI FxStubDriverUnload(PDRIVER_OBJECT DriverObject)
{
    if (KmdfDisplacedUnload != NULL)
        KmdfDisplacedUnload(DriverObject);
    WdfVersionUnbind(&KmdfRegistryPath, &WdfBindInfo, WdfDriverGlobals);
}

NTSTATUS NTAPI FxDriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath)
{
    NTSTATUS status;
    KmdfRegistryPath.Buffer = KmdfRegistryBuffer;
    KmdfRegistryPath.MaximumLength = sizeof(KmdfRegistryBuffer);
    RtlCopyUnicodeString(&KmdfRegistryPath, RegistryPath);
    status = WdfVersionBind(DriverObject, &KmdfRegistryPath, &WdfBindInfo, (PVOID *)&WdfDriverGlobals);
    if (!NT_SUCCESS(status))
        return status;
    status = DriverEntry(DriverObject, RegistryPath);
    if (!NT_SUCCESS(status)) {
        WdfVersionUnbind(&KmdfRegistryPath, &WdfBindInfo, WdfDriverGlobals);
        return status;
    }
    if (WdfDriverGlobals->DisplaceDriverUnload && DriverObject->DriverUnload != NULL) {
        KmdfDisplacedUnload = DriverObject->DriverUnload;
        DriverObject->DriverUnload = FxStubDriverUnload;
    }
    return status;
}
