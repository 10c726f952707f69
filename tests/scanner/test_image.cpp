#include "test_image.h"

#include <cstring>

namespace {

std::size_t OptionalSize(const Bytes& bytes)
{
    return IsWide(bytes) ? 0xF0 : 0xE0;
}

std::uint16_t MachineField(PeMachine machine)
{
    switch (machine) {
    case PeMachine::X86:
        return 0x014C;
    case PeMachine::X64:
        return 0x8664;
    case PeMachine::Arm64:
        return 0xAA64;
    }
    return 0;
}

// The two functions, in the exception entries of the machine.
void PutFunctions(Bytes& bytes, PeMachine machine)
{
    if (machine == PeMachine::Arm64) {
        Put32(bytes, Rdata(ExceptionAt), TextRva + 0x10);
        Put32(bytes, Rdata(ExceptionAt) + 4, RdataAt(XdataAt));
        Put32(bytes, Rdata(XdataAt), 0x10 / 4);
        Put32(bytes, Rdata(ExceptionAt) + 8, TextRva);
        Put32(bytes, Rdata(ExceptionAt) + 12, Arm64Packed(0x10));
        return;
    }
    Put32(bytes, Rdata(ExceptionAt), TextRva + 0x10);
    Put32(bytes, Rdata(ExceptionAt) + 4, TextRva + 0x20);
    Put32(bytes, Rdata(ExceptionAt) + 12, TextRva);
    Put32(bytes, Rdata(ExceptionAt) + 16, TextRva + 0x10);
}

}  // namespace

void Put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8U);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    Put16(bytes, at, value & 0xFFFFU);
    Put16(bytes, at + 2, value >> 16U);
}

void Put64(Bytes& bytes, std::size_t at, std::uint64_t value)
{
    Put32(bytes, at, static_cast<std::uint32_t>(value));
    Put32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32U));
}

void PutText(Bytes& bytes, std::size_t at, const char* text)
{
    std::memcpy(&bytes.at(at), text, std::strlen(text) + 1);
}

bool IsWide(const Bytes& bytes)
{
    return bytes.at(Optional + 1) == 0x02;  // the magic 0x020B
}

std::size_t SectionTable(const Bytes& bytes)
{
    return Optional + OptionalSize(bytes);
}

std::size_t SectionHeader(const Bytes& bytes, int index)
{
    return SectionTable(bytes) + static_cast<std::size_t>(index) * 40;
}

std::size_t DirectoryEntry(const Bytes& bytes, int index)
{
    return Optional + (IsWide(bytes) ? 112 : 96) + static_cast<std::size_t>(index) * 8;
}

Bytes BuildImage(bool wide)
{
    return BuildImage(wide ? PeMachine::X64 : PeMachine::X86);
}

Bytes BuildImage(PeMachine machine)
{
    const bool wide = machine != PeMachine::X86;
    Bytes bytes(FileSize, 0);
    PutText(bytes, 0, "MZ");
    Put32(bytes, 0x3C, NewHeader);
    PutText(bytes, NewHeader, "PE");
    Put16(bytes, Coff, MachineField(machine));
    Put16(bytes, Coff + 2, 2);
    Put16(bytes, Coff + 16, wide ? 0xF0 : 0xE0);
    Put16(bytes, Coff + 18, 0x2102);
    Put16(bytes, Optional, wide ? 0x020B : 0x010B);
    Put32(bytes, Optional + 16, TextRva);
    if (wide) {
        Put64(bytes, Optional + 24, 0x180000000U);
    } else {
        Put32(bytes, Optional + 28, 0x10000000U);
    }
    Put32(bytes, Optional + 32, 0x1000);
    Put32(bytes, Optional + 36, 0x200);
    Put32(bytes, Optional + 56, ImageSize);
    Put32(bytes, Optional + 60, 0x200);
    Put16(bytes, Optional + 68, 3);
    Put32(bytes, Optional + (wide ? 108 : 92), 16);
    const auto directory = [&bytes](int index, std::uint32_t into, std::uint32_t size) {
        Put32(bytes, DirectoryEntry(bytes, index), RdataAt(into));
        Put32(bytes, DirectoryEntry(bytes, index) + 4, size);
    };
    directory(0, ExportsAt, 0x70);
    directory(1, ImportsAt, 40);
    if (wide) {
        directory(3, ExceptionAt, machine == PeMachine::Arm64 ? 16 : 24);
    }
    directory(5, RelocationsAt, 12);
    directory(13, DelayImportsAt, 64);

    const auto section = [&bytes](int index, const char* name, std::uint32_t rva, std::uint32_t virtualSize,
                                  std::uint32_t raw, std::uint32_t rawSize, std::uint32_t characteristics) {
        const std::size_t at = SectionHeader(bytes, index);
        std::memcpy(&bytes.at(at), name, std::strlen(name));
        Put32(bytes, at + 8, virtualSize);
        Put32(bytes, at + 12, rva);
        Put32(bytes, at + 16, rawSize);
        Put32(bytes, at + 20, raw);
        Put32(bytes, at + 36, characteristics);
    };
    section(0, ".text", TextRva, 0x100, TextRaw, 0x200, 0x60000020);
    section(1, ".rdata", RdataRva, RdataSize, RdataRaw, RdataSize, 0x40000040);

    const std::size_t width = wide ? 8 : 4;
    const std::uint64_t byOrdinal = wide ? 0x8000000000000007U : 0x80000007U;
    Put32(bytes, Rdata(ImportsAt), RdataAt(LookupAt));
    Put32(bytes, Rdata(ImportsAt) + 12, RdataAt(DllNameAt));
    Put32(bytes, Rdata(ImportsAt) + 16, RdataAt(IatAt));
    for (const std::uint32_t table : {LookupAt, IatAt}) {
        Put64(bytes, Rdata(table), RdataAt(HintNameAt));
        Put64(bytes, Rdata(table) + width, byOrdinal);
    }
    PutText(bytes, Rdata(DllNameAt), "KERNEL32.dll");
    // The delay-loaded library shares the lookup table, with its own address table.
    Put32(bytes, Rdata(DelayImportsAt), 1);
    Put32(bytes, Rdata(DelayImportsAt) + 4, RdataAt(DelayDllNameAt));
    Put32(bytes, Rdata(DelayImportsAt) + 12, RdataAt(DelayIatAt));
    Put32(bytes, Rdata(DelayImportsAt) + 16, RdataAt(LookupAt));
    PutText(bytes, Rdata(DelayDllNameAt), "USER32.dll");
    Put16(bytes, Rdata(HintNameAt), 1);
    PutText(bytes, Rdata(HintNameAt) + 2, "DeviceIoControl");

    Put32(bytes, Rdata(ExportsAt) + 16, 1);
    Put32(bytes, Rdata(ExportsAt) + 20, 2);
    Put32(bytes, Rdata(ExportsAt) + 24, 1);
    Put32(bytes, Rdata(ExportsAt) + 28, RdataAt(ExportAddressesAt));
    Put32(bytes, Rdata(ExportsAt) + 32, RdataAt(ExportNamesAt));
    Put32(bytes, Rdata(ExportsAt) + 36, RdataAt(ExportOrdinalsAt));
    Put32(bytes, Rdata(ExportAddressesAt), TextRva);
    Put32(bytes, Rdata(ExportAddressesAt) + 4, TextRva + 0x10);
    Put32(bytes, Rdata(ExportNamesAt), RdataAt(ExportNameAt));
    PutText(bytes, Rdata(ExportNameAt), "Entry");

    PutFunctions(bytes, machine);

    const std::uint32_t fixup = wide ? 0xA000 : 0x3000;
    Put32(bytes, Rdata(RelocationsAt), TextRva);
    Put32(bytes, Rdata(RelocationsAt) + 4, 12);
    Put16(bytes, Rdata(RelocationsAt) + 8, fixup | 0x20U);
    Put16(bytes, Rdata(RelocationsAt) + 10, fixup | 0x08U);
    return bytes;
}
Loaded Load(const Bytes& bytes)
{
    Loaded loaded{};
    loaded.ok = LoadPeImage(bytes.data(), bytes.size(), loaded.image, loaded.error);
    return loaded;
}
