// The jump table reader on tables written into the test image's .rdata: each form of entry the
// compilers emit, a byte index table before the table, and the entries, bounds and index tables
// it must not follow.
#include "analysis/tables.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t TableAt = SpareAt;         // the jump table, in .rdata
constexpr std::uint32_t IndexAt = SpareAt + 0x80;  // a byte index table, after it
// The last two bytes of .rdata's raw data: an index table there runs out of the image.
constexpr std::uint32_t IndexAtEnd = RdataSize - 2;
constexpr std::uint64_t BaseX86 = 0x10000000U;
constexpr std::uint64_t BaseX64 = 0x180000000U;

enum class Entries {
    Absolute,       // x86 jmp [table + eax*4], x64 jmp [table + rax*8]: relocated addresses
    TableRelative,  // GCC and clang x64: movsxd from the table, added to the table's address
    ImageRelative,  // Microsoft x64: RVAs, added to __ImageBase
};

struct TableCase {
    const char* name;
    bool wide;
    Entries form;
    std::uint8_t entrySize;
    std::vector<std::int64_t> entries;  // targets as RVAs (or any RVA), written in the form's encoding
    std::uint32_t indexAt;              // 0: no index table
    std::vector<std::uint8_t> index;
    std::uint32_t bound;
    std::size_t maxTableEntries;
    bool bounded;
    bool overLimit;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;  // index, target RVA
    std::string note;
};

constexpr std::uint32_t Code(std::uint32_t into)
{
    return TextRva + into;
}

const std::string OutsideCode = "a jump table entry outside the code was not followed";
const std::string OverLimit = "a jump table larger than the table limit was not followed";
const std::string IndexOutside = "an index table runs outside the image";

const TableCase Cases[] = {
    {"x86 absolute entries, read up to the bound and no further",
     false,
     Entries::Absolute,
     4,
     {Code(0x10), Code(0x20), Code(0x30), Code(0x40)},
     0,
     {},
     2,
     4096,
     true,
     false,
     {{0, Code(0x10)}, {1, Code(0x20)}, {2, Code(0x30)}},
     ""},
    {"x64 absolute entries of 8 bytes",
     true,
     Entries::Absolute,
     8,
     {Code(0x10), Code(0x20)},
     0,
     {},
     1,
     4096,
     true,
     false,
     {{0, Code(0x10)}, {1, Code(0x20)}},
     ""},
    {"x64 offsets from the table, signed",
     true,
     Entries::TableRelative,
     4,
     {Code(0x10), Code(0x48)},
     0,
     {},
     1,
     4096,
     true,
     false,
     {{0, Code(0x10)}, {1, Code(0x48)}},
     ""},
    {"x64 offsets from the image base",
     true,
     Entries::ImageRelative,
     4,
     {Code(0x18), Code(0x28), Code(0x38)},
     0,
     {},
     2,
     4096,
     true,
     false,
     {{0, Code(0x18)}, {1, Code(0x28)}, {2, Code(0x38)}},
     ""},
    {"a byte index table before the jump table",
     false,
     Entries::Absolute,
     4,
     {Code(0x10), Code(0x20), Code(0x30)},
     IndexAt,
     {0, 1, 1, 0, 2},
     4,
     4096,
     true,
     false,
     {{0, Code(0x10)}, {1, Code(0x20)}, {2, Code(0x20)}, {3, Code(0x10)}, {4, Code(0x30)}},
     ""},
    {"entries in .rdata and outside the image are noted, not followed",
     false,
     Entries::Absolute,
     4,
     {Code(0x10), RdataRva, 0x7000000, Code(0x30)},
     0,
     {},
     3,
     4096,
     true,
     false,
     {{0, Code(0x10)}, {3, Code(0x30)}},
     OutsideCode},
    {"a bound at the table limit is followed",
     false,
     Entries::Absolute,
     4,
     {Code(0x10), Code(0x20)},
     0,
     {},
     1,
     2,
     true,
     false,
     {{0, Code(0x10)}, {1, Code(0x20)}},
     ""},
    {"a bound past the table limit is noted, not followed",
     false,
     Entries::Absolute,
     4,
     {Code(0x10), Code(0x20), Code(0x30)},
     0,
     {},
     2,
     2,
     false,
     true,
     {},
     OverLimit},
    {"a bound of the whole 32 bits is past any table limit",
     true,
     Entries::TableRelative,
     4,
     {Code(0x10)},
     0,
     {},
     0xFFFFFFFFU,
     4096,
     false,
     true,
     {},
     OverLimit},
    {"an index table that runs out of the image stops there",
     false,
     Entries::Absolute,
     4,
     {Code(0x10), Code(0x20)},
     IndexAtEnd,
     {1, 0},
     3,
     4096,
     true,
     false,
     {{0, Code(0x20)}, {1, Code(0x10)}},
     IndexOutside},
};

TableOutcome Resolve(const TableCase& row)
{
    Bytes bytes = BuildImage(row.wide);
    const std::uint64_t base = row.wide ? BaseX64 : BaseX86;
    Value entry;
    entry.kind = ValueKind::TableEntry;
    entry.fromCode = true;
    entry.form.bounded = true;
    entry.form.bound = row.bound;
    entry.table = RdataAt(TableAt);
    entry.entrySize = row.entrySize;
    entry.entryStride = row.entrySize;
    entry.entrySigned = row.form == Entries::TableRelative;
    entry.entryAddsBase = row.form != Entries::Absolute;
    entry.entryBase = row.form == Entries::TableRelative ? entry.table : 0;
    for (std::size_t i = 0; i < row.entries.size(); ++i) {
        const std::int64_t target = row.entries[i];
        const std::size_t at = Rdata(TableAt) + i * row.entrySize;
        switch (row.form) {
        case Entries::Absolute:
            if (row.entrySize == 8) {
                Put64(bytes, at, base + static_cast<std::uint64_t>(target));
            } else {
                Put32(bytes, at, static_cast<std::uint32_t>(base + static_cast<std::uint64_t>(target)));
            }
            break;
        case Entries::TableRelative:
            Put32(bytes, at, static_cast<std::uint32_t>(target - entry.table));
            break;
        case Entries::ImageRelative:
            Put32(bytes, at, static_cast<std::uint32_t>(target));
            break;
        }
    }
    if (row.indexAt != 0) {
        entry.indexTable = RdataAt(row.indexAt);
        for (std::size_t i = 0; i < row.index.size(); ++i) {
            bytes.at(Rdata(row.indexAt) + i) = row.index[i];
        }
    }
    const Loaded loaded = Load(bytes);
    EXPECT_TRUE(loaded.ok) << loaded.error.reason;
    ScanLimits limits;
    limits.maxTableEntries = row.maxTableEntries;
    return ResolveJumpTable(loaded.image, limits, entry);
}

TEST(ResolveJumpTable, ReadsEachFormOfTableWithinItsBoundsAndTheImage)
{
    for (const TableCase& row : Cases) {
        SCOPED_TRACE(row.name);
        const TableOutcome outcome = Resolve(row);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;
        for (const TableSlot& slot : outcome.slots) {
            slots.emplace_back(slot.index, slot.target);
        }
        EXPECT_EQ(outcome.bounded, row.bounded);
        EXPECT_EQ(outcome.overLimit, row.overLimit);
        EXPECT_EQ(slots, row.slots);
        EXPECT_EQ(outcome.note, row.note);
    }
}

TEST(ResolveJumpTable, FollowsNothingWithoutABound)
{
    Bytes bytes = BuildImage(false);
    Put32(bytes, Rdata(TableAt), static_cast<std::uint32_t>(BaseX86 + Code(0x10)));
    const Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok) << loaded.error.reason;
    Value entry;
    entry.kind = ValueKind::TableEntry;
    entry.table = RdataAt(TableAt);
    entry.entrySize = 4;
    entry.entryStride = 4;
    const TableOutcome outcome = ResolveJumpTable(loaded.image, ScanLimits{}, entry);
    EXPECT_FALSE(outcome.bounded);
    EXPECT_FALSE(outcome.overLimit);
    EXPECT_TRUE(outcome.slots.empty());
    EXPECT_TRUE(outcome.note.empty());
}

}  // namespace

namespace {

// A table of codes in .rdata read through an index its compare bounds: every entry in bounds
// but 0; nothing from a writable table, an index the code rebased, or one without a compare.
TEST(ReadConstantTable, GivesTheEntriesInBoundsOfAReadOnlyTable)
{
    const struct {
        const char* what;
        bool writable;
        std::uint32_t add;
        std::uint32_t boundSite;
        bool read;
        std::vector<std::uint64_t> constants;
    } cases[] = {
        {"read-only, bounded by a compare", false, 0, Code(0x08), true, {0x002D4800, 0x002D4808}},
        {"in a writable section", true, 0, Code(0x08), false, {}},
        {"an index rebased since its compare", false, 4, Code(0x08), false, {}},
        {"bounded by no compare", false, 0, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = BuildImage(false);
        const std::uint32_t table[] = {0x002D4800, 0, 0x002D4808, 0x002D480C};
        for (std::size_t i = 0; i < std::size(table); ++i) {
            Put32(bytes, Rdata(TableAt) + i * 4, table[i]);
        }
        if (c.writable) {
            Put32(bytes, SectionHeader(bytes, 1) + 36, 0xC0000040);  // IMAGE_SCN_MEM_WRITE added
        }
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        Value entry;
        entry.kind = ValueKind::TableEntry;
        entry.table = RdataAt(TableAt);
        entry.entrySize = 4;
        entry.entryStride = 4;
        entry.form.add = c.add;
        entry.form.bounded = true;
        entry.form.bound = 2;  // the fourth entry lies past the bound
        entry.form.boundSite = c.boundSite;
        std::vector<std::uint64_t> constants;
        EXPECT_EQ(ReadConstantTable(loaded.image, ScanLimits{}, entry, constants), c.read);
        if (c.read) {
            EXPECT_EQ(constants, c.constants);
        }
    }
}

}  // namespace
