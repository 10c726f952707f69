#include "analysis/tables.h"

#include "analysis/image_code.h"

namespace {

// A byte or halfword entry, widened as it was read.
bool ReadNarrowEntry(const PeImage& image, const Value& entry, std::uint32_t at, std::uint64_t& raw)
{
    std::uint64_t value = 0;
    if (!ReadUnsigned(image, at, entry.entrySize, value)) {
        return false;
    }
    const std::uint64_t sign = std::uint64_t{1} << (entry.entrySize * 8U - 1);
    raw = entry.entrySigned ? (value ^ sign) - sign : value;
    return true;
}

bool ReadEntry(const PeImage& image, const Value& entry, std::uint32_t index, std::uint32_t& target)
{
    const std::uint64_t at = entry.table + static_cast<std::uint64_t>(entry.entryStride) * index;
    if (at > 0xFFFFFFFFU) {
        return false;
    }
    std::uint64_t raw = 0;
    if (entry.entrySize == 8) {
        if (!PeReadU64(image, static_cast<std::uint32_t>(at), raw)) {
            return false;
        }
    } else if (entry.entrySize < 4) {
        if (!ReadNarrowEntry(image, entry, static_cast<std::uint32_t>(at), raw)) {
            return false;
        }
    } else {
        std::uint32_t raw32 = 0;
        if (!PeReadU32(image, static_cast<std::uint32_t>(at), raw32)) {
            return false;
        }
        raw = raw32;
        if (entry.entrySigned) {
            raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(raw32)));
        }
    }
    // Absolute entries carry the image base (x86 tables, relocated).
    if (entry.entryAddsBase) {
        target = static_cast<std::uint32_t>(entry.entryBase + (raw << entry.entryShift));
    } else if (!ImageRva(image, raw, target)) {
        return false;
    }
    return PeIsExecutable(image, target);
}

}  // namespace

TableOutcome ResolveJumpTable(const PeImage& image, const ScanLimits& limits, const Value& entry)
{
    TableOutcome outcome;
    if (!entry.form.bounded) {
        return outcome;
    }
    const std::uint64_t count = std::uint64_t{entry.form.bound} + 1;
    if (count > limits.maxTableEntries) {
        outcome.overLimit = true;
        outcome.note = "a jump table larger than the table limit was not followed";
        return outcome;
    }
    outcome.bounded = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t slot = i;
        if (entry.indexTable != 0) {
            std::size_t available = 0;
            const std::uint8_t* byte = PeBytesAt(image, entry.indexTable + i, available);
            if (byte == nullptr || available == 0) {
                outcome.note = "an index table runs outside the image";
                break;
            }
            slot = *byte;
        }
        std::uint32_t target = 0;
        if (!ReadEntry(image, entry, slot, target)) {
            outcome.note = "a jump table entry outside the code was not followed";
            outcome.outside.push_back(i);
            continue;
        }
        outcome.slots.push_back(TableSlot{i, target});
    }
    return outcome;
}

bool ReadConstantTable(const PeImage& image, const ScanLimits& limits, const Value& entry,
                       std::vector<std::uint64_t>& constants)
{
    const CodeForm& form = entry.form;
    // The index as its compare bounded it, not rebased or shifted since (fromCode is false, so
    // the form's mask, which only the code's own forms carry, says nothing).
    const bool plainIndex = form.add == 0 && form.shift == 0 && form.rotate == 0;
    // Entries of 4 bytes, alone or the first field of records (a code beside its handler).
    const std::uint32_t stride = entry.entryStride;
    if (entry.kind != ValueKind::TableEntry || entry.fromCode || entry.indexTable != 0 || entry.entrySize != 4 ||
        stride < 4 || stride % 4 != 0 || !plainIndex || !form.bounded || form.boundSite == 0 ||
        std::uint64_t{form.bound} + 1 > limits.maxTableEntries) {
        return false;
    }
    const std::uint32_t first = form.hasLower ? form.lower : 0;
    constants.clear();
    for (std::uint64_t i = first; i <= form.bound; ++i) {
        const std::uint64_t at = entry.table + i * stride;
        std::uint32_t value = 0;
        if (at > 0xFFFFFFFFU || !PeIsReadOnly(image, static_cast<std::uint32_t>(at)) ||
            !PeReadU32(image, static_cast<std::uint32_t>(at), value)) {
            return false;
        }
        // No device has type 0, and tables hold 0 for an index that sends nothing (Wine's
        // EscapeCommFunction tests the entry before it sends it).
        if (value != 0) {
            constants.push_back(value);
        }
    }
    return true;
}
