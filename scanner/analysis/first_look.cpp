#include "analysis/first_look.h"

#include "analysis/image_code.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The registers that hold an address of the image the code formed in steps (adrp, then an add),
// as a first look reads the code in order, where the machine forms them so.
struct FormedAddresses {
    std::uint32_t known = 0;
    std::uint32_t rva[MaxRegisters] = {};
};

void FollowFormedAddresses(const WalkShared& shared, const Instruction& instruction, FormedAddresses& formed)
{
    if (!shared.machine->pagedAddresses) {
        return;
    }
    const Operand* ops = instruction.operands;
    const bool toRegister = instruction.operandCount >= 2 && ops[0].kind == OperandKind::Register &&
                            ops[0].reg != RegisterNone && ops[0].size == shared.machine->pointerSize;
    std::uint32_t rva = 0;
    bool known = false;
    if (toRegister && instruction.operation == Operation::AddressOf && OperandRva(*shared.image, ops[1], rva)) {
        known = true;
    } else if (toRegister && instruction.operation == Operation::Add && instruction.operandCount == 3 &&
               ops[1].kind == OperandKind::Register && ops[1].reg != RegisterNone && ops[1].shift == 0 &&
               (formed.known & (1U << ops[1].reg)) != 0 && ops[2].kind == OperandKind::Immediate) {
        rva = formed.rva[ops[1].reg] + static_cast<std::uint32_t>(ops[2].imm);
        known = true;
    }
    formed.known &= ~instruction.writtenRegisters;
    if (known) {
        formed.known |= 1U << ops[0].reg;
        formed.rva[ops[0].reg] = rva;
    }
}

// The place a memory operand names, by itself or through a formed address.
bool NamedPlace(const WalkShared& shared, const Operand& operand, const FormedAddresses& formed, std::uint32_t& named)
{
    if (OperandRva(*shared.image, operand, named)) {
        return true;
    }
    if (operand.base == RegisterNone || operand.index != RegisterNone || (formed.known & (1U << operand.base)) == 0) {
        return false;
    }
    named = formed.rva[operand.base] + static_cast<std::uint32_t>(operand.disp);
    return true;
}

bool NamesKeyHere(FirstLook& look, const Instruction& instruction, const FormedAddresses& formed)
{
    std::uint32_t slot = 0;
    if (instruction.hasTarget && (look.names(TargetRvaOf(instruction)) ||
                                  (ThunkSlot(look.shared, TargetRvaOf(instruction), slot) && look.names(slot)))) {
        return true;
    }
    for (std::uint8_t i = 0; i < instruction.operandCount; ++i) {
        const Operand& operand = instruction.operands[i];
        std::uint32_t named = 0;
        if (operand.kind == OperandKind::Memory && NamedPlace(look.shared, operand, formed, named) &&
            look.names(named)) {
            return true;
        }
    }
    return false;
}

// Whether the instruction, or one before it (already), names a key; the addresses it forms are
// followed either way.
bool NamesKey(FirstLook& look, const Instruction& instruction, FormedAddresses& formed, bool already)
{
    const bool names = already || NamesKeyHere(look, instruction, formed);
    FollowFormedAddresses(look.shared, instruction, formed);
    return names;
}

// How many instructions a first look may decode: a function's limit, within what is left of the
// image's.
std::size_t FirstLookBudget(const WalkShared& shared)
{
    const ScanLimits& limits = *shared.limits;
    const std::size_t left = shared.totalInstructions < limits.maxTotalInstructions
                                 ? limits.maxTotalInstructions - shared.totalInstructions
                                 : 0;
    return std::min(limits.maxInstructionsPerFunction, left);
}

// A first look its budget ended: the function's instruction limit, or the image's.
void NoteFirstLookCut(const FirstLook& look, std::size_t budget)
{
    AddNote(look.shared,
            budget < look.shared.limits->maxInstructionsPerFunction ? TotalInstructionsNote : look.cutNote);
}

// What one instruction of the first look adds: a callee, or a branch to follow.
void LookAt(FirstLook& look, std::uint32_t function, const Instruction& instruction,
            std::vector<std::uint32_t>& pending, std::vector<std::uint32_t>& discovered)
{
    const Operation operation = instruction.operation;
    if (!instruction.hasTarget) {
        return;
    }
    if (operation == Operation::Call ||
        (operation == Operation::Jump && IsFunctionStart(look.shared, TargetRvaOf(instruction)))) {
        NoteCaller(look, TargetRvaOf(instruction), function);
        discovered.push_back(TargetRvaOf(instruction));
    } else if (operation == Operation::Branch || operation == Operation::Jump) {
        pending.push_back(TargetRvaOf(instruction));
    }
}

// The function's range in the exception directory, whose code a first look reads in order:
// the cases a jump table reaches are in it.
const PeFunctionRange* RangeOf(const PeImage& image, std::uint32_t function)
{
    const auto it = std::lower_bound(image.functions.begin(), image.functions.end(), function,
                                     [](const PeFunctionRange& range, std::uint32_t key) { return range.begin < key; });
    return it != image.functions.end() && it->begin == function ? &*it : nullptr;
}

bool SweepRange(FirstLook& look, std::uint32_t function, const PeFunctionRange& range,
                std::vector<std::uint32_t>& discovered)
{
    WalkShared& shared = look.shared;
    std::vector<std::uint32_t> ignored;
    bool names = false;
    Instruction instruction;
    FormedAddresses formed;
    std::size_t decoded = 0;
    const std::size_t budget = FirstLookBudget(shared);
    for (std::uint32_t at = range.begin; at < range.end; at += instruction.length) {
        if (decoded >= budget) {
            NoteFirstLookCut(look, budget);
            break;
        }
        if (!SketchAt(*shared.image, at, instruction)) {
            break;
        }
        ++decoded;
        names = NamesKey(look, instruction, formed, names);
        LookAt(look, function, instruction, ignored, discovered);
    }
    shared.totalInstructions += decoded;
    return names;
}

// One function: its range and fragments in the exception directory, or, without one, its code
// as its branches lead.
bool LooksAtKeys(FirstLook& look, std::uint32_t function, std::vector<std::uint32_t>& discovered)
{
    WalkShared& shared = look.shared;
    if (const PeFunctionRange* range = RangeOf(*shared.image, function)) {
        bool names = SweepRange(look, function, *range, discovered);
        const auto fragments = std::equal_range(look.fragments.begin(), look.fragments.end(),
                                                std::make_pair(function, static_cast<const PeFunctionRange*>(nullptr)),
                                                [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = fragments.first; it != fragments.second; ++it) {
            names = SweepRange(look, function, *it->second, discovered) || names;
        }
        return names;
    }
    std::vector<std::uint32_t> pending{function};
    std::unordered_set<std::uint32_t> seen;
    std::size_t decoded = 0;
    bool names = false;
    const std::size_t budget = FirstLookBudget(shared);
    while (!pending.empty()) {
        std::uint32_t at = pending.back();
        pending.pop_back();
        if (!seen.insert(at).second) {
            continue;
        }
        if (decoded >= budget) {
            NoteFirstLookCut(look, budget);
            break;
        }
        Instruction instruction;
        FormedAddresses formed;
        // Code that runs on into another function's start (after a call that does not return,
        // as in Wine's stubs) is that function's, looked at on its own.
        while (PeIsExecutable(*shared.image, at) && (at == function || !IsFunctionStart(shared, at)) &&
               SketchAt(*shared.image, at, instruction)) {
            if (decoded >= budget) {
                NoteFirstLookCut(look, budget);
                break;
            }
            ++decoded;
            names = NamesKey(look, instruction, formed, names);
            LookAt(look, function, instruction, pending, discovered);
            const Operation operation = instruction.operation;
            if (operation == Operation::Return || operation == Operation::Jump || operation == Operation::Stop) {
                break;
            }
            at += instruction.length;
        }
    }
    shared.totalInstructions += decoded;
    return names;
}

}  // namespace

FirstLook MakeFirstLook(WalkShared& shared, std::function<bool(std::uint32_t)> names, const char* cutNote)
{
    FirstLook look{shared, std::move(names), cutNote, {}, {}};
    for (const PeFunctionRange& range : shared.image->functions) {
        if (range.primary != range.begin) {
            look.fragments.emplace_back(range.primary, &range);
        }
    }
    std::sort(look.fragments.begin(), look.fragments.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return look;
}

// Callers are deduplicated where they are read, not here: a callee with many calls would make
// the lookup quadratic.
void NoteCaller(FirstLook& look, std::uint32_t callee, std::uint32_t function)
{
    std::vector<std::uint32_t>& list = look.callers[callee];
    if (list.empty() || list.back() != function) {
        list.push_back(function);
    }
}

void LookAtEveryFunction(FirstLook& look, const std::vector<std::uint32_t>& roots,
                         const std::function<void(std::uint32_t)>& named)
{
    WalkShared& shared = look.shared;
    std::vector<std::uint32_t> pending;
    pending.reserve(roots.size() + shared.pointedCode.size() + shared.functionStarts.size());
    pending.insert(pending.end(), roots.begin(), roots.end());
    pending.insert(pending.end(), shared.pointedCode.rbegin(), shared.pointedCode.rend());
    pending.insert(pending.end(), shared.functionStarts.rbegin(), shared.functionStarts.rend());
    std::unordered_set<std::uint32_t> looked;
    while (!pending.empty()) {
        const std::uint32_t function = pending.back();
        pending.pop_back();
        if (!looked.insert(function).second) {
            continue;
        }
        if (looked.size() > shared.limits->maxFunctions) {
            AddNote(shared, "the image has more functions than the function limit; the rest were not read");
            return;
        }
        if (shared.totalInstructions >= shared.limits->maxTotalInstructions) {
            AddNote(shared, TotalInstructionsNote);
            return;
        }
        if (LooksAtKeys(look, function, pending)) {
            named(function);
        }
    }
}
