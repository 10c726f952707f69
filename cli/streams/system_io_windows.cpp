#include "streams/system_io.h"

#include "files/wide_path.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Whole gigabytes at most a call, so that the count fits the interface's DWORD.
DWORD Chunk(std::size_t size)
{
    return size < 0x40000000 ? static_cast<DWORD>(size) : 0x40000000;
}

// A pipe in PIPE_NOWAIT mode answers at once, having moved nothing; there is no handle to
// wait on for it, so the wait is a short sleep before the next try.
void WaitForPipe()
{
    Sleep(1);
}

}  // namespace

int WriteAll(int fd, const char* data, std::size_t size)
{
    HANDLE handle = HandleOf(fd);
    while (size > 0) {
        DWORD written = 0;
        if (WriteFile(handle, data, Chunk(size), &written, nullptr) == 0) {
            return static_cast<int>(GetLastError());
        }
        if (written == 0) {
            WaitForPipe();
            continue;
        }
        data += written;
        size -= written;
    }
    return 0;
}

int ReadSome(int fd, char* buffer, std::size_t size, std::size_t& count)
{
    HANDLE handle = HandleOf(fd);
    for (;;) {
        DWORD read = 0;
        if (ReadFile(handle, buffer, Chunk(size), &read, nullptr) != 0) {
            count = read;
            return 0;
        }
        const DWORD error = GetLastError();
        // The writer of a pipe has closed it: that is the end of the input, not a failure.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            count = 0;
            return 0;
        }
        if (error == ERROR_NO_DATA) {
            WaitForPipe();
            continue;
        }
        return static_cast<int>(error);
    }
}

std::string SystemErrorText(int error)
{
    char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    return {text, length};
}

bool MayBeSameFile(int first, int second)
{
    HANDLE one = HandleOf(first);
    HANDLE other = HandleOf(second);
    const DWORD type = GetFileType(one);
    if (type != GetFileType(other)) {
        return false;
    }
    // Only files on disk say who they are; pipes and consoles of the same type may be one.
    BY_HANDLE_FILE_INFORMATION oneFile = {};
    BY_HANDLE_FILE_INFORMATION otherFile = {};
    if (type != FILE_TYPE_DISK || GetFileInformationByHandle(one, &oneFile) == 0 ||
        GetFileInformationByHandle(other, &otherFile) == 0) {
        return true;
    }
    return oneFile.dwVolumeSerialNumber == otherFile.dwVolumeSerialNumber &&
           oneFile.nFileIndexHigh == otherFile.nFileIndexHigh && oneFile.nFileIndexLow == otherFile.nFileIndexLow;
}

int OpenInputFile(const std::string& name, int& fd)
{
    HANDLE handle =
        CreateFileW(WidePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return static_cast<int>(GetLastError());
    }
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {  // the C runtime's table of descriptors is full, its one failure here
        CloseHandle(handle);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    return 0;
}

void CloseInputFile(int fd)
{
    _close(fd);
}
