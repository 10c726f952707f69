/* The complete poclass.h of mingw-w64, and the power limit interface of Windows 11. */
#ifndef KMDF_POCLASS_H
#define KMDF_POCLASS_H

#include_next <poclass.h>

#ifdef __cplusplus
extern "C" {
#endif

DEFINE_GUID(GUID_DEVINTERFACE_POWER_LIMIT, 0x2ee55a7d, 0x3c9b, 0x44d2, 0x96, 0x72, 0x63, 0x4c, 0xd3, 0x51, 0x9c, 0x6d);
DEFINE_GUID(GUID_POWER_LIMIT_INTERFACE, 0x1b35d8b6, 0x3e13, 0x4b59, 0x8c, 0x29, 0x3a, 0x6b, 0x05, 0xd1, 0x7c, 0x44);

typedef NTSTATUS QUERY_POWER_LIMIT_ATTRIBUTES(PVOID Context, ULONG BufferCount, PVOID Buffer, PULONG AttributeCount);
typedef QUERY_POWER_LIMIT_ATTRIBUTES* PQUERY_POWER_LIMIT_ATTRIBUTES;
typedef NTSTATUS SET_POWER_LIMIT(PVOID Context, ULONG ValueCount, PVOID Values);
typedef SET_POWER_LIMIT* PSET_POWER_LIMIT;
typedef NTSTATUS QUERY_POWER_LIMIT(PVOID Context, ULONG ValueCount, PVOID Values);
typedef QUERY_POWER_LIMIT* PQUERY_POWER_LIMIT;

typedef struct _POWER_LIMIT_INTERFACE {
    USHORT Size;
    USHORT Version;
    PVOID Context;
    PINTERFACE_REFERENCE InterfaceReference;
    PINTERFACE_DEREFERENCE InterfaceDereference;
    ULONG DomainCount;
    PQUERY_POWER_LIMIT_ATTRIBUTES QueryAttributes;
    PSET_POWER_LIMIT SetPowerLimit;
    PQUERY_POWER_LIMIT QueryPowerLimit;
} POWER_LIMIT_INTERFACE, *PPOWER_LIMIT_INTERFACE;

#ifdef __cplusplus
}
#endif

#endif
