// Our own reader of PE images. Considered first, from Debian: liblief-dev (LIEF 0.9, native
// only, a large C++ library), pev 0.81 (its libpe is built into the tool, no library
// package), python3-pefile (Python); pe-parse is not packaged. None is packaged for
// mingw-w64, and the Windows builds must read the same files, so this file reads the format.
//
// Every field is read through ReadU16/ReadU32/ReadU64, which check the offset against the
// file's size; every count is capped; every string is bounded by its section's data. A
// failure names the file offset of the field that gave it away.
#include "pe/pe_image.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// Offsets and values from Microsoft's "PE Format" documentation (winnt.h's names in notes).
constexpr std::uint16_t DosSignature = 0x5A4D;  // "MZ", IMAGE_DOS_SIGNATURE
constexpr std::size_t DosHeaderSize = 0x40;
constexpr std::size_t NewHeaderOffsetField = 0x3C;  // e_lfanew
constexpr std::uint32_t PeSignature = 0x00004550;   // "PE\0\0"
constexpr std::size_t CoffHeaderSize = 20;
constexpr std::uint16_t MachineI386 = 0x014C;
constexpr std::uint16_t MachineAmd64 = 0x8664;
constexpr std::uint16_t MachineArm64 = 0xAA64;
constexpr std::uint16_t Pe32Magic = 0x010B;
constexpr std::uint16_t Pe32PlusMagic = 0x020B;
constexpr std::size_t Pe32DirectoriesOffset = 96;  // optional header up to DataDirectory
constexpr std::size_t Pe32PlusDirectoriesOffset = 112;
constexpr std::size_t SectionHeaderSize = 40;
// "Note that the Windows loader limits the number of sections to 96."
constexpr std::uint16_t MaxSections = 96;
constexpr std::uint32_t MaxDirectories = 16;
constexpr std::uint32_t ScnCntCode = 0x00000020;     // IMAGE_SCN_CNT_CODE
constexpr std::uint32_t ScnMemExecute = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
constexpr std::uint32_t ScnMemWrite = 0x80000000;    // IMAGE_SCN_MEM_WRITE

enum Directory : std::uint32_t {
    ExportDirectory = 0,
    ImportDirectory = 1,
    ExceptionDirectory = 3,
    RelocationDirectory = 5,
    LoadConfigDirectory = 10,
    DelayImportDirectory = 13,
};

constexpr std::size_t ImportDescriptorSize = 20;      // IMAGE_IMPORT_DESCRIPTOR
constexpr std::size_t DelayDescriptorSize = 32;       // IMAGE_DELAYLOAD_DESCRIPTOR
constexpr std::uint32_t DelayAttributesRvaBased = 1;  // otherwise the fields are addresses
constexpr std::size_t ExportDirectorySize = 40;       // IMAGE_EXPORT_DIRECTORY
constexpr std::size_t RuntimeFunctionSize = 12;       // RUNTIME_FUNCTION
constexpr std::size_t Arm64RuntimeFunctionSize = 8;   // IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY
// IMAGE_LOAD_CONFIG_DIRECTORY64's CHPEMetadataPointer (winnt.h's layout, packed to 4 bytes): a
// VA, non-zero in a hybrid image.
constexpr std::uint64_t ChpeMetadataPointerField = 200;
constexpr std::uint16_t RelocationHighLow = 3;     // IMAGE_REL_BASED_HIGHLOW
constexpr std::uint16_t RelocationHighAdjust = 4;  // IMAGE_REL_BASED_HIGHADJ, takes two slots
constexpr std::uint16_t RelocationDir64 = 10;      // IMAGE_REL_BASED_DIR64

// Caps far above anything a linker writes, so that a hostile count costs bounded time.
constexpr std::size_t MaxImportDescriptors = 4096;
constexpr std::size_t MaxImports = 1U << 16U;
constexpr std::size_t MaxNameLength = 4096;
constexpr std::size_t MaxExports = 1U << 16U;  // ordinals are 16 bits
constexpr std::size_t MaxFunctions = 1U << 21U;
constexpr std::size_t MaxRelocations = 1U << 24U;

struct MachineName {
    std::uint16_t machine;
    const char* reason;
};
// The machines a PE file names most often besides x86, x64 and ARM64. ARM64EC and ARM64X
// (IMAGE_FILE_MACHINE_ARM64EC, _ARM64X) are hybrids whose other view this reader does not take.
constexpr MachineName OtherMachines[] = {
    {0xA641, "for another machine (ARM64EC)"},   {0xA64E, "for another machine (ARM64X)"},
    {0x01C0, "for another machine (ARM)"},       {0x01C2, "for another machine (ARM)"},
    {0x01C4, "for another machine (ARM)"},       {0x0200, "for another machine (Itanium)"},
    {0x5064, "for another machine (RISC-V 64)"}, {0x0EBC, "for another machine (EFI byte code)"},
};

bool Fail(PeError& error, const char* reason, std::uint64_t offset, PeErrorKind kind = PeErrorKind::Malformed)
{
    error.kind = kind;
    error.reason = reason;
    error.offset = offset;
    return false;
}

// A little-endian field of a record of size bytes, when the record holds all of it.
template <typename Unsigned>
bool ReadLittle(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset, Unsigned& value)
{
    if (offset > size || size - offset < sizeof(Unsigned)) {
        return false;
    }
    value = 0;
    for (std::size_t i = sizeof(Unsigned); i-- > 0;) {
        value = static_cast<Unsigned>((value << 8U) | bytes[offset + i]);
    }
    return true;
}

bool ReadU16(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset, std::uint16_t& value)
{
    return ReadLittle(bytes, size, offset, value);
}

bool ReadU32(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset, std::uint32_t& value)
{
    return ReadLittle(bytes, size, offset, value);
}

bool ReadU64(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset, std::uint64_t& value)
{
    return ReadLittle(bytes, size, offset, value);
}

// Several 32-bit fields of one record, each at its offset; a field the record does not hold
// stays as it was.
struct U32Field {
    std::uint64_t offset;
    std::uint32_t* value;
};

void ReadU32Fields(const std::uint8_t* bytes, std::size_t size, std::initializer_list<U32Field> fields)
{
    for (const U32Field& field : fields) {
        ReadU32(bytes, size, field.offset, *field.value);
    }
}

std::uint32_t VirtualExtent(const PeSection& section)
{
    return section.virtualSize != 0 ? section.virtualSize : section.rawSize;
}

// The bytes the loader maps from the file: the raw data, cut at the virtual size.
std::uint32_t MappedRawSize(const PeSection& section)
{
    return section.virtualSize != 0 ? std::min(section.rawSize, section.virtualSize) : section.rawSize;
}

std::uint64_t FileOffsetOf(const PeImage& image, std::uint32_t rva)
{
    std::size_t available = 0;
    const std::uint8_t* at = PeBytesAt(image, rva, available);
    return at != nullptr ? static_cast<std::uint64_t>(at - image.bytes) : 0;
}

struct Headers {
    std::uint64_t optionalOffset;
    std::uint16_t optionalSize;
    std::uint16_t sectionCount;
    std::uint32_t directoryCount;
    std::uint64_t directoriesOffset;
};

bool ReadMachine(std::uint16_t machine, std::uint64_t offset, PeImage& image, PeError& error)
{
    if (machine == MachineI386) {
        image.machine = PeMachine::X86;
        return true;
    }
    if (machine == MachineAmd64) {
        image.machine = PeMachine::X64;
        return true;
    }
    if (machine == MachineArm64) {
        image.machine = PeMachine::Arm64;
        return true;
    }
    for (const MachineName& other : OtherMachines) {
        if (other.machine == machine) {
            return Fail(error, other.reason, offset, PeErrorKind::OtherMachine);
        }
    }
    return Fail(error, "for another machine (not x86, x64 or ARM64)", offset, PeErrorKind::OtherMachine);
}

bool IsWide(const PeImage& image)
{
    return image.machine != PeMachine::X86;
}

// Why the optional header is the wrong kind for the machine, or null: x86 takes PE32, the
// 64-bit machines PE32+.
const char* OptionalHeaderMismatch(PeMachine machine, bool plus)
{
    switch (machine) {
    case PeMachine::X86:
        return plus ? "PE32+ header for an x86 machine" : nullptr;
    case PeMachine::X64:
        return plus ? nullptr : "PE32 header for an x64 machine";
    case PeMachine::Arm64:
        return plus ? nullptr : "PE32 header for an ARM64 machine";
    }
    return nullptr;
}

bool ReadHeaders(const std::uint8_t* bytes, std::size_t size, PeImage& image, Headers& headers, PeError& error)
{
    std::uint16_t dosSignature = 0;
    if (!ReadU16(bytes, size, 0, dosSignature) || dosSignature != DosSignature) {
        return Fail(error, "not a PE image", 0, PeErrorKind::NotAnImage);
    }
    if (size < DosHeaderSize) {
        return Fail(error, "truncated DOS header", size);
    }
    std::uint32_t newHeader = 0;
    ReadU32(bytes, size, NewHeaderOffsetField, newHeader);
    std::uint32_t signature = 0;
    if (!ReadU32(bytes, size, newHeader, signature)) {
        return Fail(error, "PE header offset past the end of the file", NewHeaderOffsetField);
    }
    if (signature != PeSignature) {
        return Fail(error, "not a PE image", newHeader, PeErrorKind::NotAnImage);
    }
    const std::uint64_t coff = std::uint64_t{newHeader} + 4;
    if (size - coff < CoffHeaderSize) {
        return Fail(error, "truncated COFF header", size);
    }
    std::uint16_t machine = 0;
    ReadU16(bytes, size, coff, machine);
    if (!ReadMachine(machine, coff, image, error)) {
        return false;
    }
    ReadU16(bytes, size, coff + 2, headers.sectionCount);
    ReadU16(bytes, size, coff + 16, headers.optionalSize);
    ReadU16(bytes, size, coff + 18, image.characteristics);
    if (headers.sectionCount > MaxSections) {
        return Fail(error, "too many sections (the Windows loader takes at most 96)", coff + 2);
    }

    headers.optionalOffset = coff + CoffHeaderSize;
    std::uint16_t magic = 0;
    if (!ReadU16(bytes, size, headers.optionalOffset, magic)) {
        return Fail(error, "truncated optional header", size);
    }
    const bool plus = magic == Pe32PlusMagic;
    if (magic != Pe32Magic && !plus) {
        return Fail(error, "unknown optional header magic", headers.optionalOffset);
    }
    if (const char* mismatch = OptionalHeaderMismatch(image.machine, plus); mismatch != nullptr) {
        return Fail(error, mismatch, headers.optionalOffset);
    }
    const std::size_t fixedSize = plus ? Pe32PlusDirectoriesOffset : Pe32DirectoriesOffset;
    if (headers.optionalSize < fixedSize) {
        return Fail(error, "optional header too small", coff + 16);
    }
    if (size - headers.optionalOffset < headers.optionalSize) {
        return Fail(error, "truncated optional header", size);
    }
    const std::uint64_t optional = headers.optionalOffset;
    ReadU32(bytes, size, optional + 16, image.entryRva);
    if (plus) {
        ReadU64(bytes, size, optional + 24, image.imageBase);
    } else {
        std::uint32_t base = 0;
        ReadU32(bytes, size, optional + 28, base);
        image.imageBase = base;
    }
    ReadU32(bytes, size, optional + 56, image.sizeOfImage);
    ReadU16(bytes, size, optional + 68, image.subsystem);
    ReadU32(bytes, size, optional + fixedSize - 4, headers.directoryCount);
    // The loader reads at most 16 entries, and only those the header's size holds.
    headers.directoryCount = std::min<std::uint32_t>(
        {headers.directoryCount, MaxDirectories, static_cast<std::uint32_t>((headers.optionalSize - fixedSize) / 8)});
    headers.directoriesOffset = optional + fixedSize;
    return true;
}

bool ReadSections(const std::uint8_t* bytes, std::size_t size, const Headers& headers, PeImage& image, PeError& error)
{
    const std::uint64_t table = headers.optionalOffset + headers.optionalSize;
    if (size - table < std::uint64_t{headers.sectionCount} * SectionHeaderSize) {
        return Fail(error, "truncated section table", size);
    }
    image.sections.reserve(headers.sectionCount);
    std::uint64_t previousEnd = 0;
    for (std::uint16_t i = 0; i < headers.sectionCount; ++i) {
        const std::uint64_t at = table + std::uint64_t{i} * SectionHeaderSize;
        PeSection section{};
        std::memcpy(section.name, bytes + at, 8);
        ReadU32(bytes, size, at + 8, section.virtualSize);
        ReadU32(bytes, size, at + 12, section.virtualAddress);
        ReadU32(bytes, size, at + 16, section.rawSize);
        ReadU32(bytes, size, at + 20, section.rawOffset);
        ReadU32(bytes, size, at + 36, section.characteristics);
        if (section.rawSize != 0 && (section.rawOffset > size || size - section.rawOffset < section.rawSize)) {
            return Fail(error, "section data past the end of the file", at + 16);
        }
        const std::uint64_t end = std::uint64_t{section.virtualAddress} + VirtualExtent(section);
        if (end > 0xFFFFFFFFU) {
            return Fail(error, "section past the end of the address space", at + 8);
        }
        // The loader wants sections in ascending order of address; lookups rely on it.
        if (section.virtualAddress < previousEnd) {
            return Fail(error, "sections overlap or are out of order", at + 12);
        }
        previousEnd = end;
        image.sections.push_back(section);
    }
    return true;
}

struct DirectoryEntry {
    std::uint32_t rva;
    std::uint32_t size;
    std::uint64_t fieldOffset;  // where the entry is in the file, for errors
};

DirectoryEntry ReadDirectoryEntry(const PeImage& image, const Headers& headers, Directory which)
{
    DirectoryEntry entry{0, 0, headers.directoriesOffset + std::uint64_t{which} * 8};
    if (which < headers.directoryCount) {
        ReadU32(image.bytes, image.size, entry.fieldOffset, entry.rva);
        ReadU32(image.bytes, image.size, entry.fieldOffset + 4, entry.size);
    }
    return entry;
}

// The directory's bytes when all of them lie in one section's data.
enum class DirectoryRead { Absent, Present, Failed };

struct OpenedDirectory {
    DirectoryRead read;
    DirectoryEntry entry;
    const std::uint8_t* at;
    std::size_t available;  // bytes from at to the end of its section's data
};

// One directory the image names, with at least `needed` bytes of it in a section's data (its
// whole size for 0), named for the errors: "relocation directory outside every section", ...
OpenedDirectory OpenDirectory(const PeImage& image, const Headers& headers, Directory which, const char* name,
                              std::size_t needed, PeError& error)
{
    OpenedDirectory opened{DirectoryRead::Absent, ReadDirectoryEntry(image, headers, which), nullptr, 0};
    const DirectoryEntry& entry = opened.entry;
    if (entry.rva == 0 || entry.size == 0) {
        return opened;
    }
    opened.read = DirectoryRead::Failed;
    opened.at = PeBytesAt(image, entry.rva, opened.available);
    if (opened.at == nullptr) {
        error =
            PeError{PeErrorKind::Malformed, std::string(name) + " directory outside every section", entry.fieldOffset};
    } else if (opened.available < (needed == 0 ? entry.size : needed)) {
        error = PeError{PeErrorKind::Malformed, std::string(name) + " directory runs past its section's data",
                        entry.fieldOffset};
    } else {
        opened.read = DirectoryRead::Present;
    }
    return opened;
}

// A zero-terminated string at rva that ends inside its section's data and MaxNameLength.
bool ReadName(const PeImage& image, std::uint32_t rva, std::string& name)
{
    std::size_t available = 0;
    const std::uint8_t* at = PeBytesAt(image, rva, available);
    if (at == nullptr) {
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(at);
    const void* end = std::memchr(text, 0, std::min(available, MaxNameLength));
    if (end == nullptr) {
        return false;
    }
    name.assign(text, static_cast<const char*>(end));
    return true;
}

bool IsZero(const std::uint8_t* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](std::uint8_t byte) { return byte == 0; });
}

// One entry of an import lookup table, 4 or 8 bytes wide as the image is.
bool ReadThunk(const PeImage& image, std::uint32_t rva, std::uint64_t& thunk)
{
    if (IsWide(image)) {
        return PeReadU64(image, rva, thunk);
    }
    std::uint32_t narrow = 0;
    const bool read = PeReadU32(image, rva, narrow);
    thunk = narrow;
    return read;
}

// The hint and name that a lookup table entry without the ordinal flag points at.
bool ReadHintName(const PeImage& image, std::uint64_t thunk, PeImport& import, std::uint64_t descriptorOffset,
                  PeError& error)
{
    if (thunk > 0x7FFFFFFFU) {
        return Fail(error, "import name address out of range", descriptorOffset);
    }
    const auto rva = static_cast<std::uint32_t>(thunk);
    std::size_t available = 0;
    // The hint is the loader's guess at the export's index, not an ordinal: left out.
    if (PeBytesAt(image, rva, available) == nullptr || available < 2) {
        return Fail(error, "import name outside every section", descriptorOffset);
    }
    if (!ReadName(image, rva + 2, import.name)) {
        return Fail(error, "import name without a terminator", FileOffsetOf(image, rva));
    }
    return true;
}

// One descriptor's names: the lookup table at lookupRva, the slots at iatRva.
bool ReadThunks(PeImage& image, const std::string& dll, std::uint32_t lookupRva, std::uint32_t iatRva,
                std::uint64_t descriptorOffset, PeError& error)
{
    const bool wide = IsWide(image);
    const std::uint32_t width = wide ? 8 : 4;
    const std::uint64_t ordinalFlag = wide ? 0x8000000000000000U : 0x80000000U;
    for (std::uint32_t i = 0;; ++i) {
        const std::uint64_t thunkRva = std::uint64_t{lookupRva} + std::uint64_t{i} * width;
        const std::uint64_t slotRva = std::uint64_t{iatRva} + std::uint64_t{i} * width;
        if (thunkRva > 0xFFFFFFFFU || slotRva > 0xFFFFFFFFU) {
            return Fail(error, "import thunks past the end of the address space", descriptorOffset);
        }
        std::uint64_t thunk = 0;
        if (!ReadThunk(image, static_cast<std::uint32_t>(thunkRva), thunk)) {
            return Fail(error, "import thunks without a terminator", descriptorOffset);
        }
        if (thunk == 0) {
            return true;
        }
        if (image.imports.size() >= MaxImports) {
            return Fail(error, "too many imports", descriptorOffset);
        }
        PeImport import{dll, {}, 0, static_cast<std::uint32_t>(slotRva)};
        if ((thunk & ordinalFlag) != 0) {
            import.ordinal = static_cast<std::uint16_t>(thunk & 0xFFFFU);
        } else if (!ReadHintName(image, thunk, import, descriptorOffset, error)) {
            return false;
        }
        image.imports.push_back(std::move(import));
    }
}

// A table of import descriptors, which a null entry ends: linkers disagree on what the
// directory's size covers. Its messages name the table.
struct DescriptorTable {
    std::size_t descriptorSize;
    const char* name;  // of the directory, for its errors
    const char* unterminated;
    const char* tooMany;
};

// Reads each descriptor of the table until isEnd says one ends it, read returning false on
// what it cannot take; at most MaxImportDescriptors.
template <typename IsEnd, typename Read>
bool ReadDescriptors(const PeImage& image, const Headers& headers, Directory directory, const DescriptorTable& table,
                     PeError& error, IsEnd isEnd, Read read)
{
    // Its size is not the descriptors' extent: they run to the one that ends them.
    const OpenedDirectory opened = OpenDirectory(image, headers, directory, table.name, 1, error);
    if (opened.read != DirectoryRead::Present) {
        return opened.read == DirectoryRead::Absent;
    }
    const std::uint8_t* at = opened.at;
    const std::size_t available = opened.available;
    const std::size_t size = table.descriptorSize;
    for (std::size_t i = 0;; ++i) {
        const std::uint64_t offset = static_cast<std::uint64_t>(at - image.bytes) + i * size;
        if (available < (i + 1) * size) {
            return Fail(error, table.unterminated, offset);
        }
        const std::uint8_t* descriptor = at + i * size;
        if (isEnd(descriptor)) {
            return true;
        }
        if (i >= MaxImportDescriptors) {
            return Fail(error, table.tooMany, offset);
        }
        if (!read(descriptor, offset)) {
            return false;
        }
    }
}

bool ReadImports(PeImage& image, const Headers& headers, PeError& error)
{
    const DescriptorTable table{ImportDescriptorSize, "import", "import descriptors without a terminator",
                                "too many import descriptors"};
    const auto isEnd = [](const std::uint8_t* descriptor) { return IsZero(descriptor, ImportDescriptorSize); };
    const auto read = [&](const std::uint8_t* descriptor, std::uint64_t offset) {
        std::uint32_t lookup = 0;
        std::uint32_t nameRva = 0;
        std::uint32_t iat = 0;
        ReadU32Fields(descriptor, ImportDescriptorSize, {{0, &lookup}, {12, &nameRva}, {16, &iat}});
        std::string dll;
        if (!ReadName(image, nameRva, dll)) {
            return Fail(error, "import library name outside its section or without a terminator", offset + 12);
        }
        // Without a lookup table the address table holds the names until the loader binds it.
        return ReadThunks(image, dll, lookup != 0 ? lookup : iat, iat, offset, error);
    };
    return ReadDescriptors(image, headers, ImportDirectory, table, error, isEnd, read);
}

bool ReadDelayImports(PeImage& image, const Headers& headers, PeError& error)
{
    const DescriptorTable table{DelayDescriptorSize, "delay import", "delay import descriptors without a terminator",
                                "too many delay import descriptors"};
    const auto isEnd = [](const std::uint8_t* descriptor) {
        std::uint32_t nameRva = 0;
        ReadU32(descriptor, DelayDescriptorSize, 4, nameRva);
        return nameRva == 0;
    };
    const auto read = [&](const std::uint8_t* descriptor, std::uint64_t offset) {
        std::uint32_t attributes = 0;
        std::uint32_t nameRva = 0;
        std::uint32_t iat = 0;
        std::uint32_t names = 0;
        ReadU32Fields(descriptor, DelayDescriptorSize, {{0, &attributes}, {4, &nameRva}, {12, &iat}, {16, &names}});
        // The first delay-load helpers stored addresses; only 32-bit images have those.
        if ((attributes & DelayAttributesRvaBased) == 0) {
            const auto base = static_cast<std::uint32_t>(image.imageBase);
            if (image.machine != PeMachine::X86 || nameRva < base || iat < base || names < base) {
                return Fail(error, "delay import descriptor with addresses outside the image", offset);
            }
            nameRva -= base;
            iat -= base;
            names -= base;
        }
        std::string dll;
        if (!ReadName(image, nameRva, dll)) {
            return Fail(error, "delay import library name outside its section or without a terminator", offset + 4);
        }
        return ReadThunks(image, dll, names, iat, offset, error);
    };
    return ReadDescriptors(image, headers, DelayImportDirectory, table, error, isEnd, read);
}

bool ReadExports(PeImage& image, const Headers& headers, PeError& error)
{
    const OpenedDirectory opened = OpenDirectory(image, headers, ExportDirectory, "export", ExportDirectorySize, error);
    if (opened.read != DirectoryRead::Present) {
        return opened.read == DirectoryRead::Absent;
    }
    const DirectoryEntry& entry = opened.entry;
    const auto offset = static_cast<std::uint64_t>(opened.at - image.bytes);
    std::uint32_t functionCount = 0;
    std::uint32_t nameCount = 0;
    std::uint32_t functions = 0;
    std::uint32_t names = 0;
    std::uint32_t ordinals = 0;
    ReadU32Fields(opened.at, ExportDirectorySize,
                  {{20, &functionCount}, {24, &nameCount}, {28, &functions}, {32, &names}, {36, &ordinals}});
    if (functionCount > MaxExports || nameCount > MaxExports) {
        return Fail(error, "too many exports", offset + 20);
    }
    std::vector<std::uint32_t> addresses(functionCount);
    for (std::uint32_t i = 0; i < functionCount; ++i) {
        if (!PeReadU32(image, functions + i * 4, addresses[i])) {
            return Fail(error, "export address table outside its section", offset + 28);
        }
    }
    std::vector<bool> named(functionCount, false);
    const std::uint64_t directoryEnd = std::uint64_t{entry.rva} + entry.size;
    // A forwarder's address points at text inside the export directory, not at code.
    const auto isForwarder = [&](std::uint32_t rva) { return rva >= entry.rva && rva < directoryEnd; };
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint32_t nameRva = 0;
        std::size_t available = 0;
        const std::uint8_t* ordinalAt = PeBytesAt(image, ordinals + i * 2, available);
        if (!PeReadU32(image, names + i * 4, nameRva) || ordinalAt == nullptr || available < 2) {
            return Fail(error, "export name tables outside their section", offset + 32);
        }
        std::uint16_t index = 0;
        ReadU16(ordinalAt, available, 0, index);
        std::string name;
        if (index >= functionCount || !ReadName(image, nameRva, name)) {
            return Fail(error, "export name outside its section or without a terminator", offset + 32);
        }
        named[index] = true;
        if (addresses[index] != 0 && !isForwarder(addresses[index])) {
            image.exports.push_back({std::move(name), addresses[index]});
        }
    }
    for (std::uint32_t i = 0; i < functionCount; ++i) {
        if (!named[i] && addresses[i] != 0 && !isForwarder(addresses[i])) {
            image.exports.push_back({{}, addresses[i]});
        }
    }
    return true;
}

// UNWIND_INFO (winnt.h's layout, Microsoft's "x64 exception handling"): version and flags,
// prologue size, count of 2-byte unwind codes, frame register; the codes, padded to an even
// count; then, with UNW_FLAG_CHAININFO, the RUNTIME_FUNCTION of the entry it chains to.
constexpr std::uint8_t UnwindFlagChainInfo = 0x04;
// Chains longer than this, or that come back on themselves, are read as no chain at all.
constexpr std::size_t LongestUnwindChain = 32;

std::uint32_t PrimaryOf(const PeImage& image, std::uint32_t begin, std::uint32_t unwind)
{
    std::uint32_t primary = begin;
    for (std::size_t step = 0; step < LongestUnwindChain; ++step) {
        std::size_t available = 0;
        const std::uint8_t* info = PeBytesAt(image, unwind, available);
        if (info == nullptr || available < 4 || ((info[0] >> 3) & UnwindFlagChainInfo) == 0) {
            return primary;
        }
        const std::uint64_t parent = std::uint64_t{unwind} + 4 + std::uint64_t{(info[2] + 1U) & ~1U} * 2;
        std::uint32_t parentBegin = 0;
        if (parent + 8 > std::numeric_limits<std::uint32_t>::max() ||
            !PeReadU32(image, static_cast<std::uint32_t>(parent), parentBegin) ||
            !PeReadU32(image, static_cast<std::uint32_t>(parent + 8), unwind)) {
            return begin;
        }
        primary = parentBegin;
    }
    return begin;
}

PeFunctionRange ReadX64Function(const PeImage& image, const std::uint8_t* entry)
{
    PeFunctionRange range{};
    std::uint32_t unwind = 0;
    ReadU32Fields(entry, RuntimeFunctionSize, {{0, &range.begin}, {4, &range.end}, {8, &unwind}});
    range.primary = PrimaryOf(image, range.begin, unwind);
    return range;
}

// IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY (Microsoft's "ARM64 exception handling"): the function's
// start, then a word whose low two bits (Flag) say what the rest is. Flag 0: the word is the
// RVA of an .xdata record whose first word holds the function's length in bits 0-17. Flag 1
// (one prologue and epilogue) and 2 (a fragment with neither): packed unwind data, the length
// in bits 2-12. Flag 3 is reserved. Lengths count 4-byte units.
constexpr std::uint32_t Arm64FlagMask = 0x3;
constexpr std::uint32_t Arm64FlagXdata = 0;
constexpr std::uint32_t Arm64FlagReserved = 3;
constexpr std::uint32_t Arm64PackedLengthShift = 2;
constexpr std::uint32_t Arm64PackedLengthMask = 0x7FF;
constexpr std::uint32_t Arm64XdataLengthMask = 0x3FFFF;
constexpr std::uint64_t Arm64LengthUnit = 4;

// The function's length in bytes as its unwind word gives it; 0 when the word gives none (a
// reserved flag, an .xdata record that cannot be read).
std::uint64_t Arm64FunctionLength(const PeImage& image, std::uint32_t unwind)
{
    const std::uint32_t flag = unwind & Arm64FlagMask;
    if (flag == Arm64FlagReserved) {
        return 0;
    }
    std::uint32_t units = (unwind >> Arm64PackedLengthShift) & Arm64PackedLengthMask;
    if (flag == Arm64FlagXdata) {
        std::uint32_t header = 0;
        units = PeReadU32(image, unwind, header) ? header & Arm64XdataLengthMask : 0;
    }
    return units * Arm64LengthUnit;
}

// Fragments (Flag 2, or an .xdata record whose prologue is a phantom one) record no link to
// the region that hosts them, so each entry is its own primary.
PeFunctionRange ReadArm64Function(const PeImage& image, const std::uint8_t* entry)
{
    std::uint32_t begin = 0;
    std::uint32_t unwind = 0;
    ReadU32Fields(entry, Arm64RuntimeFunctionSize, {{0, &begin}, {4, &unwind}});
    const std::uint64_t end = std::uint64_t{begin} + Arm64FunctionLength(image, unwind);
    // A range past the address space is left empty, which describes no function.
    const std::uint32_t kept =
        end <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(end) : begin;
    return {begin, kept, begin};
}

// The entries, of either format, that describe a function, sorted, one range per start.
void KeepFunctions(PeImage& image, std::vector<PeFunctionRange> read)
{
    // An empty or reversed range, or one not in code, describes no function.
    const auto describesNone = [&image](const PeFunctionRange& range) {
        const PeSection* section = PeSectionAt(image, range.begin);
        return range.begin >= range.end || section == nullptr || !PeIsExecutable(image, range.begin) ||
               range.end - section->virtualAddress > VirtualExtent(*section);
    };
    read.erase(std::remove_if(read.begin(), read.end(), describesNone), read.end());
    std::sort(read.begin(), read.end(), [](const PeFunctionRange& a, const PeFunctionRange& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    // One range per start; a range that starts inside the one before it is not a function.
    image.functions.reserve(read.size());
    for (const PeFunctionRange& range : read) {
        if (image.functions.empty() || range.begin >= image.functions.back().end) {
            image.functions.push_back(range);
        }
    }
}

bool ReadExceptionDirectory(PeImage& image, const Headers& headers, PeError& error)
{
    // x86 images keep no function table: their exception handling is on the stack.
    if (image.machine == PeMachine::X86) {
        return true;
    }
    const OpenedDirectory opened = OpenDirectory(image, headers, ExceptionDirectory, "exception", 0, error);
    if (opened.read != DirectoryRead::Present) {
        return opened.read == DirectoryRead::Absent;
    }
    const bool arm64 = image.machine == PeMachine::Arm64;
    const std::size_t entrySize = arm64 ? Arm64RuntimeFunctionSize : RuntimeFunctionSize;
    // A tail shorter than an entry is none.
    const std::size_t count = opened.entry.size / entrySize;
    if (count > MaxFunctions) {
        return Fail(error, "too many entries in the exception directory", opened.entry.fieldOffset + 4);
    }
    std::vector<PeFunctionRange> read;
    read.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = opened.at + i * entrySize;
        read.push_back(arm64 ? ReadArm64Function(image, entry) : ReadX64Function(image, entry));
    }
    KeepFunctions(image, std::move(read));
    return true;
}

// A hybrid image tells itself by a non-zero CHPEMetadataPointer in its load configuration.
// ARM64X carries the ARM64 machine (Microsoft's "Arm64X PE files": by default they appear to
// be ARM64 images) and is read as one; ARM64EC carries the x64 machine, and its code decoded as
// x64 would give false results. x86 hybrids are not looked for.
bool ReadLoadConfig(PeImage& image, const Headers& headers, PeError& error)
{
    if (image.machine == PeMachine::X86) {
        return true;
    }
    // Pointing outside the sections refuses the image, as every directory read here does: read
    // as absent, an ARM64EC image would pass as x64.
    const OpenedDirectory opened =
        OpenDirectory(image, headers, LoadConfigDirectory, "load configuration", sizeof(std::uint32_t), error);
    if (opened.read != DirectoryRead::Present) {
        return opened.read == DirectoryRead::Absent;
    }
    // The structure's first field, its Size, says which fields it has, as the Windows loader
    // reads it; the directory's size is "only a version check" ("PE Format").
    std::uint32_t structureSize = 0;
    ReadU32(opened.at, opened.available, 0, structureSize);
    if (structureSize < ChpeMetadataPointerField + sizeof(std::uint64_t)) {
        return true;
    }
    const auto structureOffset = static_cast<std::uint64_t>(opened.at - image.bytes);
    std::uint64_t metadata = 0;
    if (!ReadU64(opened.at, opened.available, ChpeMetadataPointerField, metadata)) {
        return Fail(error, "load configuration runs past its section's data", structureOffset);
    }
    if (metadata != 0 && image.machine == PeMachine::X64) {
        return Fail(error, "an ARM64EC image (ARM64 code behind an x64 header)",
                    structureOffset + ChpeMetadataPointerField, PeErrorKind::OtherMachine);
    }
    image.hybrid = metadata != 0;
    return true;
}

// The fixups of one block, whose size is checked: its entries follow the page's RVA and the size.
bool ReadRelocationBlock(PeImage& image, const std::uint8_t* block, std::uint32_t blockSize, std::uint64_t blockOffset,
                         PeError& error)
{
    std::uint32_t page = 0;
    ReadU32(block, blockSize, 0, page);
    const std::size_t entries = (blockSize - 8) / 2;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t fixupAt = 8 + i * 2;
        std::uint16_t fixup = 0;
        ReadU16(block, blockSize, fixupAt, fixup);
        const auto type = static_cast<std::uint16_t>(fixup >> 12U);
        const std::uint64_t rva = std::uint64_t{page} + (fixup & 0x0FFFU);
        if (type == RelocationHighLow || type == RelocationDir64) {
            // The format asks no alignment of a fixup: x86 code holds absolute operands at any
            // byte, across a page's end too. The field must only lie inside the loaded image.
            const std::uint64_t width = type == RelocationDir64 ? 8 : 4;
            if (rva + width > image.sizeOfImage) {
                return Fail(error, "relocation past the end of the image", blockOffset + fixupAt);
            }
            if (image.relocations.size() >= MaxRelocations) {
                return Fail(error, "too many relocations", blockOffset);
            }
            image.relocations.push_back(static_cast<std::uint32_t>(rva));
        } else if (type == RelocationHighAdjust) {
            ++i;  // its second slot is its operand
        }
    }
    return true;
}

bool ReadRelocations(PeImage& image, const Headers& headers, PeError& error)
{
    const OpenedDirectory opened = OpenDirectory(image, headers, RelocationDirectory, "relocation", 0, error);
    if (opened.read != DirectoryRead::Present) {
        return opened.read == DirectoryRead::Absent;
    }
    const DirectoryEntry& entry = opened.entry;
    const auto directoryOffset = static_cast<std::uint64_t>(opened.at - image.bytes);
    std::size_t position = 0;
    // Each block is at least 8 bytes, so the loop ends after size / 8 blocks; a tail too short
    // for a block's header holds no fixup.
    while (entry.size - position >= 8) {
        std::uint32_t blockSize = 0;
        ReadU32(opened.at, entry.size, position + 4, blockSize);
        if (blockSize == 0) {
            break;  // a block of no size ends the directory, as the loaders of Wine and ReactOS read it
        }
        if (blockSize < 8) {
            return Fail(error, "relocation block smaller than its header", directoryOffset + position + 4);
        }
        if (blockSize % 2 != 0) {
            return Fail(error, "relocation block of an odd size", directoryOffset + position + 4);
        }
        if (blockSize > entry.size - position) {
            return Fail(error, "relocation block past the end of its directory", directoryOffset + position + 4);
        }
        if (!ReadRelocationBlock(image, opened.at + position, blockSize, directoryOffset + position, error)) {
            return false;
        }
        position += blockSize;
    }
    std::sort(image.relocations.begin(), image.relocations.end());
    image.relocations.erase(std::unique(image.relocations.begin(), image.relocations.end()), image.relocations.end());
    return true;
}

}  // namespace

bool LoadPeImage(const std::uint8_t* bytes, std::size_t size, PeImage& image, PeError& error)
{
    image = PeImage{};
    image.bytes = bytes;
    image.size = size;
    error = PeError{};
    Headers headers{};
    return ReadHeaders(bytes, size, image, headers, error) && ReadSections(bytes, size, headers, image, error) &&
           ReadLoadConfig(image, headers, error) && ReadImports(image, headers, error) &&
           ReadDelayImports(image, headers, error) && ReadExports(image, headers, error) &&
           ReadExceptionDirectory(image, headers, error) && ReadRelocations(image, headers, error);
}

const PeSection* PeSectionAt(const PeImage& image, std::uint32_t rva)
{
    // Sections are in ascending order of address (checked on loading).
    const auto after =
        std::upper_bound(image.sections.begin(), image.sections.end(), rva,
                         [](std::uint32_t value, const PeSection& section) { return value < section.virtualAddress; });
    if (after == image.sections.begin()) {
        return nullptr;
    }
    const PeSection& section = *std::prev(after);
    return rva - section.virtualAddress < VirtualExtent(section) ? &section : nullptr;
}

const std::uint8_t* PeBytesAt(const PeImage& image, std::uint32_t rva, std::size_t& available)
{
    available = 0;
    const PeSection* section = PeSectionAt(image, rva);
    if (section == nullptr) {
        return nullptr;
    }
    const std::uint32_t into = rva - section->virtualAddress;
    const std::uint32_t mapped = MappedRawSize(*section);
    if (into >= mapped) {
        return nullptr;
    }
    available = mapped - into;
    return image.bytes + section->rawOffset + into;
}

bool PeReadU32(const PeImage& image, std::uint32_t rva, std::uint32_t& value)
{
    std::size_t available = 0;
    const std::uint8_t* at = PeBytesAt(image, rva, available);
    return at != nullptr && ReadU32(at, available, 0, value);
}

bool PeReadU64(const PeImage& image, std::uint32_t rva, std::uint64_t& value)
{
    std::size_t available = 0;
    const std::uint8_t* at = PeBytesAt(image, rva, available);
    return at != nullptr && ReadU64(at, available, 0, value);
}

bool PeIsExecutable(const PeImage& image, std::uint32_t rva)
{
    const PeSection* section = PeSectionAt(image, rva);
    return section != nullptr && (section->characteristics & (ScnCntCode | ScnMemExecute)) != 0;
}

bool PeIsReadOnly(const PeImage& image, std::uint32_t rva)
{
    const PeSection* section = PeSectionAt(image, rva);
    return section != nullptr && (section->characteristics & ScnMemWrite) == 0;
}
