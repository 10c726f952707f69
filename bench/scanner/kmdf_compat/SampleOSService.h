/* The TrEE sample's own interface header, which the samples tree does not hold: its two
   services' interfaces (by the GUIDs its source spells out) and their functions' numbers,
   which are ours. */
#ifndef KMDF_SAMPLEOSSERVICE_H
#define KMDF_SAMPLEOSSERVICE_H

DEFINE_GUID(GUID_ECHO_SERVICE, 0x33C7FF13, 0x50B0, 0x454A, 0x8B, 0xEB, 0xF7, 0x3E, 0xED, 0x6C, 0x0A, 0xF9);
DEFINE_GUID(GUID_KERNEL_MEMORY_SERVICE, 0xD28698A4, 0x3B07, 0x4F34, 0xB6, 0x5E, 0xAE, 0x3D, 0xA6, 0xAC, 0xF2, 0xAC);

#define ECHO_SERVICE_ECHO 1
#define ECHO_SERVICE_REPEAT 2
#define ECHO_SERVICE_REVERSE 3

#define KERNEL_MEMORY_SERVICE_GET_SAFE_RANGE 1
#define KERNEL_MEMORY_SERVICE_WRITE_BYTE 2
#define KERNEL_MEMORY_SERVICE_READ_BYTE 3

typedef struct _KERNEL_MEMORY_SAFE_RANGE {
    ULONG64 Base;
    ULONG64 Length;
} KERNEL_MEMORY_SAFE_RANGE, *PKERNEL_MEMORY_SAFE_RANGE;

typedef struct _KERNEL_MEMORY_WRITE_BYTE {
    ULONG64 Address;
    UCHAR Value;
} KERNEL_MEMORY_WRITE_BYTE, *PKERNEL_MEMORY_WRITE_BYTE;

#endif
