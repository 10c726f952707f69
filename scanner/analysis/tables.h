// Reading a bounded jump table (and the byte index table before it) out of the image.
#pragma once

#include "analysis/value.h"
#include "scan.h"

#include <cstdint>
#include <string>
#include <vector>

struct TableSlot {
    std::uint32_t index;   // the value of the switch's index (before any byte index table)
    std::uint32_t target;  // RVA
};

struct TableOutcome {
    bool bounded = false;    // false: the index has no bound, or one past the limits
    bool overLimit = false;  // the bound is past the table limit
    std::vector<TableSlot> slots;
    std::vector<std::uint32_t> outside;  // the indexes whose entries lie outside the code
    std::string note;                    // a limit reached or an entry outside the code
};

// The targets of the indirect jump through entry (a TableEntry value).
TableOutcome ResolveJumpTable(const PeImage& image, const ScanLimits& limits, const Value& entry);

// The 32-bit constants a read of a table in read-only data can give, when a compare bounds its
// index (a code chosen from a table by a checked index: every entry in bounds but 0); false when
// entry is no such read, its table is writable or past the table limit, or runs out of the
// image.
bool ReadConstantTable(const PeImage& image, const ScanLimits& limits, const Value& entry,
                       std::vector<std::uint64_t>& constants);
