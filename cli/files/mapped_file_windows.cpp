/*
 * Opens a file, checks its kind and size, then reads it into the caller's buffer up to
 * LargestReadFile or maps a view of it above that. A null file.view marks a read or empty file, so
 * UnmapFile releases only real views; a read file's bytes belong to buffer and last until it is
 * next changed.
 */
#include "files/mapped_file.h"

#include "files/wide_path.h"

#include <windows.h>

namespace {

int ReadWhole(HANDLE handle, std::size_t size, std::vector<std::uint8_t>& buffer)
{
    buffer.resize(size);
    for (std::size_t done = 0; done < size;) {
        DWORD count = 0;
        // The caller passes at most LargestReadFile (2 MiB), so the cast to DWORD loses nothing.
        if (ReadFile(handle, buffer.data() + done, static_cast<DWORD>(size - done), &count, nullptr) == 0) {
            return static_cast<int>(GetLastError());
        }
        // A read that succeeds with no bytes is at the end of the file, which is now shorter than
        // the size taken earlier.
        if (count == 0) {
            return FileShrank;
        }
        done += count;
    }
    return 0;
}

}  // namespace

int MapFile(const std::string& path, MappedFile& file, std::vector<std::uint8_t>& buffer)
{
    file = {nullptr, 0, nullptr};
    // Without FILE_SHARE_WRITE the open fails while another handle has write access, and new
    // writers are refused until this handle closes.
    HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return static_cast<int>(GetLastError());
    }
    LARGE_INTEGER size = {};
    // An empty file matches no branch below: it returns 0 with bytes null and size 0.
    int error = GetFileSizeEx(handle, &size) == 0 ? static_cast<int>(GetLastError()) : 0;
    if (error == 0 && GetFileType(handle) != FILE_TYPE_DISK) {
        error = NotARegularFile;
    } else if (error == 0 && static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) {
        error = FileTooLargeToMap;
    } else if (error == 0 && size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) <= LargestReadFile) {
        error = ReadWhole(handle, static_cast<std::size_t>(size.QuadPart), buffer);
        if (error == 0) {
            file = {buffer.data(), buffer.size(), nullptr};
        }
    } else if (error == 0 && size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr) {
            error = static_cast<int>(GetLastError());
        } else {
            void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view == nullptr) {
                // Taken before the CloseHandle calls, which could replace the thread's last error.
                const DWORD mapError = GetLastError();
                error = mapError == ERROR_NOT_ENOUGH_MEMORY ? FileTooLargeToMap : static_cast<int>(mapError);
            } else {
                file = {static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(size.QuadPart), view};
            }
            CloseHandle(mapping);  // the view keeps the mapping alive
        }
    }
    CloseHandle(handle);
    return error;
}

// Windows refuses to cut a file while a view of it is mapped (ERROR_USER_MAPPED_FILE), so a
// mapped file cannot shrink under the scan.
int UnmapFile(MappedFile& file)
{
    if (file.view != nullptr) {
        UnmapViewOfFile(file.view);
    }
    file = {nullptr, 0, nullptr};
    return 0;
}
