#include "analysis/value.h"

#include <algorithm>

namespace {

bool SameForm(const CodeForm& a, const CodeForm& b)
{
    return a.add == b.add && a.mask == b.mask && a.shift == b.shift && a.rotate == b.rotate &&
           a.typeReplaced == b.typeReplaced && a.bounded == b.bounded &&
           (!a.bounded || (a.bound == b.bound && a.defaultRva == b.defaultRva && a.boundSite == b.boundSite)) &&
           a.hasLower == b.hasLower && (!a.hasLower || a.lower == b.lower);
}

bool IsCodeKind(ValueKind kind)
{
    return kind == ValueKind::Code || kind == ValueKind::Bounded || kind == ValueKind::IndexEntry ||
           kind == ValueKind::TableEntry || kind == ValueKind::ScaledIndex || kind == ValueKind::BitOf ||
           kind == ValueKind::ShiftedMask;
}

bool IsObjectKind(ValueKind kind)
{
    return kind == ValueKind::Object || kind == ValueKind::ObjectSpan;
}

// One path keeps the code and the other rewrites its device type, leaving the low half as it
// is (a class driver's legacy codes switched as its own): the join is the code as kept, whose
// compares are met on that path, rebased or not. What the rewriting path alone reaches is
// missed, not guessed.
const Value* CodeKeptBesideRewrite(const Value& a, const Value& b)
{
    const auto kept = [](const Value& value) { return value.kind == ValueKind::Code && !value.form.typeReplaced; };
    const auto rewritten = [](const Value& value) { return value.kind == ValueKind::Code && value.form.typeReplaced; };
    if (kept(a) && rewritten(b)) {
        return &a;
    }
    if (kept(b) && rewritten(a)) {
        return &b;
    }
    return nullptr;
}

// Known numbers on one path and a value a compare bounded on the other, the numbers within the
// bound: a loop's counter, 0 on entry and bounded by the loop's test after (the bounded value).
const Value* BoundCoveringConstants(const Value& a, const Value& b)
{
    const auto covers = [](const Value& bounded, const Value& numbers) {
        if (bounded.kind != ValueKind::Bounded || !bounded.form.bounded) {
            return false;
        }
        const std::vector<std::uint64_t> constants = ConstantsOf(numbers);
        return !constants.empty() && std::all_of(constants.begin(), constants.end(), [&](std::uint64_t number) {
            return number <= bounded.form.bound && (!bounded.form.hasLower || number >= bounded.form.lower);
        });
    };
    if (covers(a, b)) {
        return &a;
    }
    return covers(b, a) ? &b : nullptr;
}

Value JoinValue(const Value& a, const Value& b, std::uint32_t spanningNodes)
{
    if (SameValue(a, b)) {
        return a;
    }
    const std::vector<std::uint64_t> left = ConstantsOf(a);
    const std::vector<std::uint64_t> right = ConstantsOf(b);
    if (!left.empty() && !right.empty()) {
        std::vector<std::uint64_t> both = left;
        both.insert(both.end(), right.begin(), right.end());
        return ValueOfConstants(std::move(both), a.site);
    }
    if (IsObjectKind(a.kind) && IsObjectKind(b.kind) && a.node == b.node && (spanningNodes >> a.node & 1U) != 0) {
        Value span = MakeObject(a.node, 0);
        span.kind = ValueKind::ObjectSpan;
        return span;
    }
    if (const Value* kept = CodeKeptBesideRewrite(a, b)) {
        return *kept;
    }
    if (const Value* bounded = BoundCoveringConstants(a, b)) {
        return *bounded;
    }
    if (a.kind == b.kind && (a.kind == ValueKind::Code || a.kind == ValueKind::Bounded) && a.form.add == b.form.add &&
        a.form.mask == b.form.mask && a.form.shift == b.form.shift && a.form.rotate == b.form.rotate &&
        a.form.typeReplaced == b.form.typeReplaced) {
        Value joined = a;
        joined.form.bounded = a.form.bounded && b.form.bounded;
        joined.form.hasLower = a.form.hasLower && b.form.hasLower;
        joined.form.lower = std::min(a.form.lower, b.form.lower);
        joined.form.bound = std::max(a.form.bound, b.form.bound);
        if (a.form.defaultRva != b.form.defaultRva) {
            joined.form.defaultRva = 0;
        }
        return joined;
    }
    return Value{};
}

// A field stays bounded only where every path bounded it alike.
bool JoinBoundedField(BoundedField& existing, const BoundedField& incoming)
{
    if (existing.pointer.kind == ValueKind::Unknown ||
        (existing.size == incoming.size && SameValue(existing.pointer, incoming.pointer) &&
         SameValue(existing.value, incoming.value))) {
        return false;
    }
    existing = BoundedField{};
    return true;
}

// Widened, known numbers may still take the bounded value a loop's test gives them (joined: the
// incoming value): joined with that again, they no longer change.
bool SettlesOnBound(const Value& existing, const Value& joined, const Value& incoming)
{
    return joined.kind == ValueKind::Bounded && !ConstantsOf(existing).empty() && SameValue(joined, incoming);
}

// A slot the incoming state lacks is forgotten; widened, so is one whose value would change.
bool JoinSlots(std::vector<StackSlot>& slots, const State& incoming, std::uint32_t spanningNodes, bool widen)
{
    bool changed = false;
    std::vector<StackSlot> kept;
    kept.reserve(slots.size());
    for (const StackSlot& slot : slots) {
        const Value* other = FindSlot(incoming, slot.offset);
        const Value joined = other != nullptr ? JoinValue(slot.value, *other, spanningNodes) : Value{};
        const bool same = SameValue(joined, slot.value);
        changed = changed || !same;
        const bool settles = other != nullptr && SettlesOnBound(slot.value, joined, *other);
        if (joined.kind != ValueKind::Unknown && (same || !widen || settles)) {
            kept.push_back(StackSlot{slot.offset, slot.size, joined});
        }
    }
    slots = std::move(kept);
    return changed;
}

}  // namespace

bool SameValue(const Value& a, const Value& b)
{
    if (a.kind != b.kind || a.number != b.number || a.node != b.node) {
        return false;
    }
    if (a.kind == ValueKind::Constant) {
        return true;
    }
    if (a.kind == ValueKind::ShiftedMask && a.set[0] != b.set[0]) {
        return false;
    }
    if (a.kind == ValueKind::LowConstant) {
        return a.entrySize == b.entrySize;
    }
    if (a.kind == ValueKind::ConstantSet) {
        return a.setCount == b.setCount && std::equal(a.set, a.set + a.setCount, b.set);
    }
    if (!IsCodeKind(a.kind)) {
        return true;
    }
    return SameForm(a.form, b.form) && a.table == b.table && a.indexTable == b.indexTable &&
           a.entrySize == b.entrySize && a.entryStride == b.entryStride && a.fromCode == b.fromCode &&
           a.entrySigned == b.entrySigned && a.entryAddsBase == b.entryAddsBase && a.entryBase == b.entryBase &&
           a.entryShift == b.entryShift && a.scaledKind == b.scaledKind;
}

Value MakeCode(std::uint32_t site)
{
    Value code;
    code.kind = ValueKind::Code;
    code.form.mask = 0xFFFFFFFF;
    code.site = site;
    return code;
}

Value MakeObject(std::uint8_t node, std::int64_t number)
{
    Value value;
    value.kind = ValueKind::Object;
    value.node = node;
    value.number = number;
    return value;
}

Value MakeField(std::uint8_t id, std::uint32_t site)
{
    Value value;
    value.kind = ValueKind::Field;
    value.number = id;
    value.site = site;
    return value;
}

bool IsCodeDerived(const Value& value)
{
    return value.kind == ValueKind::Code ||
           ((value.kind == ValueKind::IndexEntry || value.kind == ValueKind::TableEntry) && value.fromCode);
}

std::vector<std::uint64_t> ConstantsOf(const Value& value)
{
    if (value.kind == ValueKind::Constant) {
        return {static_cast<std::uint64_t>(value.number)};
    }
    if (value.kind == ValueKind::ConstantSet) {
        return {value.set, value.set + value.setCount};
    }
    return {};
}

Value ValueOfConstants(std::vector<std::uint64_t> numbers, std::uint32_t site)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    Value value;
    value.site = site;
    if (numbers.size() == 1) {
        value.kind = ValueKind::Constant;
        value.number = static_cast<std::int64_t>(numbers[0]);
    } else if (!numbers.empty() && numbers.size() <= MaxConstantSet) {
        value.kind = ValueKind::ConstantSet;
        value.setCount = static_cast<std::uint8_t>(numbers.size());
        std::copy(numbers.begin(), numbers.end(), value.set);
    }
    return value;
}

const Value* FindSlot(const State& state, std::int64_t offset)
{
    const auto it = std::lower_bound(state.slots.begin(), state.slots.end(), offset,
                                     [](const StackSlot& slot, std::int64_t key) { return slot.offset < key; });
    return it != state.slots.end() && it->offset == offset ? &it->value : nullptr;
}

void KillEscapedSlots(State& state, std::int64_t offset)
{
    state.slots.erase(std::remove_if(state.slots.begin(), state.slots.end(),
                                     [&](const StackSlot& slot) {
                                         const ValueKind kind = slot.value.kind;
                                         const bool ownLocal =
                                             slot.offset > offset &&
                                             (kind == ValueKind::Code || IsObjectKind(kind) ||
                                              kind == ValueKind::StackPointer || kind == ValueKind::Address);
                                         return slot.offset < 0 && slot.offset + slot.size > offset && !ownLocal;
                                     }),
                      state.slots.end());
}

void KillSlots(State& state, std::int64_t offset, std::int64_t size)
{
    state.slots.erase(std::remove_if(state.slots.begin(), state.slots.end(),
                                     [&](const StackSlot& slot) {
                                         return slot.offset < offset + size && slot.offset + slot.size > offset;
                                     }),
                      state.slots.end());
}

bool StoreSlot(State& state, std::int64_t offset, std::uint8_t size, const Value& value, std::size_t maxSlots)
{
    KillSlots(state, offset, size);
    if (value.kind == ValueKind::Unknown) {
        return true;
    }
    if (maxSlots == 0) {
        return false;
    }
    const bool full = state.slots.size() >= maxSlots;
    if (full) {
        state.slots.erase(state.slots.begin(),
                          state.slots.begin() + static_cast<std::ptrdiff_t>(state.slots.size() - maxSlots + 1));
    }
    const auto it = std::lower_bound(state.slots.begin(), state.slots.end(), offset,
                                     [](const StackSlot& slot, std::int64_t key) { return slot.offset < key; });
    state.slots.insert(it, StackSlot{offset, size, value});
    return !full;
}

std::vector<std::uint32_t> PossibleCodes(const KnownCode& known)
{
    if (known.mask == 0xFFFFFFFF) {
        return {known.bits};
    }
    return {known.codes, known.codes + known.count};
}

bool SameKnownCode(const KnownCode& a, const KnownCode& b)
{
    return a.mask == b.mask && a.bits == b.bits && PossibleCodes(a) == PossibleCodes(b);
}

bool JoinKnownCode(KnownCode& a, const KnownCode& b, bool widen)
{
    std::vector<std::uint32_t> codes = PossibleCodes(a);
    const std::vector<std::uint32_t> other = PossibleCodes(b);
    codes.insert(codes.end(), other.begin(), other.end());
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    const bool bothKnown = (a.mask == 0xFFFFFFFF || a.count > 0) && (b.mask == 0xFFFFFFFF || b.count > 0);
    KnownCode joined;
    joined.mask = a.mask & b.mask & ~(a.bits ^ b.bits);
    joined.bits = a.bits & joined.mask;
    if (joined.mask != 0xFFFFFFFF && bothKnown && codes.size() <= MaxKnownCodes) {
        joined.count = static_cast<std::uint8_t>(codes.size());
        std::copy(codes.begin(), codes.end(), joined.codes);
    }
    if (SameKnownCode(joined, a)) {
        return false;
    }
    a = widen ? KnownCode{} : joined;
    return true;
}

bool JoinState(State& existing, const State& incoming, std::uint32_t spanningNodes, bool widen)
{
    bool changed = false;
    for (std::uint8_t r = 0; r < MaxRegisters; ++r) {
        const Value joined = JoinValue(existing.regs[r], incoming.regs[r], spanningNodes);
        if (!SameValue(joined, existing.regs[r])) {
            const bool settles = SettlesOnBound(existing.regs[r], joined, incoming.regs[r]);
            existing.regs[r] = widen && !settles ? Value{} : joined;
            changed = true;
        }
    }
    changed = JoinSlots(existing.slots, incoming, spanningNodes, widen) || changed;
    // A vector register keeps its halves where both paths agree on them.
    const auto differs = [&](const VectorValue& x) {
        return std::none_of(incoming.vectors.begin(), incoming.vectors.end(), [&](const VectorValue& y) {
            return x.reg == y.reg && SameValue(x.low, y.low) && SameValue(x.high, y.high);
        });
    };
    const auto kept = std::remove_if(existing.vectors.begin(), existing.vectors.end(), differs);
    if (kept != existing.vectors.end()) {
        existing.vectors.erase(kept, existing.vectors.end());
        changed = true;
    }
    const FlagsState& a = existing.flags;
    const FlagsState& b = incoming.flags;
    if (a.valid && !(b.valid && a.site == b.site && a.constant == b.constant && SameValue(a.value, b.value))) {
        existing.flags = FlagsState{};
        changed = true;
    }
    changed = JoinBoundedField(existing.boundedField, incoming.boundedField) || changed;
    if (existing.stored.reg != 0xFF &&
        (incoming.stored.reg != existing.stored.reg || incoming.stored.site != existing.stored.site)) {
        existing.stored = StoredFlags{};
        changed = true;
    }
    if (existing.rangeSite == 0 && incoming.rangeSite != 0) {
        existing.rangeSite = incoming.rangeSite;
        existing.rangeInside = incoming.rangeInside;
        changed = true;
    }
    changed = JoinKnownCode(existing.known, incoming.known, widen) || changed;
    if ((existing.marks & incoming.marks) != existing.marks) {
        existing.marks &= incoming.marks;
        changed = true;
    }
    if (existing.pushedSinceCall != incoming.pushedSinceCall) {
        existing.pushedSinceCall = std::max(existing.pushedSinceCall, incoming.pushedSinceCall);
    }
    return changed;
}

bool InvertForm(const CodeForm& form, std::uint32_t value, std::uint32_t& code, std::uint32_t& mask)
{
    const std::uint32_t unrotated = form.rotate == 0 ? value : (value << form.rotate) | (value >> (32U - form.rotate));
    const std::uint32_t shifted = unrotated - form.add;
    if ((shifted & ~form.mask) != 0) {
        return false;
    }
    code = shifted << form.shift;
    mask = form.mask << form.shift;
    return true;
}
