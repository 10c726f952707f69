// Operands: what a register or memory operand holds, and what a write changes.
#include "analysis/walk_steps.h"

#include <algorithm>

namespace walk_steps {

namespace {

// A pointer the loader relocates in a read-only section (mingw's .refptr entries) is a constant.
Value RelocatedPointer(const Walker& walker, std::uint32_t rva, std::uint32_t site)
{
    const PeImage& image = walker.image;
    // A pointer in a writable section may change at run time.
    if (!PeIsReadOnly(image, rva) || !std::binary_search(image.relocations.begin(), image.relocations.end(), rva)) {
        return Value{};
    }
    std::uint64_t value = 0;
    if (!ReadPointer(image, rva, value)) {
        return Value{};
    }
    // A relocated pointer names the image: a global another global points to (GCC's .refptr).
    std::uint32_t target = 0;
    if (ImageRva(image, value, target)) {
        Value address = MakeKind(ValueKind::Address, target);
        address.site = site;
        return address;
    }
    return MakeConstant(value, site);
}

// x64 code states an absolute address only as movabs's 8-byte immediate, which the loader
// relocates (DIR64) when it is one: Microsoft's compiler loads the image base so to read its
// image-relative jump tables.
Value ImmediateValue(const Walker& walker, const Instruction& instruction, const Operand& operand)
{
    const PeImage& image = walker.image;
    const std::uint32_t rva = RvaOf(instruction);
    const auto fixup = std::lower_bound(image.relocations.begin(), image.relocations.end(), rva);
    std::uint32_t named = 0;
    const bool relocated = fixup != image.relocations.end() && *fixup - rva < instruction.length;
    if (operand.size == 8 && !walker.machine.absoluteAddresses && relocated && ImageRva(image, operand.imm, named)) {
        return MakeKind(ValueKind::Address, named);
    }
    // x86 code names a function by its relocated address (a callback stored in a structure).
    if (walker.machine.absoluteAddresses && relocated && operand.size == 4 && ImageRva(image, operand.imm, named) &&
        PeIsExecutable(image, named)) {
        return MakeKind(ValueKind::Address, named);
    }
    // A signed immediate is extended to the width of the operation (`add rax, -0xA8` back from
    // a field to its structure).
    const std::uint8_t width = std::max(
        {operand.size, instruction.operandCount > 0 ? instruction.operands[0].size : std::uint8_t{0}, std::uint8_t{4}});
    return MakeConstant(operand.imm & SizeMask(operand.size == 0 ? 8 : width), rva);
}

// A register after a write of its low bytes: a known number written over a known number is
// known whole; over anything else, only as wide as the write.
Value WithLowBytes(const Value& old, const Value& written, std::uint8_t size)
{
    if (written.kind != ValueKind::Constant) {
        return Value{};
    }
    const std::uint64_t mask = SizeMask(size);
    const auto low = static_cast<std::uint64_t>(written.number) & mask;
    if (old.kind == ValueKind::Constant) {
        return MakeConstant((static_cast<std::uint64_t>(old.number) & ~mask) | low, written.site);
    }
    Value value = MakeConstant(low, written.site);
    value.kind = ValueKind::LowConstant;
    value.entrySize = size;
    if (old.kind == ValueKind::LowConstant && old.entrySize > size) {
        value.number = static_cast<std::int64_t>((static_cast<std::uint64_t>(old.number) & ~mask) | low);
        value.entrySize = old.entrySize;
    }
    return value;
}

void StoreStackSlot(Walker& walker, State& state, std::int64_t offset, std::uint8_t size, const Value& value)
{
    if (!StoreSlot(state, offset, size, value, walker.shared.limits->maxStackSlots)) {
        AddNote(walker.shared, "a walk forgot stack slots beyond the stack slot limit");
    }
}

// A read indexed by the code or a bounded value from a table in the image: a byte of an index
// table, or an entry of a jump table.
Value ReadTableEntry(const AddressValue& address, const Instruction& instruction, const Operand& operand)
{
    const Value& index = address.tableIndex;
    Value entry;
    entry.table = static_cast<std::uint32_t>(address.pointer.number);
    entry.form = index.form;
    entry.fromCode = IsCodeDerived(index);
    entry.site = RvaOf(instruction);
    if (operand.size == 1 && index.kind != ValueKind::IndexEntry && address.stride == 1) {
        entry.kind = ValueKind::IndexEntry;
        return entry;
    }
    // Halfword entries only as a table's own (ARM64's compressed tables of offsets).
    if (operand.size != 4 && operand.size != 8 && (operand.size != 2 || address.stride != 2)) {
        return Value{};
    }
    entry.kind = ValueKind::TableEntry;
    entry.entrySize = operand.size;
    entry.entryStride = address.stride;
    entry.entrySigned = instruction.extension == Extension::Sign;
    if (index.kind == ValueKind::IndexEntry) {
        entry.indexTable = index.table;
    }
    return entry;
}

// A field of a tracked object that the client's chain links to the next object or to its end.
Value ReadLink(const Walker& walker, const Value& pointer, const Instruction& instruction, const Operand& operand)
{
    const Tracking& tracking = walker.client.tracking;
    const KnownField& known = tracking.known;
    if (known.from == pointer.node && pointer.number == known.offset && operand.size == known.size) {
        return MakeConstant(known.value, RvaOf(instruction));
    }
    for (std::size_t i = 0; i < tracking.linkCount; ++i) {
        const ChainLink& link = tracking.links[i];
        if (link.from != pointer.node || pointer.number != link.offset || operand.size != link.size) {
            continue;
        }
        if (link.to != ChainEnd) {
            return MakeObject(link.to, 0);
        }
        return MakeCode(RvaOf(instruction));
    }
    for (std::size_t i = 0; i < tracking.watchedCount; ++i) {
        const WatchedField& watched = tracking.watched[i];
        if (watched.from == pointer.node && pointer.number == watched.offset && operand.size == watched.size) {
            return MakeField(watched.id, RvaOf(instruction));
        }
    }
    return Value{};
}

// A read through a tracked pointer: a stack slot, a link of the client's chain, a slot holding an import or
// a relocated pointer.
Value ReadField(const Walker& walker, const State& state, const Value& pointer, const Instruction& instruction,
                const Operand& operand)
{
    const std::uint8_t pointerSize = walker.machine.pointerSize;
    const BoundedField& bounded = state.boundedField;
    if (bounded.pointer.kind != ValueKind::Unknown && operand.size <= bounded.size &&
        SameValue(bounded.pointer, pointer)) {
        return bounded.value;
    }
    switch (pointer.kind) {
    case ValueKind::StackPointer: {
        // A narrower read of a slot takes its low bytes (movzx of a code kept at -O0).
        const Value* slot = FindSlot(state, pointer.number);
        return slot != nullptr ? LowBytesOf(*slot, operand.size) : Value{};
    }
    case ValueKind::Object:
        return ReadLink(walker, pointer, instruction, operand);
    case ValueKind::Address: {
        if (operand.size != pointerSize) {
            return Value{};
        }
        if (HoldsImport(walker.shared, static_cast<std::uint32_t>(pointer.number))) {
            return MakeKind(ValueKind::ImportPointer, pointer.number);
        }
        const std::vector<std::uint32_t>& tables = walker.shared.functionTables;
        const auto table = std::find(tables.begin(), tables.end(), static_cast<std::uint32_t>(pointer.number));
        if (table != tables.end()) {
            Value start = MakeKind(ValueKind::FunctionTable, 0);
            start.node = static_cast<std::uint8_t>(table - tables.begin());
            return start;
        }
        return RelocatedPointer(walker, static_cast<std::uint32_t>(pointer.number), RvaOf(instruction));
    }
    case ValueKind::FunctionTable: {
        std::uint32_t slot = 0;
        return operand.size == pointerSize && TableEntrySlot(walker.shared, pointer.node, pointer.number, slot)
                   ? MakeKind(ValueKind::ImportPointer, slot)
                   : Value{};
    }
    default:
        return Value{};
    }
}

}  // namespace

bool IsPointerKind(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Address:
    case ValueKind::StackPointer:
    case ValueKind::Object:
    case ValueKind::ObjectSpan:
    case ValueKind::FunctionTable:
        return true;
    default:
        return false;
    }
}

// A value that may index a table: the code, an index byte, or what a compare bounded (a
// parameter of a function switched on keeps its identity for a client that follows parameters).
bool IsIndexValue(const Value& value)
{
    return value.kind == ValueKind::Code || value.kind == ValueKind::Bounded || value.kind == ValueKind::IndexEntry ||
           (value.kind == ValueKind::Parameter && value.form.bounded);
}

std::uint64_t SizeMask(std::uint8_t size)
{
    return size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (size * 8U)) - 1;
}

Value MakeConstant(std::uint64_t number, std::uint32_t site)
{
    Value value;
    value.kind = ValueKind::Constant;
    value.number = static_cast<std::int64_t>(number);
    value.site = site;
    return value;
}

Value MakeKind(ValueKind kind, std::int64_t number)
{
    Value value;
    value.kind = kind;
    value.number = number;
    return value;
}

namespace {

// A register's value shifted left as an operand states it: a known number, or a bounded index
// scaled to its table's entries.
Value ShiftedLeft(const Value& value, std::uint8_t shift)
{
    if (value.kind == ValueKind::Constant && shift < 64) {
        return MakeConstant(static_cast<std::uint64_t>(value.number) << shift, value.site);
    }
    if (value.kind == ValueKind::Bounded && value.form.bounded && shift <= 4) {
        Value next = value;
        next.scaledKind = value.kind;
        next.kind = ValueKind::ScaledIndex;
        next.entryStride = static_cast<std::uint8_t>(1U << shift);
        return next;
    }
    // A table's entry (a byte one too, read as an index entry) scaled before its base is added.
    if ((value.kind == ValueKind::TableEntry || value.kind == ValueKind::IndexEntry) && value.entryShift == 0 &&
        shift <= 4) {
        Value next = value;
        if (value.kind == ValueKind::IndexEntry) {
            next.kind = ValueKind::TableEntry;
            next.entrySize = 1;
            next.entryStride = 1;
        }
        next.entryShift = shift;
        return next;
    }
    return Value{};
}

// A register's value shifted logically right as an operand states it: a known number, or the
// code's bits above the shift.
Value ShiftedRight(const Value& value, std::uint8_t shift, std::uint8_t size)
{
    if (value.kind == ValueKind::Constant && shift < 64) {
        return MakeConstant((static_cast<std::uint64_t>(value.number) & SizeMask(size)) >> shift, value.site);
    }
    const CodeForm& form = value.form;
    if (value.kind == ValueKind::Code && size == 4 && form.add == 0 && form.rotate == 0 && form.shift + shift < 32) {
        Value next = value;
        next.form.shift = static_cast<std::uint8_t>(form.shift + shift);
        next.form.mask >>= shift;
        next.form.bounded = false;
        next.form.hasLower = false;
        return next;
    }
    return Value{};
}

}  // namespace

Value ValueOfRegister(const State& state, const Operand& operand)
{
    if (operand.reg == RegisterNone || operand.highByte) {
        return Value{};
    }
    Value value = LowBytesOf(state.regs[operand.reg], operand.size);
    if (operand.extension == Extension::Sign && value.kind == ValueKind::TableEntry) {
        value.entrySigned = true;
    }
    if (operand.shift == 0) {
        return value;
    }
    return operand.shiftsRight ? ShiftedRight(value, operand.shift, operand.size) : ShiftedLeft(value, operand.shift);
}

Value LowBytesOf(Value value, std::uint8_t size)
{
    if (value.kind == ValueKind::LowConstant) {
        return size <= value.entrySize
                   ? MakeConstant(static_cast<std::uint64_t>(value.number) & SizeMask(size), value.site)
                   : Value{};
    }
    if (size >= 4) {
        if (size == 4 && (value.kind == ValueKind::Constant || value.kind == ValueKind::ConstantSet)) {
            std::vector<std::uint64_t> numbers = ConstantsOf(value);
            for (std::uint64_t& number : numbers) {
                number &= SizeMask(4);
            }
            return ValueOfConstants(std::move(numbers), value.site);
        }
        return value;
    }
    if (value.kind == ValueKind::Constant || value.kind == ValueKind::ConstantSet) {
        std::vector<std::uint64_t> numbers = ConstantsOf(value);
        for (std::uint64_t& number : numbers) {
            number &= SizeMask(size);
        }
        return ValueOfConstants(std::move(numbers), value.site);
    }
    // GCC tests the low byte of 1 << index for the bits below 8 (test al, 1).
    if (value.kind == ValueKind::BitOf) {
        value.set[0] = (value.setCount == 1 ? value.set[0] : ~std::uint64_t{0}) & SizeMask(size);
        value.setCount = 1;
        return value;
    }
    if (value.kind == ValueKind::Code && value.form.add == 0 && value.form.rotate == 0) {
        value.form.mask &= static_cast<std::uint32_t>(SizeMask(size)) >> value.form.shift;
        value.form.bounded = false;
        value.form.hasLower = false;
        return value;
    }
    // What fits the bytes read: a byte of an index table, a value bounded below their width.
    const bool fits = value.kind == ValueKind::IndexEntry ||
                      (value.kind == ValueKind::Bounded && value.form.bounded && value.form.bound <= SizeMask(size));
    return fits ? value : Value{};
}

AddressValue EvaluateAddress(const Walker& walker, const State& state, const Operand& operand)
{
    AddressValue address{Value{}, false, false, Value{}, 1};
    std::uint32_t named = 0;
    if (OperandRva(walker.image, operand, named)) {
        address.pointer = MakeKind(ValueKind::Address, named);
        return address;
    }
    std::int64_t offset = operand.disp;
    Value pointer;
    auto take = [&](std::uint8_t reg, std::uint8_t scale) {
        if (reg == RegisterNone) {
            return;
        }
        Value value = state.regs[reg];
        if (value.kind == ValueKind::ScaledIndex) {
            scale = static_cast<std::uint8_t>(scale * value.entryStride);
            value.kind = value.scaledKind;
        }
        if (scale == 1 && IsPointerKind(value.kind) && pointer.kind == ValueKind::Unknown) {
            pointer = value;
            return;
        }
        if (value.kind == ValueKind::Constant) {
            offset += value.number * scale;
            address.knownIndex = true;
            return;
        }
        if (IsIndexValue(value) && !address.hasTableIndex) {
            address.hasTableIndex = true;
            address.tableIndex = value;
            address.stride = scale;
            return;
        }
        address.unknownIndex = true;
    };
    take(operand.base, 1);
    take(operand.index, operand.scale == 0 ? 1 : operand.scale);
    if (pointer.kind == ValueKind::Unknown && walker.machine.absoluteAddresses) {
        // An x86 absolute address: the image base is part of the displacement.
        std::uint32_t rva = 0;
        if (ImageRva(walker.image, static_cast<std::uint32_t>(offset), rva)) {
            pointer = MakeKind(ValueKind::Address, 0);
            offset = rva;
        }
    }
    if (pointer.kind != ValueKind::Unknown) {
        pointer.number += offset;
        address.pointer = pointer;
    }
    return address;
}

namespace {

// An access through a register holding a watched field's value: the client hears of it.
void NoteDereference(Walker& walker, const State& state, const Operand& operand, std::uint32_t site)
{
    if (operand.base != RegisterNone && state.regs[operand.base].kind == ValueKind::Field) {
        walker.client.Dereference(state, state.regs[operand.base], site);
    }
}

}  // namespace

Value ReadMemory(Walker& walker, const State& state, const Instruction& instruction, const Operand& operand)
{
    NoteDereference(walker, state, operand, RvaOf(instruction));
    const AddressValue address = EvaluateAddress(walker, state, operand);
    if (address.hasTableIndex && address.pointer.kind == ValueKind::Address && !address.unknownIndex) {
        return ReadTableEntry(address, instruction, operand);
    }
    if (address.unknownIndex || address.hasTableIndex) {
        return Value{};
    }
    // One entry of a table of offsets in read-only data (x64's jump tables of 32-bit ones,
    // ARM64's of bytes and halfwords too), picked by a known index: the walk follows only the
    // case the index names.
    std::uint64_t entry = 0;
    if (address.knownIndex && address.pointer.kind == ValueKind::Address && operand.size <= 4 &&
        walker.machine.pointerSize == 8 &&
        PeIsReadOnly(walker.image, static_cast<std::uint32_t>(address.pointer.number)) &&
        ReadUnsigned(walker.image, static_cast<std::uint32_t>(address.pointer.number), operand.size, entry)) {
        return MakeConstant(entry, RvaOf(instruction));
    }
    return ReadField(walker, state, address.pointer, instruction, operand);
}

Value ReadOperand(Walker& walker, const State& state, const Instruction& instruction, const Operand& operand)
{
    switch (operand.kind) {
    case OperandKind::Register:
        return ValueOfRegister(state, operand);
    case OperandKind::Memory:
        return ReadMemory(walker, state, instruction, operand);
    case OperandKind::Immediate:
        return ImmediateValue(walker, instruction, operand);
    default:
        return Value{};
    }
}

void WriteMemory(Walker& walker, State& state, const Operand& operand, const Value& value, std::uint32_t site)
{
    NoteDereference(walker, state, operand, site);
    const AddressValue address = EvaluateAddress(walker, state, operand);
    if (address.pointer.kind != ValueKind::StackPointer) {
        state.boundedField = BoundedField{};  // a store through any other pointer may change the field
    }
    walker.client.Store(address.pointer, address.unknownIndex || address.hasTableIndex, value, site);
    if (address.pointer.kind != ValueKind::StackPointer) {
        return;
    }
    if (address.unknownIndex || address.hasTableIndex) {
        return;
    }
    KillSlots(state, address.pointer.number, operand.size);
    if (operand.size >= 4) {
        StoreStackSlot(walker, state, address.pointer.number, operand.size, value);
    } else if (operand.size > 0 && value.kind == ValueKind::Constant) {
        // Only as wide as the store: a wider read of the slot knows nothing (x64 code stores a
        // BOOLEAN argument alone into its slot).
        StoreStackSlot(walker, state, address.pointer.number, operand.size, WithLowBytes(Value{}, value, operand.size));
    }
}

void WriteOperand(Walker& walker, State& state, const Operand& operand, const Value& value, std::uint32_t site)
{
    if (operand.kind == OperandKind::Register) {
        if (operand.reg == RegisterNone) {
            return;
        }
        state.regs[operand.reg] = operand.size >= 4 && !operand.highByte ? value
                                  : operand.highByte                     ? Value{}
                                                     : WithLowBytes(state.regs[operand.reg], value, operand.size);
        return;
    }
    if (operand.kind == OperandKind::Memory) {
        WriteMemory(walker, state, operand, value, site);
    }
}

// The destination of an instruction the walk gives no meaning to: its registers and stack
// slots no longer hold what they held.
void Clobber(Walker& walker, State& state, const Instruction& instruction)
{
    for (std::uint8_t r = 0; r < walker.machine.registerCount; ++r) {
        if ((instruction.writtenRegisters & (1U << r)) != 0) {
            state.regs[r] = Value{};
        }
    }
    if (instruction.operandCount > 0 && instruction.operands[0].kind == OperandKind::Memory) {
        const AddressValue address = EvaluateAddress(walker, state, instruction.operands[0]);
        if (address.pointer.kind == ValueKind::StackPointer) {
            KillSlots(state, address.pointer.number,
                      instruction.operands[0].size == 0 ? 16 : instruction.operands[0].size);
        }
    }
    if (instruction.writesFlags) {
        state.flags = FlagsState{};
    }
}

namespace {

// A move whose operand `which` is memory at the stack pointer that moves the stack pointer.
bool MovesThroughStackPointer(const Walker& walker, const Instruction& instruction, std::size_t which)
{
    const Operand& memory = instruction.operands[which];
    const std::uint8_t stackPointer = walker.machine.stackPointer;
    return instruction.operation == Operation::Move && instruction.operandCount == 2 &&
           memory.kind == OperandKind::Memory && memory.base == stackPointer && memory.writeback == stackPointer;
}

}  // namespace

bool IsStackPush(const Walker& walker, const Instruction& instruction)
{
    return MovesThroughStackPointer(walker, instruction, 0);
}

bool IsStackPop(const Walker& walker, const Instruction& instruction)
{
    return MovesThroughStackPointer(walker, instruction, 1);
}

void ApplyWriteback(const Walker& walker, State& state, const Operand& memory, const Value& base)
{
    const std::uint8_t stackPointer = walker.machine.stackPointer;
    const std::uint8_t pointerSize = walker.machine.pointerSize;
    const Value moved =
        AddToValue(base, static_cast<std::uint64_t>(memory.disp + memory.writebackOffset), pointerSize, pointerSize);
    if (memory.writeback == stackPointer && moved.kind == ValueKind::StackPointer &&
        state.regs[stackPointer].kind == ValueKind::StackPointer) {
        // What a push puts below the stack pointer counts towards the next call's arguments.
        const std::int64_t down = state.regs[stackPointer].number - moved.number;
        const std::int64_t pushed = static_cast<std::int64_t>(state.pushedSinceCall) + down;
        state.pushedSinceCall = pushed > 0 ? static_cast<std::uint32_t>(pushed) : 0;
    }
    state.regs[memory.writeback] = moved;
}

}  // namespace walk_steps
