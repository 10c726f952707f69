// The loader on a small image built here field by field, then on that image broken in the
// ways hostile and damaged files are: each refused with its reason and offset, or read
// with the bad part left out, never a crash or a read outside the bytes.
#include "pe/pe_image.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr PeMachine Machines[] = {PeMachine::X86, PeMachine::X64, PeMachine::Arm64};

const char* NameOf(PeMachine machine)
{
    switch (machine) {
    case PeMachine::X86:
        return "x86";
    case PeMachine::X64:
        return "x64";
    case PeMachine::Arm64:
        return "ARM64";
    }
    return "?";
}

// The image with count sections: .text and .rdata, their data moved past the longer table, then
// sections of no file data, a page each, above .rdata.
void WithSections(Bytes& bytes, int count)
{
    constexpr std::uint32_t Shift = 0x1000;  // a table of 97 ends before TextRaw + Shift
    bytes.insert(bytes.begin() + TextRaw, Shift, 0);
    Put16(bytes, Coff + 2, static_cast<std::uint32_t>(count));
    Put32(bytes, Optional + 56, RdataRva + static_cast<std::uint32_t>(count - 1) * 0x1000);
    Put32(bytes, Optional + 60, TextRaw + Shift);
    Put32(bytes, SectionHeader(bytes, 0) + 20, TextRaw + Shift);
    Put32(bytes, SectionHeader(bytes, 1) + 20, RdataRaw + Shift);
    for (int i = 2; i < count; ++i) {
        const std::size_t at = SectionHeader(bytes, i);
        std::memcpy(&bytes.at(at), ".bss", 4);
        Put32(bytes, at + 8, 0x1000);
        Put32(bytes, at + 12, RdataRva + static_cast<std::uint32_t>(i - 1) * 0x1000);
        Put32(bytes, at + 36, 0xC0000080);
    }
}

std::uint32_t FixupWidth(const Bytes& bytes)
{
    return IsWide(bytes) ? 8 : 4;
}

struct RelocationBlock {
    std::uint32_t page;
    std::vector<std::uint32_t> offsets;  // of IMAGE_REL_BASED_DIR64 or HIGHLOW fixups, as the image is wide
};

// The relocation directory rewritten as these blocks, each padded to 32 bits as linkers do,
// then tail bytes that are no block.
void PutRelocations(Bytes& bytes, const std::vector<RelocationBlock>& blocks, std::uint32_t tail = 0)
{
    const std::uint32_t type = IsWide(bytes) ? 0xA000 : 0x3000;
    std::size_t at = Rdata(RelocationsAt);
    for (const RelocationBlock& block : blocks) {
        const std::size_t slots = (block.offsets.size() + 1) / 2 * 2;
        Put32(bytes, at, block.page);
        Put32(bytes, at + 4, static_cast<std::uint32_t>(8 + slots * 2));
        for (std::size_t i = 0; i < slots; ++i) {
            // IMAGE_REL_BASED_ABSOLUTE (0) pads.
            Put16(bytes, at + 8 + i * 2, i < block.offsets.size() ? type | block.offsets[i] : 0);
        }
        at += 8 + slots * 2;
    }
    std::memset(&bytes.at(at), 0xFF, tail);
    Put32(bytes, DirectoryEntry(bytes, 5) + 4, static_cast<std::uint32_t>(at + tail - Rdata(RelocationsAt)));
}

TEST(LoadPeImage, ReadsEveryPartOfAWellFormedImage)
{
    for (const PeMachine machine : Machines) {
        SCOPED_TRACE(NameOf(machine));
        const bool wide = machine != PeMachine::X86;
        const Bytes bytes = BuildImage(machine);
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        const PeImage& image = loaded.image;
        EXPECT_EQ(image.machine, machine);
        EXPECT_FALSE(image.hybrid);
        EXPECT_EQ(image.imageBase, wide ? 0x180000000U : 0x10000000U);
        EXPECT_EQ(image.entryRva, TextRva);
        EXPECT_EQ(image.sizeOfImage, ImageSize);
        EXPECT_EQ(image.subsystem, 3);
        EXPECT_EQ(image.characteristics, 0x2102);
        ASSERT_EQ(image.sections.size(), 2U);
        EXPECT_STREQ(image.sections[1].name, ".rdata");

        const std::uint32_t width = wide ? 8 : 4;
        ASSERT_EQ(image.imports.size(), 4U);
        EXPECT_EQ(image.imports[0].dll, "KERNEL32.dll");
        EXPECT_EQ(image.imports[0].name, "DeviceIoControl");
        EXPECT_EQ(image.imports[0].ordinal, 0);
        EXPECT_EQ(image.imports[0].iatRva, RdataAt(IatAt));
        EXPECT_EQ(image.imports[1].name, "");
        EXPECT_EQ(image.imports[1].ordinal, 7);
        EXPECT_EQ(image.imports[1].iatRva, RdataAt(IatAt) + width);
        EXPECT_EQ(image.imports[2].dll, "USER32.dll");
        EXPECT_EQ(image.imports[2].name, "DeviceIoControl");
        EXPECT_EQ(image.imports[2].iatRva, RdataAt(DelayIatAt));
        EXPECT_EQ(image.imports[3].ordinal, 7);
        EXPECT_EQ(image.imports[3].iatRva, RdataAt(DelayIatAt) + width);

        ASSERT_EQ(image.exports.size(), 2U);
        EXPECT_EQ(image.exports[0].name, "Entry");
        EXPECT_EQ(image.exports[0].rva, TextRva);
        EXPECT_EQ(image.exports[1].name, "");
        EXPECT_EQ(image.exports[1].rva, TextRva + 0x10);

        if (wide) {
            // ARM64: the first of packed unwind data, the second of an .xdata record.
            ASSERT_EQ(image.functions.size(), 2U);
            EXPECT_EQ(image.functions[0].begin, TextRva);
            EXPECT_EQ(image.functions[0].end, TextRva + 0x10);
            EXPECT_EQ(image.functions[0].primary, TextRva);
            EXPECT_EQ(image.functions[1].begin, TextRva + 0x10);
            EXPECT_EQ(image.functions[1].end, TextRva + 0x20);
            EXPECT_EQ(image.functions[1].primary, TextRva + 0x10);
        } else {
            EXPECT_TRUE(image.functions.empty());
        }
        EXPECT_EQ(image.relocations, (std::vector<std::uint32_t>{TextRva + 0x08, TextRva + 0x20}));
    }
}

// NumberOfRvaAndSizes says how many directories the header holds: the entries past it are other
// bytes, never read as directories, however they look.
TEST(LoadPeImage, ReadsNoDirectoryPastTheHeadersCount)
{
    for (const PeMachine machine : Machines) {
        SCOPED_TRACE(NameOf(machine));
        const bool wide = machine != PeMachine::X86;
        Bytes bytes = BuildImage(machine);
        const std::size_t count = Optional + (wide ? 108 : 92);
        Put32(bytes, count, 5);  // exports, imports, resources, exceptions, security
        Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        EXPECT_EQ(loaded.image.exports.size(), 2U);
        EXPECT_EQ(loaded.image.imports.size(), 2U);  // no delay imports (directory 13)
        EXPECT_EQ(loaded.image.functions.size(), wide ? 2U : 0U);
        EXPECT_TRUE(loaded.image.relocations.empty());  // directory 5
        Put32(bytes, count, 3);
        loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        EXPECT_TRUE(loaded.image.functions.empty());  // directory 3
        EXPECT_EQ(loaded.image.imports.size(), 2U);
    }
}

struct RvaCase {
    int line;
    std::uint32_t rva;
    std::size_t available;  // 0: no bytes there
    bool executable;
};

TEST(PeBytesAt, ServesOnlyTheMappedDataOfASection)
{
    const Bytes bytes = BuildImage(true);
    const Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok);
    const RvaCase cases[] = {
        {__LINE__, 0, 0, false},
        {__LINE__, TextRva - 1, 0, false},
        {__LINE__, TextRva, 0x100, true},  // the raw data is longer; the virtual size cuts it
        {__LINE__, TextRva + 0xFF, 1, true},
        {__LINE__, TextRva + 0x100, 0, false},
        {__LINE__, RdataRva, RdataSize, false},
        {__LINE__, RdataRva + RdataSize, 0, false},
        {__LINE__, 0xFFFFFFFF, 0, false},
    };
    for (const RvaCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::size_t available = 99;
        const std::uint8_t* at = PeBytesAt(loaded.image, c.rva, available);
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(at == nullptr, c.available == 0);
        EXPECT_EQ(PeIsExecutable(loaded.image, c.rva), c.executable);
        std::uint32_t value = 0;
        EXPECT_EQ(PeReadU32(loaded.image, c.rva, value), c.available >= 4);
    }
    std::uint64_t wide = 0;
    EXPECT_TRUE(PeReadU64(loaded.image, RdataAt(LookupAt), wide));
    EXPECT_EQ(wide, RdataAt(HintNameAt));
    EXPECT_FALSE(PeReadU64(loaded.image, RdataRva + RdataSize - 7, wide));
}

struct CutRange {
    int line;
    std::size_t from;
    std::size_t to;  // exclusive
    const char* reason;
};

TEST(LoadPeImage, RefusesEveryCutOfTheFile)
{
    for (const PeMachine machine : Machines) {
        SCOPED_TRACE(NameOf(machine));
        const Bytes whole = BuildImage(machine);
        const std::size_t table = SectionTable(whole);
        const CutRange ranges[] = {
            {__LINE__, 0, 2, "not a PE image"},
            {__LINE__, 2, 0x40, "truncated DOS header"},
            {__LINE__, 0x40, Coff, "PE header offset past the end of the file"},
            {__LINE__, Coff, Optional, "truncated COFF header"},
            {__LINE__, Optional, table, "truncated optional header"},
            {__LINE__, table, table + 80, "truncated section table"},
            {__LINE__, table + 80, FileSize, "section data past the end of the file"},
        };
        for (const CutRange& range : ranges) {
            SCOPED_TRACE(range.line);
            for (std::size_t cut = range.from; cut < range.to; ++cut) {
                // A copy of exactly the cut length, so that a read past it is an error the
                // sanitizers see.
                const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
                const Loaded loaded = Load(bytes);
                ASSERT_FALSE(loaded.ok) << "cut at " << cut;
                ASSERT_EQ(loaded.error.reason, range.reason) << "cut at " << cut;
                ASSERT_LE(loaded.error.offset, whole.size());
            }
        }
    }
}

struct HostileCase {
    int line;
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* reason;
    std::function<std::size_t(const Bytes&)> offset;
};

// Every import descriptor at the end of .rdata, copies of the image's one, with no null
// descriptor before the section ends.
void FillDescriptorsToTheEnd(Bytes& bytes)
{
    for (std::uint32_t at = SpareAt; at + 20 <= RdataSize; at += 20) {
        std::memcpy(&bytes.at(Rdata(at)), &bytes.at(Rdata(ImportsAt)), 20);
    }
    Put32(bytes, DirectoryEntry(bytes, 1), RdataAt(SpareAt));
}

// A hint and name whose text runs to the last byte of .rdata without its terminator.
void NameToTheEnd(Bytes& bytes, std::uint32_t table)
{
    const std::uint32_t at = RdataSize - 16;
    std::memset(&bytes.at(Rdata(at)), 'A', 16);
    Put32(bytes, Rdata(table), RdataAt(at));
}

std::vector<HostileCase> HostileCases()
{
    const auto section = [](int index, std::size_t field) {
        return [index, field](const Bytes& bytes) { return SectionHeader(bytes, index) + field; };
    };
    const auto directory = [](int index) {
        return [index](const Bytes& bytes) { return DirectoryEntry(bytes, index); };
    };
    const auto fixed = [](std::size_t offset) { return [offset](const Bytes& /*bytes*/) { return offset; }; };
    const auto machine = [](std::uint16_t value) { return [value](Bytes& bytes) { Put16(bytes, Coff, value); }; };
    return {
        {__LINE__, "header offset far past the end", [](Bytes& b) { Put32(b, 0x3C, 0xFFFFFFF0); },
         "PE header offset past the end of the file", fixed(0x3C)},
        {__LINE__, "header offset at the last bytes", [](Bytes& b) { Put32(b, 0x3C, FileSize - 3); },
         "PE header offset past the end of the file", fixed(0x3C)},
        {__LINE__, "no PE signature", [](Bytes& b) { PutText(b, NewHeader, "NE"); }, "not a PE image",
         fixed(NewHeader)},
        {__LINE__, "ARM64EC", machine(0xA641), "for another machine (ARM64EC)", fixed(Coff)},
        {__LINE__, "ARM64X", machine(0xA64E), "for another machine (ARM64X)", fixed(Coff)},
        {__LINE__, "ARM", machine(0x01C0), "for another machine (ARM)", fixed(Coff)},
        {__LINE__, "ARM Thumb", machine(0x01C2), "for another machine (ARM)", fixed(Coff)},
        {__LINE__, "ARM Thumb-2", machine(0x01C4), "for another machine (ARM)", fixed(Coff)},
        {__LINE__, "Itanium", machine(0x0200), "for another machine (Itanium)", fixed(Coff)},
        {__LINE__, "RISC-V 64", machine(0x5064), "for another machine (RISC-V 64)", fixed(Coff)},
        {__LINE__, "EFI byte code", machine(0x0EBC), "for another machine (EFI byte code)", fixed(Coff)},
        {__LINE__, "an unknown machine", machine(0x1234), "for another machine (not x86, x64 or ARM64)", fixed(Coff)},
        {__LINE__, "65,535 sections", [](Bytes& b) { Put16(b, Coff + 2, 0xFFFF); },
         "too many sections (the Windows loader takes at most 96)", fixed(Coff + 2)},
        {__LINE__, "97 sections, each sound", [](Bytes& b) { WithSections(b, 97); },
         "too many sections (the Windows loader takes at most 96)", fixed(Coff + 2)},
        {__LINE__, "optional header magic", [](Bytes& b) { Put16(b, Optional, 0x0107); },
         "unknown optional header magic", fixed(Optional)},
        {__LINE__, "PE32+ header for x86",
         [](Bytes& b) {
             Put16(b, Coff, 0x014C);
             Put16(b, Optional, 0x020B);
         },
         "PE32+ header for an x86 machine", fixed(Optional)},
        {__LINE__, "PE32 header for x64",
         [](Bytes& b) {
             Put16(b, Coff, 0x8664);
             Put16(b, Optional, 0x010B);
         },
         "PE32 header for an x64 machine", fixed(Optional)},
        {__LINE__, "PE32 header for ARM64",
         [](Bytes& b) {
             Put16(b, Coff, 0xAA64);
             Put16(b, Optional, 0x010B);
         },
         "PE32 header for an ARM64 machine", fixed(Optional)},
        {__LINE__, "optional header smaller than its fields", [](Bytes& b) { Put16(b, Coff + 16, 0x40); },
         "optional header too small", fixed(Coff + 16)},
        {__LINE__, "section data past the end", [](Bytes& b) { Put32(b, SectionHeader(b, 1) + 16, 0x10000); },
         "section data past the end of the file", section(1, 16)},
        {__LINE__, "section data offset past the end", [](Bytes& b) { Put32(b, SectionHeader(b, 1) + 20, 0xFFFFFFFF); },
         "section data past the end of the file", section(1, 16)},
        {__LINE__, "section past 4 GiB", [](Bytes& b) { Put32(b, SectionHeader(b, 1) + 8, 0xFFFFF000); },
         "section past the end of the address space", section(1, 8)},
        {__LINE__, "sections overlap", [](Bytes& b) { Put32(b, SectionHeader(b, 1) + 12, TextRva + 0x80); },
         "sections overlap or are out of order", section(1, 12)},
        {__LINE__, "import directory outside every section", [](Bytes& b) { Put32(b, DirectoryEntry(b, 1), 0x9000); },
         "import directory outside every section", directory(1)},
        {__LINE__, "import directory in the zero-filled tail of a section",
         [](Bytes& b) {
             Put32(b, SectionHeader(b, 1) + 8, 0x800);
             Put32(b, DirectoryEntry(b, 1), RdataRva + 0x600);
         },
         "import directory outside every section", directory(1)},
        {__LINE__, "import descriptors without their null terminator", FillDescriptorsToTheEnd,
         "import descriptors without a terminator", fixed(Rdata(SpareAt + 12 * 20))},
        {__LINE__, "import library name without terminator",
         [](Bytes& b) {
             std::memset(&b.at(Rdata(RdataSize - 8)), 'K', 8);
             Put32(b, Rdata(ImportsAt) + 12, RdataAt(RdataSize - 8));
         },
         "import library name outside its section or without a terminator", fixed(Rdata(ImportsAt) + 12)},
        {__LINE__, "import name without terminator at the end of the section",
         [](Bytes& b) { NameToTheEnd(b, LookupAt); }, "import name without a terminator", fixed(Rdata(RdataSize - 16))},
        {__LINE__, "import name outside every section", [](Bytes& b) { Put32(b, Rdata(LookupAt), 0x9000); },
         "import name outside every section", fixed(Rdata(ImportsAt))},
        {__LINE__, "import thunks without terminator",
         [](Bytes& b) {
             std::memset(&b.at(Rdata(SpareAt)), 0xFF, RdataSize - SpareAt);
             Put32(b, Rdata(ImportsAt), RdataAt(SpareAt));
         },
         "import thunks without a terminator", fixed(Rdata(ImportsAt))},
        {__LINE__, "delay import descriptors without their null terminator",
         [](Bytes& b) {
             std::memcpy(&b.at(Rdata(RdataSize - 40)), &b.at(Rdata(DelayImportsAt)), 32);
             Put32(b, DirectoryEntry(b, 13), RdataAt(RdataSize - 40));
         },
         "delay import descriptors without a terminator", fixed(Rdata(RdataSize - 8))},
        {__LINE__, "delay import descriptor of addresses outside the image",
         [](Bytes& b) { Put32(b, Rdata(DelayImportsAt), 0); },
         "delay import descriptor with addresses outside the image", fixed(Rdata(DelayImportsAt))},
        {__LINE__, "export directory outside every section", [](Bytes& b) { Put32(b, DirectoryEntry(b, 0), 0x9000); },
         "export directory outside every section", directory(0)},
        {__LINE__, "four billion exports", [](Bytes& b) { Put32(b, Rdata(ExportsAt) + 20, 0xFFFFFFFF); },
         "too many exports", fixed(Rdata(ExportsAt) + 20)},
        {__LINE__, "export address table past its section",
         [](Bytes& b) { Put32(b, Rdata(ExportsAt) + 28, RdataAt(RdataSize - 4)); },
         "export address table outside its section", fixed(Rdata(ExportsAt) + 28)},
        {__LINE__, "export name ordinal past the functions", [](Bytes& b) { Put16(b, Rdata(ExportOrdinalsAt), 2); },
         "export name outside its section or without a terminator", fixed(Rdata(ExportsAt) + 32)},
        {__LINE__, "relocation block of size 7", [](Bytes& b) { Put32(b, Rdata(RelocationsAt) + 4, 7); },
         "relocation block smaller than its header", fixed(Rdata(RelocationsAt) + 4)},
        {__LINE__, "relocation block of an odd size", [](Bytes& b) { Put32(b, Rdata(RelocationsAt) + 4, 11); },
         "relocation block of an odd size", fixed(Rdata(RelocationsAt) + 4)},
        {__LINE__, "fixup one byte past the end of the image",
         [](Bytes& b) {
             PutRelocations(b, {{RdataRva, {0x20, ImageSize + 1 - RdataRva - FixupWidth(b)}}});
         },
         "relocation past the end of the image", fixed(Rdata(RelocationsAt) + 10)},
        {__LINE__, "fixup at the last address",
         [](Bytes& b) {
             PutRelocations(b, {{0xFFFFF000, {0xFFF}}});
         },
         "relocation past the end of the image", fixed(Rdata(RelocationsAt) + 8)},
        {__LINE__, "relocation block past its directory", [](Bytes& b) { Put32(b, Rdata(RelocationsAt) + 4, 0x100); },
         "relocation block past the end of its directory", fixed(Rdata(RelocationsAt) + 4)},
        {__LINE__, "relocation directory past its section",
         [](Bytes& b) { Put32(b, DirectoryEntry(b, 5) + 4, 0x10000); },
         "relocation directory runs past its section's data", directory(5)},
    };
}

// What a refusal's words say, as a kind: the command line skips files by the kind alone.
PeErrorKind KindOf(std::string_view reason)
{
    if (reason == "not a PE image") {
        return PeErrorKind::NotAnImage;
    }
    const bool other = reason.substr(0, 19) == "for another machine" || reason.substr(0, 16) == "an ARM64EC image";
    return other ? PeErrorKind::OtherMachine : PeErrorKind::Malformed;
}

TEST(LoadPeImage, RefusesHostileFieldsWithTheirReasonAndOffset)
{
    for (const PeMachine machine : Machines) {
        for (const HostileCase& c : HostileCases()) {
            SCOPED_TRACE(testing::Message() << c.line << ": " << c.what << ", " << NameOf(machine));
            Bytes bytes = BuildImage(machine);
            c.damage(bytes);
            const Loaded loaded = Load(bytes);
            ASSERT_FALSE(loaded.ok);
            EXPECT_EQ(loaded.error.reason, c.reason);
            EXPECT_EQ(loaded.error.kind, KindOf(c.reason));
            EXPECT_EQ(loaded.error.offset, c.offset(bytes));
        }
    }
}

TEST(LoadPeImage, TakesAsManySectionsAsTheWindowsLoader)
{
    for (const PeMachine machine : Machines) {
        SCOPED_TRACE(NameOf(machine));
        Bytes bytes = BuildImage(machine);
        WithSections(bytes, 96);
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        ASSERT_EQ(loaded.image.sections.size(), 96U);
        EXPECT_EQ(loaded.image.sections[95].virtualAddress, RdataRva + 94 * 0x1000);
        EXPECT_EQ(loaded.image.imports.size(), 4U);
    }
}

struct RelocationCase {
    int line;
    const char* what;
    std::vector<RelocationBlock> blocks;
    std::uint32_t tail;
    std::vector<std::uint32_t> kept;
};

// A fixup needs no alignment ("PE Format" asks it of blocks only: x86 code holds absolute
// operands at any byte); its field must lie inside the image.
std::vector<RelocationCase> RelocationCases(std::uint32_t width)
{
    const std::uint32_t last = ImageSize - RdataRva - width;
    return {
        {__LINE__, "at an odd offset", {{TextRva, {0x21}}}, 0, {TextRva + 0x21}},
        {__LINE__, "across the end of its page", {{TextRva, {0xFFE}}}, 0, {TextRva + 0xFFE}},
        {__LINE__, "ending at the end of the image", {{RdataRva, {last}}}, 0, {RdataRva + last}},
        {__LINE__,
         "after a block of only its header",
         {{TextRva, {}}, {TextRva, {0x20, 0x08}}},
         0,
         {TextRva + 0x08, TextRva + 0x20}},
        {__LINE__,
         "before a tail too short for a header",
         {{TextRva, {0x20, 0x08}}},
         7,
         {TextRva + 0x08, TextRva + 0x20}},
    };
}

TEST(LoadPeImage, KeepsEveryFixupInsideTheImage)
{
    for (const PeMachine machine : Machines) {
        for (const RelocationCase& c : RelocationCases(machine != PeMachine::X86 ? 8 : 4)) {
            SCOPED_TRACE(testing::Message() << c.line << ": " << c.what << ", " << NameOf(machine));
            Bytes bytes = BuildImage(machine);
            PutRelocations(bytes, c.blocks, c.tail);
            const Loaded loaded = Load(bytes);
            ASSERT_TRUE(loaded.ok) << loaded.error.reason;
            EXPECT_EQ(loaded.image.relocations, c.kept);
        }
    }
}

// Some linkers end the directory with a block of no size, where the loaders stop.
TEST(LoadPeImage, EndsTheRelocationsAtABlockOfNoSize)
{
    for (const PeMachine machine : Machines) {
        SCOPED_TRACE(NameOf(machine));
        Bytes bytes = BuildImage(machine);
        PutRelocations(bytes, {{TextRva, {0x21}}}, 16);
        const std::size_t end = Rdata(RelocationsAt) + 12;
        Put32(bytes, end, 0);
        Put32(bytes, end + 4, 0);  // what follows, 0xFF bytes, would be a block too large for the directory
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        EXPECT_EQ(loaded.image.relocations, std::vector<std::uint32_t>{TextRva + 0x21});
    }
}

// UNWIND_INFO's version 1 with UNW_FLAG_CHAININFO in its flags (the byte's top five bits).
constexpr std::uint8_t UnwindChained = 0x04 << 3;

// Microsoft's compiler splits a function into entries whose unwind data chains each later
// fragment to the one before; the chain is followed to the function's primary entry.
TEST(LoadPeImage, FollowsChainedUnwindDataToTheFunctionsPrimaryEntry)
{
    constexpr std::uint32_t Info = SpareAt;
    constexpr std::uint32_t SecondLink = SpareAt + 0x40;
    const struct {
        int line;
        const char* what;
        std::uint8_t codes;         // unwind codes before the parent's RUNTIME_FUNCTION
        std::uint32_t parentBegin;  // of that RUNTIME_FUNCTION
        std::uint32_t parentUnwind;
        std::uint32_t primary;  // the fragment's, as read
    } cases[] = {
        {__LINE__, "chained to the function before", 1, TextRva, 0, TextRva},
        {__LINE__, "chained through a second link", 1, TextRva + 0x10, RdataAt(SecondLink), TextRva},
        {__LINE__, "chained to itself", 1, TextRva + 0x10, RdataAt(Info), TextRva + 0x10},
        {__LINE__, "the parent's record past its section", 0xFF, TextRva, 0, TextRva + 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ": " << c.what);
        Bytes bytes = BuildImage(true);
        // The fragment [TextRva + 0x10, + 0x20) is the directory's first entry.
        Put32(bytes, Rdata(ExceptionAt) + 8, RdataAt(Info));
        bytes.at(Rdata(Info)) = 1 | UnwindChained;
        bytes.at(Rdata(Info) + 2) = c.codes;  // one code is padded to two
        Put32(bytes, Rdata(Info) + 8, c.parentBegin);
        Put32(bytes, Rdata(Info) + 12, TextRva + 0x10);
        Put32(bytes, Rdata(Info) + 16, c.parentUnwind);
        // Unwind data with no code that chains to the function at TextRva.
        bytes.at(Rdata(SecondLink)) = 1 | UnwindChained;
        Put32(bytes, Rdata(SecondLink) + 4, TextRva);
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        ASSERT_EQ(loaded.image.functions.size(), 2U);
        EXPECT_EQ(loaded.image.functions[0].primary, TextRva) << "a function of one piece is its own";
        EXPECT_EQ(loaded.image.functions[1].begin, TextRva + 0x10);
        EXPECT_EQ(loaded.image.functions[1].primary, c.primary);
    }
}

struct FunctionCase {
    int line;
    const char* what;
    std::uint32_t begin;
    std::uint32_t end;
    std::vector<PeFunctionRange> kept;
};

TEST(LoadPeImage, DropsExceptionEntriesThatDescribeNoFunction)
{
    const FunctionCase cases[] = {
        {__LINE__, "begin after end", TextRva + 0x20, TextRva + 0x18, {{TextRva, TextRva + 0x10, TextRva}}},
        {__LINE__, "empty", TextRva + 0x20, TextRva + 0x20, {{TextRva, TextRva + 0x10, TextRva}}},
        {__LINE__, "in data", RdataRva, RdataRva + 0x10, {{TextRva, TextRva + 0x10, TextRva}}},
        {__LINE__, "outside every section", 0x9000, 0x9010, {{TextRva, TextRva + 0x10, TextRva}}},
        {__LINE__,
         "past the end of its section",
         TextRva + 0xF0,
         TextRva + 0x110,
         {{TextRva, TextRva + 0x10, TextRva}}},
        {__LINE__, "inside the one before", TextRva + 0x08, TextRva + 0x0C, {{TextRva, TextRva + 0x10, TextRva}}},
        {__LINE__,
         "a good one, out of order",
         TextRva + 0x40,
         TextRva + 0x50,
         {{TextRva, TextRva + 0x10, TextRva}, {TextRva + 0x40, TextRva + 0x50, TextRva + 0x40}}},
    };
    // Both formats' first entry rewritten; an ARM64 entry holds a length, of none when reversed.
    for (const PeMachine machine : {PeMachine::X64, PeMachine::Arm64}) {
        for (const FunctionCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.line << ": " << c.what << ", " << NameOf(machine));
            Bytes bytes = BuildImage(machine);
            Put32(bytes, Rdata(ExceptionAt), c.begin);
            Put32(bytes, Rdata(ExceptionAt) + 4,
                  machine == PeMachine::X64 ? c.end : Arm64Packed(c.end > c.begin ? c.end - c.begin : 0));
            const Loaded loaded = Load(bytes);
            ASSERT_TRUE(loaded.ok) << loaded.error.reason;
            ASSERT_EQ(loaded.image.functions.size(), c.kept.size());
            for (std::size_t i = 0; i < c.kept.size(); ++i) {
                EXPECT_EQ(loaded.image.functions[i].begin, c.kept[i].begin);
                EXPECT_EQ(loaded.image.functions[i].end, c.kept[i].end);
            }
        }
    }
}

// An ARM64 entry's length, from its packed unwind data or its .xdata record's header, every
// field bounded: what cannot be read or gives no length describes no function. The entry is
// the directory's first, at TextRva + 0x10; the one at TextRva stays.
TEST(LoadPeImage, ReadsArm64FunctionLengthsFromTheirUnwindData)
{
    constexpr std::uint32_t Begin = TextRva + 0x10;
    constexpr std::uint32_t Xdata = RdataAt(XdataAt);
    const struct {
        int line;
        const char* what;
        std::uint32_t unwind;  // the entry's second word
        std::uint32_t xdata;   // the first word of the record at XdataAt
        std::uint32_t end;     // 0: the entry is dropped
    } cases[] = {
        {__LINE__, "packed: Microsoft's example, 492 bytes", 0x416101ED, 0, Begin + 492},
        {__LINE__, "packed, a fragment (Flag 2)", 4U << 2U | 2U, 0, Begin + 0x10},
        {__LINE__, "packed, with the bit above the length set", 1U << 13U | 4U << 2U | 1U, 0, Begin + 0x10},
        {__LINE__, "packed, the length's top bit set: longer than its section", 0x404U << 2U | 1U, 0, 0},
        {__LINE__, "packed, of no length", 1, 0, 0},
        {__LINE__, "the reserved Flag 3", 4U << 2U | 3U, 0, 0},
        {__LINE__, ".xdata, with every bit above the length set", Xdata, 0xFFFC0008, Begin + 0x20},
        {__LINE__, ".xdata of no length", Xdata, 0xFFFC0000, 0},
        {__LINE__, ".xdata, the length's top bit set: longer than its section", Xdata, 0x20004, 0},
        {__LINE__, ".xdata outside the image", 0x9000, 0, 0},
        {__LINE__, ".xdata at the last address", 0xFFFFFFFC, 0, 0},
        {__LINE__, ".xdata cut by the end of its section", RdataAt(RdataSize - 2), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ": " << c.what);
        Bytes bytes = BuildImage(PeMachine::Arm64);
        Put32(bytes, SectionHeader(bytes, 0) + 8, 0x200);  // .text as long as its raw data
        Put32(bytes, Rdata(ExceptionAt) + 4, c.unwind);
        Put32(bytes, Rdata(XdataAt), c.xdata);
        Put16(bytes, Rdata(RdataSize - 2), 0xFFFF);  // half a record that would be long
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        ASSERT_EQ(loaded.image.functions.size(), c.end != 0 ? 2U : 1U);
        EXPECT_EQ(loaded.image.functions[0].end, TextRva + 0x10);
        if (c.end != 0) {
            EXPECT_EQ(loaded.image.functions[1].begin, Begin);
            EXPECT_EQ(loaded.image.functions[1].end, c.end);
            EXPECT_EQ(loaded.image.functions[1].primary, Begin) << "an ARM64 fragment names no host";
        }
    }
}

// The exception directory's entries are those its size holds whole, in either format; a size
// past its section refuses the image.
TEST(LoadPeImage, ReadsTheExceptionDirectoryWithinItsSize)
{
    for (const PeMachine machine : {PeMachine::X64, PeMachine::Arm64}) {
        const std::uint32_t entrySize = machine == PeMachine::X64 ? 12 : 8;
        const struct {
            int line;
            const char* what;
            std::uint32_t rva;
            std::uint32_t size;
            const char* reason;  // null: the image loads with the two functions
        } cases[] = {
            {__LINE__, "a third entry past the end but for its first word", RdataAt(ExceptionAt), 2 * entrySize + 4,
             nullptr},
            {__LINE__, "a third entry past the end but for its last byte", RdataAt(ExceptionAt), 3 * entrySize - 1,
             nullptr},
            {__LINE__, "four billion bytes of entries", RdataAt(ExceptionAt), 0xFFFFFFF8,
             "exception directory runs past its section's data"},
            {__LINE__, "outside every section", 0x9000, 2 * entrySize, "exception directory outside every section"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.line << ": " << c.what << ", " << NameOf(machine));
            Bytes bytes = BuildImage(machine);
            // A sound third entry, [TextRva + 0x40, + 0x50), that the directory's size cuts.
            const std::size_t third = Rdata(ExceptionAt + 2 * entrySize);
            Put32(bytes, third, TextRva + 0x40);
            Put32(bytes, third + 4, machine == PeMachine::X64 ? TextRva + 0x50 : Arm64Packed(0x10));
            Put32(bytes, DirectoryEntry(bytes, 3), c.rva);
            Put32(bytes, DirectoryEntry(bytes, 3) + 4, c.size);
            const Loaded loaded = Load(bytes);
            if (c.reason == nullptr) {
                ASSERT_TRUE(loaded.ok) << loaded.error.reason;
                EXPECT_EQ(loaded.image.functions.size(), 2U);
            } else {
                ASSERT_FALSE(loaded.ok);
                EXPECT_EQ(loaded.error.reason, c.reason);
                EXPECT_EQ(loaded.error.offset, DirectoryEntry(bytes, 3));
            }
        }
    }
}

constexpr std::uint32_t LoadConfigAt = SpareAt;
constexpr std::uint32_t LoadConfigSize = 0x140;  // a recent linker's IMAGE_LOAD_CONFIG_DIRECTORY64
constexpr std::uint32_t ChpeField = 200;         // CHPEMetadataPointer
constexpr std::uint64_t ChpeMetadata = 0x180002380U;

// A load configuration (directory 10) at LoadConfigAt with this CHPEMetadataPointer.
void PutLoadConfig(Bytes& bytes, std::uint64_t metadata)
{
    Put32(bytes, DirectoryEntry(bytes, 10), RdataAt(LoadConfigAt));
    Put32(bytes, DirectoryEntry(bytes, 10) + 4, LoadConfigSize);
    Put32(bytes, Rdata(LoadConfigAt), LoadConfigSize);
    Put64(bytes, Rdata(LoadConfigAt) + ChpeField, metadata);
}

// A non-zero CHPEMetadataPointer marks a hybrid: under the ARM64 machine it is ARM64X, read as
// ARM64; under the x64 machine ARM64EC, whose code is ARM64 and is refused. The field counts when
// the structure's own Size holds it, whatever the directory's size says.
TEST(LoadPeImage, TellsHybridImagesByTheirLoadConfiguration)
{
    const auto none = [](Bytes& /*bytes*/) {};
    const auto structureSize = [](std::uint32_t size) {
        return [size](Bytes& b) { Put32(b, Rdata(LoadConfigAt), size); };
    };
    const auto moved = [](std::uint32_t rva) { return [rva](Bytes& b) { Put32(b, DirectoryEntry(b, 10), rva); }; };
    const auto fixed = [](std::size_t offset) { return [offset](const Bytes& /*bytes*/) { return offset; }; };
    const auto directory = [](const Bytes& b) { return DirectoryEntry(b, 10); };
    const struct {
        int line;
        const char* what;
        PeMachine machine;
        std::uint64_t metadata;
        std::function<void(Bytes&)> damage;
        const char* reason;  // null: the image loads
        std::function<std::size_t(const Bytes&)> offset;
        bool hybrid;
    } cases[] = {
        {__LINE__, "ARM64EC", PeMachine::X64, ChpeMetadata, none, "an ARM64EC image (ARM64 code behind an x64 header)",
         fixed(Rdata(LoadConfigAt) + ChpeField), false},
        {__LINE__, "ARM64X", PeMachine::Arm64, ChpeMetadata, none, nullptr, nullptr, true},
        {__LINE__, "x64 without hybrid metadata", PeMachine::X64, 0, none, nullptr, nullptr, false},
        {__LINE__, "ARM64 without hybrid metadata", PeMachine::Arm64, 0, none, nullptr, nullptr, false},
        {__LINE__, "x64, a structure too small for the field", PeMachine::X64, ChpeMetadata,
         structureSize(ChpeField + 7), nullptr, nullptr, false},
        {__LINE__, "ARM64, a structure too small for the field", PeMachine::Arm64, ChpeMetadata,
         structureSize(ChpeField), nullptr, nullptr, false},
        {__LINE__, "x64, a directory smaller than its structure", PeMachine::X64, ChpeMetadata,
         [](Bytes& b) { Put32(b, DirectoryEntry(b, 10) + 4, 0x40); },
         "an ARM64EC image (ARM64 code behind an x64 header)", fixed(Rdata(LoadConfigAt) + ChpeField), false},
        {__LINE__, "ARM64, a directory of no size", PeMachine::Arm64, ChpeMetadata,
         [](Bytes& b) { Put32(b, DirectoryEntry(b, 10) + 4, 0); }, nullptr, nullptr, false},
        {__LINE__, "x64, the header's count short of directory 10", PeMachine::X64, ChpeMetadata,
         [](Bytes& b) { Put32(b, Optional + 108, 10); }, nullptr, nullptr, false},
        {__LINE__, "x64, the directory outside every section", PeMachine::X64, ChpeMetadata, moved(0x9000),
         "load configuration directory outside every section", directory, false},
        {__LINE__, "ARM64, the directory outside every section", PeMachine::Arm64, ChpeMetadata, moved(0x9000),
         "load configuration directory outside every section", directory, false},
        {__LINE__, "the directory's Size field cut by its section", PeMachine::Arm64, ChpeMetadata,
         moved(RdataAt(RdataSize - 2)), "load configuration directory runs past its section's data", directory, false},
        {__LINE__, "the structure's field cut by its section", PeMachine::X64, ChpeMetadata,
         [](Bytes& b) {
             Put32(b, DirectoryEntry(b, 10), RdataAt(RdataSize - 0x10));
             Put32(b, Rdata(RdataSize - 0x10), LoadConfigSize);
         },
         "load configuration runs past its section's data", fixed(Rdata(RdataSize - 0x10)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ": " << c.what);
        Bytes bytes = BuildImage(c.machine);
        PutLoadConfig(bytes, c.metadata);
        c.damage(bytes);
        const Loaded loaded = Load(bytes);
        if (c.reason == nullptr) {
            ASSERT_TRUE(loaded.ok) << loaded.error.reason;
            EXPECT_EQ(loaded.image.machine, c.machine);
            EXPECT_EQ(loaded.image.hybrid, c.hybrid);
            EXPECT_EQ(loaded.image.functions.size(), 2U);
        } else {
            ASSERT_FALSE(loaded.ok);
            EXPECT_EQ(loaded.error.reason, c.reason);
            EXPECT_EQ(loaded.error.kind, KindOf(c.reason));
            EXPECT_EQ(loaded.error.offset, c.offset(bytes));
        }
    }
}

// Flipping any one bit of the headers and directories never reads outside the bytes (the
// sanitizers and the exact-length copy see that) and gives a reason when it refuses.
TEST(LoadPeImage, EveryFlippedBitEndsWithAnImageOrAReason)
{
    for (const PeMachine machine : Machines) {
        SCOPED_TRACE(NameOf(machine));
        Bytes whole = BuildImage(machine);
        PutLoadConfig(whole, 0);
        for (std::size_t bit = 0; bit < whole.size() * 8; ++bit) {
            if (bit / 8 >= TextRaw && bit / 8 < RdataRaw) {
                continue;  // code bytes, which the loader does not read
            }
            Bytes bytes = whole;
            bytes[bit / 8] = static_cast<std::uint8_t>(bytes[bit / 8] ^ (1U << (bit % 8)));
            const Loaded loaded = Load(bytes);
            if (!loaded.ok) {
                ASSERT_NE(loaded.error.reason, "") << "bit " << bit;
            }
        }
    }
}

// A file of several gigabytes, almost all of it a hole, whose .rdata claims 3 GiB of it:
// the loader maps nothing itself and reads only the headers and directories.
class SparseFile : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("pe_image_test_" + std::to_string(GetCurrentId()));
        std::filesystem::create_directories(folder);
        path = folder / "huge.sys";
        Bytes bytes = BuildImage(true);
        Put32(bytes, SectionHeader(bytes, 1) + 8, 0);
        Put32(bytes, SectionHeader(bytes, 1) + 16, 0xC0000000U);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), FileSize);
        std::filesystem::resize_file(path, SparseSize);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static unsigned long GetCurrentId()
    {
#ifdef _WIN32
        return GetCurrentProcessId();
#else
        return static_cast<unsigned long>(getpid());
#endif
    }

    static constexpr std::uint64_t SparseSize = 5ULL << 30U;
    std::filesystem::path folder;
    std::filesystem::path path;
};

TEST_F(SparseFile, LoadsWithoutReadingTheHole)
{
    if (sizeof(std::size_t) < 8) {
        GTEST_SKIP() << "a 32-bit process cannot map 5 GiB";
    }
    const auto size = static_cast<std::size_t>(SparseSize);
#ifdef _WIN32
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (view == nullptr) {
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        CloseHandle(file);
        GTEST_SKIP() << "this system (Wine) does not map the sparse file";
    }
#else
    const int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    ASSERT_NE(view, MAP_FAILED);
#endif
    PeImage image{};
    PeError error{};
    const bool ok = LoadPeImage(static_cast<const std::uint8_t*>(view), size, image, error);
    EXPECT_TRUE(ok) << error.reason;
    EXPECT_EQ(image.imports.size(), 4U);
#ifndef _WIN32
    // Pages the loader touched are resident; a read of the hole would make thousands so.
    constexpr std::size_t Page = 4096;
    std::vector<unsigned char> resident(size / Page);
    ASSERT_EQ(mincore(view, size, resident.data()), 0);
    std::size_t count = 0;
    for (const unsigned char page : resident) {
        count += page & 1U;
    }
    EXPECT_LT(count, 64U);
    munmap(view, size);
    close(file);
#else
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
#endif
}

}  // namespace
