// A DLL whose export sends a control code through DeviceIoControl: a seed for fuzz_scanner.
typedef void* HANDLE;
__declspec(dllimport) int __stdcall DeviceIoControl(HANDLE, unsigned, void*, unsigned, void*, unsigned, unsigned*, void*);
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned);
__declspec(dllexport) int __stdcall Start(void)
{
    unsigned returned = 0;
    return DeviceIoControl(GetStdHandle(0), 0x2D1400, 0, 0, 0, 0, &returned, 0);
}
