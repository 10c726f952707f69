// Branches: the edges of a conditional jump, and the targets of a bounded indirect jump.
#include "analysis/walk_steps.h"

#include "analysis/tables.h"

#include <algorithm>
#include <utility>

namespace walk_steps {

namespace {

void Replace(State& state, const FlagsState& flags, const Value& narrowed);

// The value known to be <= bound by the compare in flags.
Value BoundedBy(Value value, const FlagsState& flags, std::uint32_t bound, std::uint32_t defaultRva)
{
    value.form.bounded = true;
    value.form.bound = bound;
    value.form.defaultRva = defaultRva;
    value.form.boundSite = flags.site;
    return value;
}

// Replaces every copy of the compared value with the same value known to be <= bound. A value of
// no known kind compared in memory is bounded where it lies: a tracked object's field, or a stack
// slot (a loop's counter at -O0).
void Narrow(State& state, const FlagsState& flags, std::uint32_t bound, std::uint32_t defaultRva, std::size_t maxSlots)
{
    Value narrowed = flags.value;
    if (narrowed.kind == ValueKind::Unknown && flags.field.kind == ValueKind::Object) {
        state.boundedField =
            BoundedField{flags.field, flags.size, BoundedBy(MakeKind(ValueKind::Bounded, 0), flags, bound, defaultRva)};
        return;
    }
    if (narrowed.kind == ValueKind::Unknown && flags.field.kind == ValueKind::StackPointer) {
        if (flags.size >= 4) {
            StoreSlot(state, flags.field.number, flags.size,
                      BoundedBy(MakeKind(ValueKind::Bounded, 0), flags, bound, defaultRva), maxSlots);
        }
        return;
    }
    if (narrowed.kind == ValueKind::Unknown) {
        if (flags.location == RegisterNone || flags.size < 4) {
            return;
        }
        narrowed = MakeKind(ValueKind::Bounded, 0);
    } else if (narrowed.kind != ValueKind::Code && narrowed.kind != ValueKind::Bounded &&
               narrowed.kind != ValueKind::Parameter) {
        return;
    }
    if (narrowed.form.bounded && narrowed.form.bound < bound) {
        return;
    }
    Replace(state, flags, BoundedBy(narrowed, flags, bound, defaultRva));
}

// The other side of an ordering jump: the value is known to be >= lower.
void NarrowBelow(State& state, const FlagsState& flags, std::uint32_t lower)
{
    if (flags.value.kind != ValueKind::Code || (flags.value.form.hasLower && flags.value.form.lower >= lower)) {
        return;
    }
    Value narrowed = flags.value;
    narrowed.form.hasLower = true;
    narrowed.form.lower = lower;
    Replace(state, flags, narrowed);
}

void Replace(State& state, const FlagsState& flags, const Value& narrowed)
{
    if (flags.value.kind == ValueKind::Unknown) {
        state.regs[flags.location] = narrowed;
        return;
    }
    for (Value& reg : state.regs) {
        if (SameValue(reg, flags.value)) {
            reg = narrowed;
        }
    }
    for (StackSlot& slot : state.slots) {
        if (SameValue(slot.value, flags.value)) {
            slot.value = narrowed;
        }
    }
}

// The path's code is one of codes (at least one, at most MaxKnownCodes, each whole).
void KnowOneOf(KnownCode& known, const std::vector<std::uint32_t>& codes)
{
    std::uint32_t differ = 0;
    for (const std::uint32_t code : codes) {
        differ |= code ^ codes[0];
    }
    known.mask = ~differ;
    known.bits = codes[0] & known.mask;
    known.count = codes.size() > 1 ? static_cast<std::uint8_t>(codes.size()) : 0;
    std::copy(codes.begin(), codes.end(), known.codes);
}

// On the edge where a compare with one of several constants held (cmp; ccmp), the path's code
// is one of the codes they name, when each names a whole one.
void LearnOneOf(State& edge, const FlagsState& flags)
{
    KnownCode& known = edge.known;
    std::vector<std::uint32_t> codes;
    for (std::uint8_t i = 0; i < flags.value.setCount; ++i) {
        std::uint32_t code = 0;
        std::uint32_t mask = 0;
        if (!InvertForm(flags.value.form, static_cast<std::uint32_t>(flags.value.set[i]), code, mask) ||
            mask != 0xFFFFFFFF) {
            return;
        }
        const std::vector<std::uint32_t> before = PossibleCodes(known);
        const bool possible = (code & known.mask) == known.bits &&
                              (before.empty() || std::find(before.begin(), before.end(), code) != before.end());
        if (possible && std::find(codes.begin(), codes.end(), code) == codes.end()) {
            codes.push_back(code);
        }
    }
    if (codes.empty() || codes.size() > MaxKnownCodes) {
        return;
    }
    KnowOneOf(known, codes);
}

// On the edge where the compare held, the bits it fixes are known for the rest of the path.
void LearnEquality(State& edge, const FlagsState& flags)
{
    std::uint32_t code = 0;
    std::uint32_t mask = 0;
    if (flags.value.kind == ValueKind::Code && flags.table.kind == ValueKind::Unknown && flags.value.setCount != 0) {
        LearnOneOf(edge, flags);
        return;
    }
    if (flags.value.kind != ValueKind::Code || flags.table.kind != ValueKind::Unknown || flags.value.setCount != 0 ||
        !InvertForm(flags.value.form, static_cast<std::uint32_t>(flags.constant), code, mask)) {
        return;
    }
    KnownCode& known = edge.known;
    known.bits = (known.bits & ~mask) | code;
    known.mask |= mask;
    // The codes the path may be that the compare leaves.
    const std::uint8_t count = known.count;
    known.count = 0;
    for (std::uint8_t i = 0; i < count && known.mask != 0xFFFFFFFF; ++i) {
        if ((known.codes[i] & mask) == code) {
            known.codes[known.count++] = known.codes[i];
        }
    }
}

// Where control goes from rva once past the unconditional jumps it starts with: a bound whose
// failing side falls through to `jmp default` (jbe to the table) leads to the default itself,
// which the table's slots for no case name.
std::uint32_t AfterJumps(const PeImage& image, std::uint32_t rva)
{
    constexpr int MostHops = 4;
    for (int hop = 0; hop < MostHops; ++hop) {
        Instruction instruction;
        if (!DecodeAt(image, rva, instruction) || instruction.operation != Operation::Jump || !instruction.hasTarget) {
            break;
        }
        rva = TargetRvaOf(instruction);
    }
    return rva;
}

// An ordering jump on a tracked value: the edge on which it is bounded, and for the code the
// place of the compare in a search tree.
void ExecuteRange(Walker& walker, const Instruction& instruction, const FlagsState& compared, State& taken, State& fall)
{
    // A watched field is narrowed where it lies, as any value of no known kind is.
    FlagsState flags = compared;
    if (flags.value.kind == ValueKind::Field) {
        flags.value = Value{};
    }
    const std::uint32_t target = AfterJumps(walker.image, TargetRvaOf(instruction));
    const std::uint32_t fallthrough = AfterJumps(walker.image, RvaOf(instruction) + instruction.length);
    const auto constant = static_cast<std::uint32_t>(flags.constant);
    const std::size_t maxSlots = walker.shared.limits->maxStackSlots;
    switch (instruction.condition) {
    case Condition::Above:
        Narrow(fall, flags, constant, target, maxSlots);
        NarrowBelow(taken, flags, constant + 1);
        break;
    case Condition::BelowOrEqual:
        Narrow(taken, flags, constant, fallthrough, maxSlots);
        NarrowBelow(fall, flags, constant + 1);
        break;
    case Condition::Below:
        if (constant > 0) {
            Narrow(taken, flags, constant - 1, fallthrough, maxSlots);
        }
        NarrowBelow(fall, flags, constant);
        break;
    case Condition::AboveOrEqual:
        if (constant > 0) {
            Narrow(fall, flags, constant - 1, target, maxSlots);
        }
        NarrowBelow(taken, flags, constant);
        break;
    default:
        break;
    }
    if (flags.value.kind != ValueKind::Code) {
        return;
    }
    walker.client.Range(flags.site);
    const bool takenBounds =
        instruction.condition == Condition::BelowOrEqual || instruction.condition == Condition::Below;
    taken.rangeSite = flags.site;
    fall.rangeSite = flags.site;
    taken.rangeInside = takenBounds;
    fall.rangeInside = !takenBounds;
}

// The state a case of a table on the code starts with: the path knows the code is one of those
// whose slots lead there, when each is a whole code, they are few, and no value outside the
// table's range may arrive there as well (the default).
State CaseState(const State& state, const Value& entry, const TableOutcome& outcome, std::uint32_t target)
{
    State edge = state;
    if (target == entry.form.defaultRva || entry.form.typeReplaced) {
        return edge;
    }
    const KnownCode& known = state.known;
    std::vector<std::uint32_t> codes;
    for (const TableSlot& slot : outcome.slots) {
        std::uint32_t code = 0;
        std::uint32_t mask = 0;
        if (slot.target != target) {
            continue;
        }
        if (!InvertForm(entry.form, slot.index, code, mask) || ((code ^ known.bits) & mask & known.mask) != 0) {
            continue;  // no code gives the slot, or the path ruled it out
        }
        code |= known.bits & known.mask & ~mask;
        if ((mask | known.mask) != 0xFFFFFFFF || codes.size() == MaxKnownCodes) {
            return edge;
        }
        codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (!codes.empty()) {
        KnowOneOf(edge.known, codes);
    }
    return edge;
}

// A jump through a table: its targets when a compare bounds its index. A table indexed by
// something else than the code is followed only when a compare bounds it too (a mask or a
// byte's range would read past the table).
void ExecuteTableJump(Walker& walker, const State& state, const Instruction& instruction, const Value& entry)
{
    const bool boundedByCompare = entry.form.bounded && entry.form.boundSite != 0;
    if (!entry.fromCode && !boundedByCompare) {
        return;
    }
    const TableOutcome outcome = ResolveJumpTable(*walker.shared.image, *walker.shared.limits, entry);
    // A limit reached is said whatever indexes the table; an odd entry only in the code's own
    // tables, where it can hide a code.
    if ((entry.fromCode || outcome.overLimit) && !outcome.note.empty()) {
        AddNote(walker.shared, outcome.note);
    }
    if (!outcome.bounded) {
        if (entry.fromCode) {
            walker.client.Unfollowed(RvaOf(instruction));
        }
        return;
    }
    if (entry.fromCode) {
        walker.client.Table(state, entry, outcome, RvaOf(instruction));
    }
    for (const TableSlot& slot : outcome.slots) {
        Enqueue(walker, slot.target, entry.fromCode ? CaseState(state, entry, outcome, slot.target) : state);
    }
}

// An unknown value compared in a register is bounded only by a branch right after the compare,
// before the register may change; a field is named by its object, not a register.
bool FollowsItsCompare(const FlagsState& flags, const Instruction& instruction)
{
    return flags.end == RvaOf(instruction) || flags.field.kind == ValueKind::Object;
}

// A branch on a compare of a watched field with a constant, whose condition the flags tell.
bool IsGuard(const FlagsState& flags, Condition condition)
{
    const bool equality = condition == Condition::Equal || condition == Condition::NotEqual;
    return flags.valid && flags.value.kind == ValueKind::Field && !flags.bitTest && condition != Condition::Other &&
           (flags.setter == Operation::Compare || flags.setter == Operation::Test ||
            flags.setter == Operation::Subtract) &&
           (equality || !flags.zeroOnly);
}

// Whether a branch on the flags of two known numbers is taken; false for a condition the walk
// does not read, which leaves both ways open.
bool DecideBranch(const FlagsState& flags, Condition condition, bool& taken)
{
    if (flags.size == 0 || flags.size > 8) {
        return false;
    }
    const std::uint64_t sign = std::uint64_t{1} << (flags.size * 8U - 1);
    const bool test = flags.setter == Operation::Test;
    const std::uint64_t result = (test ? flags.left & flags.right : flags.left - flags.right) & SizeMask(flags.size);
    const bool zero = result == 0;
    const bool carry = !test && flags.left < flags.right;
    // Signed order: x < y as the sign of x - y and the overflow tell it; a test clears overflow.
    const auto signedOf = [&](std::uint64_t x) { return static_cast<std::int64_t>((x ^ sign) - sign); };
    const bool less = test ? (result & sign) != 0 : signedOf(flags.left) < signedOf(flags.right);
    // What each condition reads of the flags, in the enum's order from Equal to LessOrEqual.
    const bool outcomes[] = {zero,          !zero,          !carry && !zero, !carry, carry,
                             carry || zero, !less && !zero, !less,           less,   less || zero};
    static_assert(static_cast<int>(Condition::LessOrEqual) - static_cast<int>(Condition::Equal) + 1 == 10,
                  "one outcome a condition");
    const int index = static_cast<int>(condition) - static_cast<int>(Condition::Equal);
    if (index < 0 || index >= static_cast<int>(std::size(outcomes))) {
        return false;
    }
    taken = outcomes[index];
    return true;
}

// bt leaves the bit in CF; a test of 1 << index with the mask leaves ZF clear for it.
void ReportBitTest(Walker& walker, const State& state, const Instruction& instruction)
{
    const FlagsState& flags = state.flags;
    const std::uint32_t fallthrough = RvaOf(instruction) + instruction.length;
    const Condition set = flags.zeroOnly ? Condition::NotEqual : Condition::Below;
    const Condition clear = flags.zeroOnly ? Condition::Equal : Condition::AboveOrEqual;
    if (instruction.condition == set) {
        walker.client.BitTest(state, RvaOf(instruction), TargetRvaOf(instruction), fallthrough);
    } else if (instruction.condition == clear) {
        walker.client.BitTest(state, RvaOf(instruction), fallthrough, TargetRvaOf(instruction));
    }
}

// A branch on two known numbers goes one way only; its edges leave the flags `after`.
bool FollowDecidedBranch(Walker& walker, const State& state, const Instruction& branch, const FlagsState& after)
{
    bool taken = false;
    if (!state.flags.decided || !DecideBranch(state.flags, branch.condition, taken)) {
        return false;
    }
    State next = state;
    next.flags = after;
    if (!taken) {
        Enqueue(walker, RvaOf(branch) + branch.length, next);
    } else if (branch.hasTarget) {
        Enqueue(walker, TargetRvaOf(branch), next);
    }
    return true;
}

// A branch on the flags in state, whose edges leave the flags `after`.
void ExecuteFlagsBranch(Walker& walker, State& state, const Instruction& branch, const FlagsState& after)
{
    const bool watches = walker.client.tracking.watchedCount > 0;
    if (FollowDecidedBranch(walker, state, branch, after)) {
        if (watches) {
            walker.client.Guard(state, RvaOf(branch), Condition::None, 0, 0);
        }
        return;
    }
    // After `setcc r8; test r8, r8`, jne branches where the setcc's condition held.
    Instruction instruction = branch;
    if (state.flags.valid && state.flags.stored != Condition::None) {
        const Condition stored = state.flags.stored;
        instruction.condition = branch.condition == Condition::NotEqual ? stored
                                : branch.condition == Condition::Equal  ? Negated(stored)
                                                                        : Condition::Other;
        state.flags.stored = Condition::None;
    }
    const std::uint32_t fallthrough = RvaOf(instruction) + instruction.length;
    State taken = state;
    State fall = state;
    const FlagsState& flags = state.flags;
    const bool adjacent = FollowsItsCompare(flags, instruction);
    if (watches) {
        walker.client.Guard(state, RvaOf(instruction),
                            IsGuard(flags, instruction.condition) ? instruction.condition : Condition::None,
                            TargetRvaOf(instruction), fallthrough);
    }
    if (flags.valid && flags.bitTest) {
        ReportBitTest(walker, state, instruction);
    } else if (flags.valid && (flags.value.kind == ValueKind::Code || adjacent)) {
        if (instruction.condition == Condition::Equal) {
            walker.client.Equality(state, RvaOf(instruction), TargetRvaOf(instruction), fallthrough);
            LearnEquality(taken, flags);
        } else if (instruction.condition == Condition::NotEqual) {
            walker.client.Equality(state, RvaOf(instruction), fallthrough, TargetRvaOf(instruction));
            LearnEquality(fall, flags);
        } else if (instruction.condition != Condition::Other && !flags.zeroOnly) {
            ExecuteRange(walker, instruction, flags, taken, fall);
        }
    }
    taken.flags = after;
    fall.flags = after;
    if (instruction.hasTarget) {
        Enqueue(walker, TargetRvaOf(instruction), taken);
    }
    Enqueue(walker, fallthrough, fall);
}

}  // namespace

void ExecuteBranch(Walker& walker, State& state, const Instruction& branch)
{
    if (branch.fusedCompare == Operation::Other) {
        ExecuteFlagsBranch(walker, state, branch, state.flags);
        return;
    }
    // cbz and tbnz compare for themselves, right before they branch; the flags before them
    // hold on both edges.
    const FlagsState before = state.flags;
    Instruction compare = branch;
    compare.operation = branch.fusedCompare;
    compare.hasTarget = false;
    ExecuteCompare(walker, state, compare);
    state.flags.end = RvaOf(branch);
    ExecuteFlagsBranch(walker, state, branch, before);
}

// An indirect jump: a bounded table, a tail call through an import, or what cannot be followed.
void ExecuteIndirectJump(Walker& walker, State& state, const Instruction& instruction)
{
    const Operand& operand = instruction.operands[0];
    Value target;
    if (operand.kind == OperandKind::Register) {
        target = ValueOfRegister(state, operand);
    } else if (operand.kind == OperandKind::Memory) {
        target = ReadMemory(walker, state, instruction, operand);
    }
    if (target.kind == ValueKind::TableEntry) {
        ExecuteTableJump(walker, state, instruction, target);
        return;
    }
    // A jump to a known place in this function: one case of a table indexed by a known number.
    std::uint32_t rva = 0;
    if (FunctionRva(*walker.shared.image, target, rva) && !IsFunctionStart(walker.shared, rva)) {
        Enqueue(walker, rva, state);
        return;
    }
    const Callee callee = ResolveCallee(walker, state, instruction);
    if (callee.kind != CalleeKind::Indirect) {
        RecordCall(walker, state, instruction, callee, true);
        return;
    }
    if (IsCodeDerived(target)) {
        walker.client.Unfollowed(RvaOf(instruction));
    }
}

}  // namespace walk_steps

Condition Negated(Condition condition)
{
    // Each pair of conditions that are each other's opposite.
    constexpr std::pair<Condition, Condition> Opposites[] = {{Condition::Equal, Condition::NotEqual},
                                                             {Condition::Above, Condition::BelowOrEqual},
                                                             {Condition::AboveOrEqual, Condition::Below}};
    for (const auto& [one, other] : Opposites) {
        if (condition == one) {
            return other;
        }
        if (condition == other) {
            return one;
        }
    }
    return Condition::Other;
}
