/* The resource hub's name for a connection of the kit's reshub.h: the path a driver opens
   to reach the controller behind a connection resource. */
#ifndef KMDF_RESHUB_H
#define KMDF_RESHUB_H

#include <ntstrsafe.h>

#define RESOURCE_HUB_DEVICE_NAME L"\\Device\\RESOURCE_HUB"
#define RESOURCE_HUB_ID_CHARS 16
#define RESOURCE_HUB_PATH_CHARS (sizeof(RESOURCE_HUB_DEVICE_NAME) / sizeof(WCHAR) + RESOURCE_HUB_ID_CHARS)
#define RESOURCE_HUB_PATH_SIZE (RESOURCE_HUB_PATH_CHARS * sizeof(WCHAR))

#define RESOURCE_HUB_CREATE_PATH_FROM_ID(RequestString, IdLowPart, IdHighPart)                                         \
    RtlUnicodeStringPrintf((RequestString), L"%s\\%08x%08x", RESOURCE_HUB_DEVICE_NAME, (ULONG)(IdHighPart),            \
                           (ULONG)(IdLowPart))

#endif
