// Branches: the edges of a conditional jump, and the targets of a bounded indirect jump.
#include "analysis/walk_steps.h"

#include "analysis/tables.h"

#include <algorithm>

namespace walk_steps {

namespace {

// Replaces every copy of the compared value with the same value known to be <= bound.
void Narrow(State& state, const FlagsState& flags, std::uint32_t bound, std::uint32_t defaultRva)
{
    Value narrowed = flags.value;
    if (narrowed.kind == ValueKind::Unknown) {
        if (flags.location == RegisterNone || flags.size < 4) {
            return;
        }
        narrowed = MakeKind(ValueKind::Bounded, 0);
    } else if (narrowed.kind != ValueKind::Code && narrowed.kind != ValueKind::Bounded) {
        return;
    }
    if (narrowed.form.bounded && narrowed.form.bound <= bound) {
        return;
    }
    narrowed.form.bounded = true;
    narrowed.form.bound = bound;
    narrowed.form.defaultRva = defaultRva;
    narrowed.form.boundSite = flags.site;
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

void RecordEquality(Walker& walker, const State& state, const Instruction& instruction, std::uint32_t target)
{
    const FlagsState& flags = state.flags;
    if (walker.purpose != WalkPurpose::Dispatch || flags.value.kind != ValueKind::Code) {
        return;
    }
    std::uint32_t code = 0;
    std::uint32_t mask = 0;
    if (!InvertForm(flags.value.form, static_cast<std::uint32_t>(flags.constant), code, mask) ||
        (mask & FunctionBits) != FunctionBits) {
        return;
    }
    const bool subtract = flags.setter != Mnemonic::Cmp && flags.setter != Mnemonic::Test;
    CodeHit hit{code,
                mask,
                subtract ? CodeShape::SubtractChain : CodeShape::Compare,
                target,
                flags.site,
                state.rangeSite,
                state.rangeInside,
                {flags.site, instruction.rva}};
    walker.result.hits.push_back(hit);
}

void RecordBitTest(Walker& walker, const State& state, const Instruction& instruction, std::uint32_t target)
{
    const FlagsState& flags = state.flags;
    if (walker.purpose != WalkPurpose::Dispatch || flags.value.kind != ValueKind::Code || !flags.value.form.bounded) {
        return;
    }
    const std::uint32_t width = flags.size * 8U;
    const std::uint32_t last = std::min(flags.value.form.bound, width - 1);
    for (std::uint32_t bit = 0; bit <= last; ++bit) {
        std::uint32_t code = 0;
        std::uint32_t mask = 0;
        if ((flags.constant >> bit & 1U) == 0 || !InvertForm(flags.value.form, bit, code, mask) ||
            (mask & FunctionBits) != FunctionBits) {
            continue;
        }
        walker.result.hits.push_back(CodeHit{code,
                                             mask,
                                             CodeShape::BitTest,
                                             target,
                                             flags.value.form.boundSite,
                                             0,
                                             false,
                                             {flags.value.form.boundSite, flags.site, instruction.rva}});
    }
}

}  // namespace

void ExecuteBranch(Walker& walker, State& state, const Instruction& instruction)
{
    const std::uint32_t fallthrough = instruction.rva + instruction.length;
    const std::uint32_t target = instruction.target;
    State taken = state;
    State fall = state;
    const FlagsState flags = state.flags;
    const bool adjacent = flags.end == instruction.rva;
    if (flags.valid && flags.bitTest) {
        if (instruction.condition == Condition::Below) {
            RecordBitTest(walker, state, instruction, target);
        } else if (instruction.condition == Condition::AboveOrEqual) {
            RecordBitTest(walker, state, instruction, fallthrough);
        }
    } else if (flags.valid && (flags.value.kind == ValueKind::Code || adjacent)) {
        const auto constant = static_cast<std::uint32_t>(flags.constant);
        const bool ranged = !flags.zeroOnly;
        switch (instruction.condition) {
        case Condition::Equal:
            RecordEquality(walker, state, instruction, target);
            break;
        case Condition::NotEqual:
            RecordEquality(walker, state, instruction, fallthrough);
            break;
        case Condition::Above:
            if (ranged) {
                Narrow(fall, flags, constant, target);
            }
            break;
        case Condition::BelowOrEqual:
            if (ranged) {
                Narrow(taken, flags, constant, fallthrough);
            }
            break;
        case Condition::Below:
            if (ranged && constant > 0) {
                Narrow(taken, flags, constant - 1, fallthrough);
            }
            break;
        case Condition::AboveOrEqual:
            if (ranged && constant > 0) {
                Narrow(fall, flags, constant - 1, target);
            }
            break;
        default:
            break;
        }
        const bool range = instruction.condition != Condition::Equal && instruction.condition != Condition::NotEqual &&
                           instruction.condition != Condition::Other;
        if (range && flags.value.kind == ValueKind::Code && !flags.zeroOnly) {
            std::uint32_t code = 0;
            std::uint32_t mask = 0;
            if (InvertForm(flags.value.form, constant, code, mask)) {
                walker.result.rangeCompares.push_back(RangeCompare{flags.site, code});
            }
            taken.rangeSite = flags.site;
            fall.rangeSite = flags.site;
            const bool takenBounds =
                instruction.condition == Condition::BelowOrEqual || instruction.condition == Condition::Below;
            taken.rangeInside = takenBounds;
            fall.rangeInside = !takenBounds;
        }
    }
    if (instruction.hasTarget) {
        Enqueue(walker, target, taken);
    }
    Enqueue(walker, fallthrough, fall);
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
        TableOutcome outcome = ResolveJumpTable(*walker.shared.image, *walker.shared.limits, target);
        if (!outcome.bounded) {
            if (target.fromCode) {
                walker.result.unresolved.push_back(UnresolvedHit{CodeShape::IndirectJump, instruction.rva});
            }
            if (!outcome.note.empty()) {
                AddNote(walker.shared, outcome.note);
            }
            return;
        }
        if (!outcome.note.empty()) {
            AddNote(walker.shared, outcome.note);
        }
        for (const TableSlot& slot : outcome.slots) {
            if (target.fromCode && walker.purpose == WalkPurpose::Dispatch && slot.target != target.form.defaultRva) {
                std::uint32_t code = 0;
                std::uint32_t mask = 0;
                if (InvertForm(target.form, slot.index, code, mask) && (mask & FunctionBits) == FunctionBits) {
                    walker.result.hits.push_back(
                        CodeHit{code,
                                mask,
                                target.indexTable != 0 ? CodeShape::IndexTable : CodeShape::JumpTable,
                                slot.target,
                                target.form.boundSite,
                                0,
                                false,
                                {target.form.boundSite, target.site, instruction.rva}});
                }
            }
            Enqueue(walker, slot.target, state);
        }
        return;
    }
    const Callee callee = ResolveCallee(walker, state, instruction);
    if (callee.kind != CalleeKind::Indirect) {
        RecordCall(walker, state, instruction, callee, true);
        return;
    }
    if (IsCodeDerived(target)) {
        walker.result.unresolved.push_back(UnresolvedHit{CodeShape::IndirectJump, instruction.rva});
    }
}

}  // namespace walk_steps
