// A small PE image built field by field, for the tests of the loader and of what reads the
// image after it: headers, .text at 0x1000 and .rdata at 0x2000, each part at a fixed place.
#pragma once

#include "pe/pe_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Where the test image keeps its parts: headers, .text at 0x1000 and .rdata at 0x2000,
// whose raw data starts at RdataRaw; every directory lives in .rdata.
constexpr std::size_t NewHeader = 0x40;
constexpr std::size_t Coff = NewHeader + 4;
constexpr std::size_t Optional = Coff + 20;
constexpr std::uint32_t TextRva = 0x1000;
constexpr std::uint32_t TextRaw = 0x200;
constexpr std::uint32_t RdataRva = 0x2000;
constexpr std::uint32_t RdataRaw = 0x400;
constexpr std::uint32_t RdataSize = 0x400;
constexpr std::size_t FileSize = RdataRaw + RdataSize;
constexpr std::uint32_t ImageSize = 0x3000;
// Offsets inside .rdata.
constexpr std::uint32_t ImportsAt = 0x000;
constexpr std::uint32_t LookupAt = 0x040;
constexpr std::uint32_t IatAt = 0x080;
constexpr std::uint32_t DllNameAt = 0x100;
constexpr std::uint32_t HintNameAt = 0x110;
constexpr std::uint32_t ExportsAt = 0x140;
constexpr std::uint32_t ExportAddressesAt = 0x180;
constexpr std::uint32_t ExportNamesAt = 0x190;
constexpr std::uint32_t ExportOrdinalsAt = 0x198;
constexpr std::uint32_t ExportNameAt = 0x1A0;
constexpr std::uint32_t ExceptionAt = 0x200;
constexpr std::uint32_t XdataAt = 0x220;  // ARM64's unwind record, after its exception entries
constexpr std::uint32_t RelocationsAt = 0x240;
constexpr std::uint32_t DelayImportsAt = 0x280;
constexpr std::uint32_t DelayIatAt = 0x2C0;
constexpr std::uint32_t DelayDllNameAt = 0x2E0;
constexpr std::uint32_t SpareAt = 0x300;  // free for the damaged tables of a case

constexpr std::size_t Rdata(std::uint32_t into)
{
    return RdataRaw + into;
}

constexpr std::uint32_t RdataAt(std::uint32_t into)
{
    return RdataRva + into;
}

struct Loaded {
    bool ok;
    PeImage image;
    PeError error;
};

// Little-endian fields at a file offset; PutText writes the terminating zero too.
void Put16(Bytes& bytes, std::size_t at, std::uint32_t value);
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value);
void Put64(Bytes& bytes, std::size_t at, std::uint64_t value);
void PutText(Bytes& bytes, std::size_t at, const char* text);

// IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY's second word for packed unwind data: Flag 1, the
// function's length in 4-byte units in bits 2-12.
constexpr std::uint32_t Arm64Packed(std::uint32_t length)
{
    return (length / 4) << 2U | 1U;
}

bool IsWide(const Bytes& bytes);  // PE32+ (x64, ARM64) rather than PE32 (x86)
std::size_t SectionTable(const Bytes& bytes);
std::size_t SectionHeader(const Bytes& bytes, int index);
std::size_t DirectoryEntry(const Bytes& bytes, int index);

// A DLL with one import by name and one by ordinal from a library, the same two delay-loaded
// from another, a named and an unnamed export, two functions in the exception directory
// (x64 and ARM64: [TextRva, +0x10) and [TextRva + 0x10, +0x20), the ARM64 one of packed
// unwind data and the other of an .xdata record) and two relocations.
Bytes BuildImage(PeMachine machine);
Bytes BuildImage(bool wide);  // x64 or x86
Loaded Load(const Bytes& bytes);
