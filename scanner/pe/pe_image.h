// A PE32 or PE32+ image as the analysis sees it: sections, imports, exports, function
// boundaries and relocations, every field bounds-checked against the bytes it came from.
// The bytes are the caller's (a mapped file); the image points into them and copies little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PeMachine { X86, X64, Arm64 };

struct PeSection {
    char name[9];  // as stored, zero-terminated
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
    std::uint32_t characteristics;
};

// One imported function; iatRva is its slot in the import address table, which a call
// through the import reads.
struct PeImport {
    std::string dll;   // as written, e.g. "KERNEL32.dll"
    std::string name;  // empty when imported by ordinal
    std::uint16_t ordinal;
    std::uint32_t iatRva;
};

struct PeExport {
    std::string name;  // empty when exported by ordinal only
    std::uint32_t rva;
};

// [begin, end) of a function, from the exception directory (x64 and ARM64). A compiler may
// split one function into several entries; on x64 the unwind data chains each later fragment
// to the one before (UNW_FLAG_CHAININFO), and primary is the start of the entry the chain ends
// at. It is begin itself for a function of one piece, and for every ARM64 entry, whose
// fragments name no host.
struct PeFunctionRange {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t primary;
};

struct PeImage {
    const std::uint8_t* bytes;
    std::size_t size;
    PeMachine machine;
    std::uint64_t imageBase;
    std::uint32_t entryRva;  // 0 when the image has no entry point
    std::uint32_t sizeOfImage;
    std::uint16_t subsystem;  // 1 native (drivers), 2 GUI, 3 console
    std::uint16_t characteristics;
    // ARM64X: ARM64 code with ARM64EC code beside it; its ARM64EC view is not read.
    bool hybrid = false;
    std::vector<PeSection> sections;
    std::vector<PeImport> imports;
    std::vector<PeExport> exports;
    std::vector<PeFunctionRange> functions;  // sorted, empty without an exception directory
    std::vector<std::uint32_t> relocations;  // RVAs of absolute fixups, sorted
};

enum class PeErrorKind {
    NotAnImage,    // no MZ and PE signatures: some other kind of file
    OtherMachine,  // a sound header for a machine the analysis does not read
    Malformed,     // truncated, out of bounds or inconsistent
};

// Why an image was refused, and the file offset of the field that gave it away.
struct PeError {
    PeErrorKind kind;
    std::string reason;  // a few words: "not a PE image", "truncated section table", ...
    std::uint64_t offset;
};

// Reads the headers, section table and directories; false with the reason for a file that is
// not a PE image, is truncated or malformed, or is for a machine other than x86, x64 and ARM64
// (an ARM64EC image, ARM64 code behind an x64 header, among them).
bool LoadPeImage(const std::uint8_t* bytes, std::size_t size, PeImage& image, PeError& error);

// The file bytes behind an RVA and how many follow it inside the same section's raw data;
// null when the RVA is in no section or past its raw data.
const std::uint8_t* PeBytesAt(const PeImage& image, std::uint32_t rva, std::size_t& available);

bool PeReadU32(const PeImage& image, std::uint32_t rva, std::uint32_t& value);
bool PeReadU64(const PeImage& image, std::uint32_t rva, std::uint64_t& value);

// The section holding rva, or null.
const PeSection* PeSectionAt(const PeImage& image, std::uint32_t rva);
bool PeIsExecutable(const PeImage& image, std::uint32_t rva);
// In a section the program cannot write: what it holds stays as the file has it.
bool PeIsReadOnly(const PeImage& image, std::uint32_t rva);
