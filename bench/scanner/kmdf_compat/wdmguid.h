/* mingw-w64's wdmguid.h, and the reset interface's GUID it has not; defined where the driver
   includes it after initguid.h, as the kit's. */
#ifndef KMDF_WDMGUID_H
#define KMDF_WDMGUID_H

#include_next <wdmguid.h>

DEFINE_GUID(GUID_DEVICE_RESET_INTERFACE_STANDARD, 0x649fdf26, 0x3bc0, 0x4813, 0xad, 0x24, 0x7e, 0x0c, 0x1e, 0xda, 0x3f,
            0xa3);

#endif
