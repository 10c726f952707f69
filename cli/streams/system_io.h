// Reads and writes on the standard streams that lose nothing: interrupted calls are
// retried, a non-blocking descriptor is waited on, and every other failure comes back as
// the system's error code (errno, or GetLastError on Windows).
#pragma once

#include <cstddef>
#include <string>

// Writes all of data; returns 0, or the error that stopped it.
int WriteAll(int fd, const char* data, std::size_t size);

// Reads what is there, at least one byte unless the input has ended (count 0); returns 0,
// or the error that stopped it.
int ReadSome(int fd, char* buffer, std::size_t size, std::size_t& count);

// The system's own words for an error code from WriteAll or ReadSome.
std::string SystemErrorText(int error);

// Whether two descriptors may reach the same file, so that what is written to each must
// go out in the order it was written. True when it cannot be told.
bool MayBeSameFile(int first, int second);

// Opens a file named in UTF-8 for reading as a descriptor that ReadSome reads; returns 0, or
// the system's error code (a folder is refused as one, since reading it would fail later).
int OpenInputFile(const std::string& name, int& fd);
void CloseInputFile(int fd);
