// A driver whose dispatch routine switches on the control code: a seed for fuzz_scanner.
// The offsets are those of DRIVER_OBJECT, IRP and IO_STACK_LOCATION; make-seeds builds it.
#define WIDE (sizeof(void*) == 8)
static long __stdcall Dispatch(void* device, char* irp)
{
    (void)device;
    char* stack = *(char**)(irp + (WIDE ? 0xB8 : 0x60));
    switch (*(unsigned*)(stack + (WIDE ? 0x18 : 0x0C))) {
    case 0x222000: return 0;
    case 0x222004: return 1;
    case 0x222008: return 2;
    case 0x22200C: return 3;
    case 0x222010: return 5;
    case 0x222014: return 8;
    default: return (long)0xC0000010;
    }
}
long __stdcall DriverEntry(char* driver, void* path)
{
    (void)path;
    ((void**)(driver + (WIDE ? 0x70 : 0x38)))[14] = (void*)Dispatch;
    return 0;
}
