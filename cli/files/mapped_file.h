// A whole file in memory: read into the caller's buffer when it is small, mapped read-only
// otherwise, so that a scan touches only the pages it needs and a sparse file of gigabytes
// costs no more than the headers it holds. Small files are read because undoing a mapping
// interrupts every other thread of the process to flush its address translations, which,
// with a thread a processor scanning hundreds of small files, costs more than the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Files up to this size are read rather than mapped.
constexpr std::size_t LargestReadFile = std::size_t{2} * 1024 * 1024;

struct MappedFile {
    const std::uint8_t* bytes;  // null for an empty file
    std::size_t size;
    void* view;  // what UnmapFile releases
};

// path in UTF-8. Returns 0, or the system's error code (SystemErrorText gives its words); a
// file larger than this process can map is refused with FileTooLargeToMap.
// buffer is reused from file to file and holds a read file's bytes until the next.
int MapFile(const std::string& path, MappedFile& file, std::vector<std::uint8_t>& buffer);
void UnmapFile(MappedFile& file);

constexpr int FileTooLargeToMap = -1;
// A directory, a pipe or a device: only a regular file is mapped.
constexpr int NotARegularFile = -2;

// The words for an error of MapFile.
std::string MapErrorText(int error);
