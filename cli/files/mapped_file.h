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

// Files mapped at once, at most: one a thread of a scan.
constexpr unsigned MostMappedAtOnce = 64;

// path in UTF-8. Returns 0, or the system's error code (SystemErrorText gives its words), or
// one of the errors below.
// buffer is reused from file to file and holds a read file's bytes until the next.
int MapFile(const std::string& path, MappedFile& file, std::vector<std::uint8_t>& buffer);
// Returns 0, or FileShrank when the file was cut while it was mapped: the pages it lost read
// as zeros rather than ending the process, and what was made of them must be dropped.
int UnmapFile(MappedFile& file);

constexpr int FileTooLargeToMap = -1;
// A directory, a pipe or a device: only a regular file is mapped.
constexpr int NotARegularFile = -2;
// Cut by someone else while it was read or mapped.
constexpr int FileShrank = -3;
constexpr int TooManyMapped = -4;

// The words for an error of MapFile.
std::string MapErrorText(int error);
