// A whole file mapped read-only into memory, so that a scan reads only the pages it needs:
// a sparse file of gigabytes costs no more than the headers it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MappedFile {
    const std::uint8_t* bytes;  // null for an empty file
    std::size_t size;
    void* view;  // what UnmapFile releases
};

// path in UTF-8. Returns 0, or the system's error code (SystemErrorText gives its words); a
// file larger than this process can map is refused with FileTooLargeToMap.
int MapFile(const std::string& path, MappedFile& file);
void UnmapFile(MappedFile& file);

constexpr int FileTooLargeToMap = -1;
// A directory, a pipe or a device: only a regular file is mapped.
constexpr int NotARegularFile = -2;

// The words for an error of MapFile.
std::string MapErrorText(int error);
