// Calls: the callee, its arguments, and what it does to the caller's state.
#include "analysis/walk_steps.h"

#include <algorithm>

namespace walk_steps {

namespace {

// What a scan of a callee saw so far.
struct CalleeScan {
    // Start addresses of runs still to scan, used as a stack. The same address may be queued
    // twice; `seen` filters it when it is taken off.
    std::vector<std::uint32_t> pending;
    // Holds run starts, not instructions. Two runs that join later both decode the shared tail,
    // and both count it towards the limit.
    std::vector<std::uint32_t> seen;
    std::size_t decoded = 0;
    // Bit r stands for register r in this mask and in the two below, the numbering of
    // `writtenRegisters`, so the masks can be combined directly.
    std::uint32_t written = 0;
    std::uint32_t pushed = 0;
    std::uint32_t popped = 0;
    bool complete = true;  // every path was followed to its end without a call
    bool cut = false;      // the callee scan limit ended it
    bool popsFound = false;
    std::uint32_t pops = 0;
};

void NoteRegisters(const Walker& walker, CalleeScan& scan, const Instruction& instruction)
{
    scan.written |= instruction.writtenRegisters;
    const bool push = IsStackPush(walker, instruction);
    // A push has its memory operand first and the register second; a pop has them the other way
    // round. A pushed immediate fails the register test below and is no save.
    const Operand& saved = instruction.operands[push ? 1 : 0];
    if ((push || IsStackPop(walker, instruction)) && saved.kind == OperandKind::Register && saved.reg != RegisterNone) {
        std::uint32_t& set = push ? scan.pushed : scan.popped;
        set |= 1U << saved.reg;
    }
}

// Follows one straight run of the callee; queues the branches it meets. A call makes the scan
// incomplete for registers (the nested callee may change any) but the run goes on to the ret.
void ScanRun(const Walker& walker, CalleeScan& scan, std::uint32_t at)
{
    Instruction instruction;
    for (;;) {
        // The count runs across all runs of one callee, so the limit bounds the whole scan. That
        // also ends a run which never reaches a return or jump.
        if (scan.decoded >= walker.shared.limits->maxCalleeScan) {
            scan.cut = true;
        }
        // Undecodable bytes end this run alone: the runs still queued are scanned and may yet find
        // the return. A cut stops those as well.
        if (scan.cut || !DecodeAt(walker.image, at, instruction)) {
            scan.complete = false;
            return;
        }
        ++scan.decoded;
        NoteRegisters(walker, scan, instruction);
        switch (instruction.operation) {
        case Operation::Return:
            // The first return met settles the pop count for the callee. `ret 8` gives 8; a plain
            // `ret` leaves 0 but still sets `popsFound`, so a later return cannot change it.
            if (!scan.popsFound && instruction.operandCount > 0) {
                scan.pops = static_cast<std::uint32_t>(instruction.operands[0].imm);
            }
            scan.popsFound = true;
            return;
        case Operation::Call:
            scan.complete = false;
            break;
        case Operation::Branch:
            if (instruction.hasTarget) {
                scan.pending.push_back(TargetRvaOf(instruction));
            }
            break;
        case Operation::Jump:
            // A jump to another function's start is a tail call. That function's body is not
            // followed here, so its register writes are unknown, as they are for a jump without a
            // known target.
            if (!instruction.hasTarget || IsFunctionStart(walker.shared, TargetRvaOf(instruction))) {
                scan.complete = false;
                return;
            }
            scan.pending.push_back(TargetRvaOf(instruction));
            return;
        // A path that stops never comes back to the caller, so it adds no pop count and does not
        // make the scan incomplete.
        case Operation::Stop:
            return;
        default:
            break;
        }
        at += instruction.length;
    }
}

// The callee's `ret n` and the registers it may change, found by following its branches.
CalleeEffect EffectOfCallee(Walker& walker, std::uint32_t rva)
{
    // The effect is cached by entry address, so a repeated call adds neither a second note nor
    // more to the instruction total.
    const auto cached = walker.shared.calleeEffects.find(rva);
    if (cached != walker.shared.calleeEffects.end()) {
        return cached->second;
    }
    CalleeScan scan;
    scan.pending.push_back(rva);
    while (!scan.pending.empty() && !scan.cut) {
        const std::uint32_t at = scan.pending.back();
        scan.pending.pop_back();
        if (std::find(scan.seen.begin(), scan.seen.end(), at) == scan.seen.end()) {
            scan.seen.push_back(at);
            ScanRun(walker, scan, at);
        }
    }
    if (scan.cut) {
        AddNote(walker.shared, "a callee was longer than the callee scan limit; what it changes was assumed");
    }
    walker.shared.totalInstructions += scan.decoded;
    // Registers the callee pushes and pops again are its own saves (___chkstk_ms keeps eax).
    const std::uint32_t saved = scan.pushed & scan.popped;
    // With registers 0 and 1 written (mask 3) and register 0 both pushed and popped (mask 1), a
    // complete scan leaves mask 2. An incomplete one gives up all volatile registers, because what
    // was not followed may write them.
    const std::uint32_t clobbered = scan.complete ? scan.written & ~saved : walker.machine.volatileRegisters;
    // Registers outside the volatile set are taken to survive the call even when the scan saw them
    // written.
    const CalleeEffect effect{scan.pops, clobbered & walker.machine.volatileRegisters};
    walker.shared.calleeEffects.emplace(rva, effect);
    return effect;
}

}  // namespace

// Gives -1 when the address is no thunk; callers take a negative result as "no import".
long ImportOfThunk(const Walker& walker, std::uint32_t rva)
{
    std::uint32_t slot = 0;
    return ThunkSlot(walker.shared, rva, slot) ? ImportAtSlot(walker.shared, slot) : -1;
}

CallOutcome RecordCall(Walker& walker, const State& state, const Instruction& instruction, const Callee& callee,
                       bool tailCall)
{
    // A copy, so that the shift for a tail call reaches the client's view but not the walk's own
    // state.
    State view = state;
    if (tailCall && walker.machine.returnAddressOnStack) {
        // The caller's return address is still on the stack: arguments sit one slot higher.
        view.regs[walker.machine.stackPointer].number += walker.machine.pointerSize;
    }
    std::vector<Value> args;
    args.reserve(WalkArgumentCount);
    for (std::size_t i = 0; i < WalkArgumentCount; ++i) {
        args.push_back(ArgumentAt(walker.shared, view, i));
    }
    if (callee.kind == CalleeKind::Internal) {
        walker.result.directCallees.push_back(callee.rva);
    }
    // The call carries a pointer to the local `view`, which is valid only until this function
    // returns.
    const WalkCall call{RvaOf(instruction), callee.kind, callee.rva, std::move(args), state.known, &view};
    return walker.client.Call(walker.shared, call, tailCall);
}

// The `rva` of the result depends on its kind: the function's address for an internal callee, the
// address of the import slot for an import, 0 when nothing could be resolved.
Callee ResolveCallee(Walker& walker, const State& state, const Instruction& instruction)
{
    Callee callee{CalleeKind::Indirect, 0};
    std::uint32_t slot = 0;
    bool hasSlot = false;
    if (instruction.hasTarget) {
        if (ImportOfThunk(walker, TargetRvaOf(instruction)) < 0) {
            return Callee{CalleeKind::Internal, TargetRvaOf(instruction)};
        }
        // `ImportOfThunk` gives the import but not its slot, so the slot is looked up again.
        ThunkSlot(walker.shared, TargetRvaOf(instruction), slot);
        hasSlot = true;
    } else if (instruction.operandCount == 1) {
        const Operand& operand = instruction.operands[0];
        if (operand.kind == OperandKind::Memory) {
            const AddressValue address = EvaluateAddress(walker, state, operand);
            const Value& pointer = address.pointer;
            // With a variable index the operand may name any of several slots, so no single callee
            // can be stated.
            const bool exact = !address.unknownIndex && !address.hasTableIndex;
            if (pointer.kind == ValueKind::Address && exact) {
                slot = static_cast<std::uint32_t>(pointer.number);
                hasSlot = true;
            }
            if (pointer.kind == ValueKind::FunctionTable && exact &&
                TableEntrySlot(walker.shared, pointer.node, pointer.number, slot)) {
                return Callee{CalleeKind::Import, slot};
            }
        } else if (operand.kind == OperandKind::Register && operand.reg != RegisterNone) {
            const Value& value = state.regs[operand.reg];
            std::uint32_t function = 0;
            if (value.kind == ValueKind::ImportPointer) {
                return Callee{CalleeKind::Import, static_cast<std::uint32_t>(value.number)};
            }
            if (FunctionRva(walker.image, value, function)) {
                return Callee{CalleeKind::Internal, function};
            }
        }
    }
    // A slot in the image may hold an ordinary pointer; such a call stays indirect.
    if (hasSlot && HoldsImport(walker.shared, slot)) {
        return Callee{CalleeKind::Import, slot};
    }
    return callee;
}

void ExecuteCall(Walker& walker, State& state, const Instruction& instruction)
{
    const Callee callee = ResolveCallee(walker, state, instruction);
    // Recorded before the state changes, so the client sees the registers and stack as they are at
    // the call.
    const CallOutcome outcome = RecordCall(walker, state, instruction, callee, false);
    walker.result.limitReached = walker.result.limitReached || outcome.limitReached;
    state.marks |= outcome.marks;
    const Value& returned = outcome.returned;
    // A local whose address the callee receives may be written by it; what the client knows it
    // writes is kept.
    for (std::size_t i = 0; i < WalkArgumentCount; ++i) {
        // Arguments must be read before the loop below clears the volatile registers that may
        // carry them.
        const Value arg = ArgumentAt(walker.shared, state, i);
        if (arg.kind == ValueKind::StackPointer && arg.number < 0) {
            KillEscapedSlots(state, arg.number);
        }
    }
    // Stored after the escaped slots are killed; the other order would wipe out what the client
    // reported.
    for (const CallOutput& output : outcome.outputs) {
        StoreSlot(state, output.offset, output.size, output.value, walker.shared.limits->maxStackSlots);
    }
    // Taken before the counter is reset below. For imports and indirect calls it stands in for the
    // unknown pop count.
    const std::uint32_t pushed = state.pushedSinceCall;
    CalleeEffect effect{pushed, walker.machine.volatileRegisters};
    if (callee.kind == CalleeKind::Internal) {
        effect = EffectOfCallee(walker, callee.rva);
    }
    for (std::uint8_t r = 0; r < walker.machine.registerCount; ++r) {
        if ((effect.clobbered & (1U << r)) != 0) {
            state.regs[r] = Value{};
        }
    }
    // Must follow the clobbering, which would otherwise erase the returned value.
    if (returned.kind != ValueKind::Unknown) {
        state.regs[walker.machine.returnRegister] = returned;
    }
    state.flags = FlagsState{};
    state.boundedField = BoundedField{};
    state.pushedSinceCall = 0;
    if (!walker.machine.calleePopsArguments) {
        return;
    }
    // Callees pop their arguments (stdcall); an import's count is what was pushed for it.
    const std::uint32_t pops = effect.pops;
    // Remembered so that `IsCleanupAfterImport` can recognise a caller that cleans up itself.
    // After 12 pushed bytes the walk raises the stack pointer by 12 at once, and an `add esp, 12`
    // that follows must not count again.
    if (callee.kind != CalleeKind::Internal) {
        state.afterImportCall = true;
        state.importCallPushed = pushed;
    }
    Value& sp = state.regs[walker.machine.stackPointer];
    if (sp.kind == ValueKind::StackPointer) {
        sp.number += pops;
    }
}

// The caller's own cleanup after an import call undoes what the walk assumed of its pops.
bool IsCleanupAfterImport(const Walker& walker, const State& state, const Instruction& instruction)
{
    if (!state.afterImportCall || instruction.operandCount != 2 ||
        instruction.operands[0].kind != OperandKind::Register ||
        instruction.operands[0].reg != walker.machine.stackPointer ||
        instruction.operands[1].kind != OperandKind::Immediate) {
        return false;
    }
    // Compared as 32 bits, so a sign-extended immediate does not upset the match.
    const std::uint64_t amount = instruction.operands[1].imm & 0xFFFFFFFF;
    if (instruction.operation == Operation::Add) {
        return amount == state.importCallPushed;
    }
    // Arguments stored with moves instead of pushes leave the count at 0. If the callee pops them,
    // the caller lowers the stack pointer again; as the walk assumed no pops, its pointer already
    // stands there. The amount is not checked, since no count exists to compare it with.
    return instruction.operation == Operation::Subtract && state.importCallPushed == 0;
}

}  // namespace walk_steps
