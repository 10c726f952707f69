// The adapter over Zydis: one decoder per machine, each instruction reduced to Instruction and
// x86's own forms (push, pop, leave, inc, dec, movzx, movsx, cdqe, rep stos) lowered to the
// operations every machine shares.
#include "instructions/adapters.h"
#include "instructions/operands.h"

#include <Zydis/Zydis.h>

#include <array>
#include <cstddef>

namespace {

struct Decoders {
    ZydisDecoder x86;
    ZydisDecoder x64;
};

Decoders MakeDecoders()
{
    Decoders decoders{};
    ZydisDecoderInit(&decoders.x86, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    ZydisDecoderInit(&decoders.x64, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
    return decoders;
}

const ZydisDecoder& DecoderFor(DecodeMode mode)
{
    static const Decoders decoders = MakeDecoders();
    return mode == DecodeMode::X64 ? decoders.x64 : decoders.x86;
}

// The operation each mnemonic lowers to. The stack forms and the widening moves are moves;
// LowerX86Forms gives their operands.
struct MnemonicOperation {
    ZydisMnemonic mnemonic;
    Operation operation;
};

constexpr MnemonicOperation MnemonicOperations[] = {
    {ZYDIS_MNEMONIC_MOV, Operation::Move},
    {ZYDIS_MNEMONIC_MOVZX, Operation::Move},
    {ZYDIS_MNEMONIC_MOVSX, Operation::Move},
    {ZYDIS_MNEMONIC_MOVSXD, Operation::Move},
    {ZYDIS_MNEMONIC_CDQE, Operation::Move},
    {ZYDIS_MNEMONIC_PUSH, Operation::Move},
    {ZYDIS_MNEMONIC_POP, Operation::Move},
    {ZYDIS_MNEMONIC_LEAVE, Operation::Move},
    {ZYDIS_MNEMONIC_LEA, Operation::AddressOf},
    {ZYDIS_MNEMONIC_ADD, Operation::Add},
    {ZYDIS_MNEMONIC_INC, Operation::Add},
    {ZYDIS_MNEMONIC_SUB, Operation::Subtract},
    {ZYDIS_MNEMONIC_DEC, Operation::Subtract},
    {ZYDIS_MNEMONIC_AND, Operation::And},
    {ZYDIS_MNEMONIC_OR, Operation::Or},
    {ZYDIS_MNEMONIC_XOR, Operation::Xor},
    {ZYDIS_MNEMONIC_SHL, Operation::ShiftLeft},
    {ZYDIS_MNEMONIC_SHR, Operation::ShiftRight},
    {ZYDIS_MNEMONIC_SAR, Operation::ShiftRightArithmetic},
    {ZYDIS_MNEMONIC_ROL, Operation::RotateLeft},
    {ZYDIS_MNEMONIC_ROR, Operation::RotateRight},
    {ZYDIS_MNEMONIC_CMP, Operation::Compare},
    {ZYDIS_MNEMONIC_TEST, Operation::Test},
    {ZYDIS_MNEMONIC_BT, Operation::TestBit},
    {ZYDIS_MNEMONIC_JMP, Operation::Jump},
    {ZYDIS_MNEMONIC_CALL, Operation::Call},
    {ZYDIS_MNEMONIC_RET, Operation::Return},
    {ZYDIS_MNEMONIC_XCHG, Operation::Exchange},
    {ZYDIS_MNEMONIC_NOP, Operation::Nop},
    {ZYDIS_MNEMONIC_MOVQ, Operation::VectorInsertLow},
    {ZYDIS_MNEMONIC_PUNPCKLQDQ, Operation::VectorInterleaveLow},
    {ZYDIS_MNEMONIC_MOVUPS, Operation::VectorMove},
    {ZYDIS_MNEMONIC_MOVAPS, Operation::VectorMove},
    {ZYDIS_MNEMONIC_MOVDQU, Operation::VectorMove},
    {ZYDIS_MNEMONIC_MOVDQA, Operation::VectorMove},
    {ZYDIS_MNEMONIC_INT3, Operation::Stop},
    {ZYDIS_MNEMONIC_UD2, Operation::Stop},
    {ZYDIS_MNEMONIC_HLT, Operation::Stop},
    {ZYDIS_MNEMONIC_SBB, Operation::SubtractWithBorrow},
};

// The rows, and the setcc and cmovcc families, by mnemonic: one read per instruction decoded.
constexpr std::array<Operation, ZYDIS_MNEMONIC_MAX_VALUE + 1> OperationsByMnemonic()
{
    std::array<Operation, ZYDIS_MNEMONIC_MAX_VALUE + 1> operations{};
    for (Operation& operation : operations) {
        operation = Operation::Other;
    }
    for (int mnemonic = ZYDIS_MNEMONIC_SETB; mnemonic <= ZYDIS_MNEMONIC_SETZ; ++mnemonic) {
        operations[static_cast<std::size_t>(mnemonic)] = Operation::SetIf;
    }
    operations[ZYDIS_MNEMONIC_SETSSBSY] = Operation::Other;
    for (int mnemonic = ZYDIS_MNEMONIC_CMOVB; mnemonic <= ZYDIS_MNEMONIC_CMOVZ; ++mnemonic) {
        operations[static_cast<std::size_t>(mnemonic)] = Operation::SelectIf;
    }
    for (const MnemonicOperation& row : MnemonicOperations) {
        operations[row.mnemonic] = row.operation;
    }
    return operations;
}

constexpr std::array<Operation, ZYDIS_MNEMONIC_MAX_VALUE + 1> Operations = OperationsByMnemonic();

Operation OperationOf(ZydisMnemonic mnemonic)
{
    const auto index = static_cast<std::size_t>(mnemonic);
    return index < Operations.size() ? Operations[index] : Operation::Other;
}

// The conditions the analysis tells apart, each with its Jcc and, where the analysis reads
// one, its setcc.
struct ConditionMnemonics {
    ZydisMnemonic jump;
    ZydisMnemonic set;
    Condition condition;
};

constexpr ConditionMnemonics Conditions[] = {
    {ZYDIS_MNEMONIC_JZ, ZYDIS_MNEMONIC_SETZ, Condition::Equal},
    {ZYDIS_MNEMONIC_JNZ, ZYDIS_MNEMONIC_SETNZ, Condition::NotEqual},
    {ZYDIS_MNEMONIC_JNBE, ZYDIS_MNEMONIC_SETNBE, Condition::Above},
    {ZYDIS_MNEMONIC_JNB, ZYDIS_MNEMONIC_SETNB, Condition::AboveOrEqual},
    {ZYDIS_MNEMONIC_JB, ZYDIS_MNEMONIC_SETB, Condition::Below},
    {ZYDIS_MNEMONIC_JBE, ZYDIS_MNEMONIC_SETBE, Condition::BelowOrEqual},
    {ZYDIS_MNEMONIC_JNLE, ZYDIS_MNEMONIC_INVALID, Condition::Greater},
    {ZYDIS_MNEMONIC_JNL, ZYDIS_MNEMONIC_INVALID, Condition::GreaterOrEqual},
    {ZYDIS_MNEMONIC_JL, ZYDIS_MNEMONIC_INVALID, Condition::Less},
    {ZYDIS_MNEMONIC_JLE, ZYDIS_MNEMONIC_INVALID, Condition::LessOrEqual},
};

// Conditional jumps whose condition the analysis does not follow.
constexpr ZydisMnemonic OtherConditionalJumps[] = {
    ZYDIS_MNEMONIC_JO,    ZYDIS_MNEMONIC_JNO,  ZYDIS_MNEMONIC_JP,    ZYDIS_MNEMONIC_JNP,
    ZYDIS_MNEMONIC_JS,    ZYDIS_MNEMONIC_JNS,  ZYDIS_MNEMONIC_JCXZ,  ZYDIS_MNEMONIC_JECXZ,
    ZYDIS_MNEMONIC_JRCXZ, ZYDIS_MNEMONIC_LOOP, ZYDIS_MNEMONIC_LOOPE, ZYDIS_MNEMONIC_LOOPNE,
};

// Jcc and the loop instructions; None for every other mnemonic.
Condition ConditionOf(ZydisMnemonic mnemonic)
{
    for (const ConditionMnemonics& row : Conditions) {
        if (row.jump == mnemonic) {
            return row.condition;
        }
    }
    for (ZydisMnemonic other : OtherConditionalJumps) {
        if (other == mnemonic) {
            return Condition::Other;
        }
    }
    return Condition::None;
}

// The condition a setcc stores, by the same names as Jcc's.
Condition SetccConditionOf(ZydisMnemonic mnemonic)
{
    for (const ConditionMnemonics& row : Conditions) {
        if (row.set == mnemonic && row.set != ZYDIS_MNEMONIC_INVALID) {
            return row.condition;
        }
    }
    return Condition::Other;
}

bool IsGeneralPurpose(ZydisRegister reg)
{
    const ZydisRegisterClass registerClass = ZydisRegisterGetClass(reg);
    return registerClass == ZYDIS_REGCLASS_GPR8 || registerClass == ZYDIS_REGCLASS_GPR16 ||
           registerClass == ZYDIS_REGCLASS_GPR32 || registerClass == ZYDIS_REGCLASS_GPR64;
}

std::uint8_t RegisterNumber(ZydisRegister reg)
{
    if (reg == ZYDIS_REGISTER_NONE || !IsGeneralPurpose(reg)) {
        return RegisterNone;
    }
    const ZydisRegister enclosing = ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LONG_64, reg);
    const int number = static_cast<int>(enclosing) - static_cast<int>(ZYDIS_REGISTER_RAX);
    return number >= 0 && number < X86RegisterCount ? static_cast<std::uint8_t>(number) : RegisterNone;
}

bool IsHighByte(ZydisRegister reg)
{
    return reg == ZYDIS_REGISTER_AH || reg == ZYDIS_REGISTER_CH || reg == ZYDIS_REGISTER_DH || reg == ZYDIS_REGISTER_BH;
}

// An address as the mode's instruction pointer holds it: 32-bit code wraps at 4 GiB.
std::uint64_t AtModeWidth(const ZydisDecodedInstruction& decoded, std::uint64_t address)
{
    return decoded.machine_mode == ZYDIS_MACHINE_MODE_LONG_64 ? address : address & 0xFFFFFFFFU;
}

void ReduceMemory(const ZydisDecodedInstruction& decoded, const ZydisDecodedOperand& source,
                  const Instruction& instruction, Operand& operand)
{
    operand.kind = OperandKind::Memory;
    operand.base = RegisterNumber(source.mem.base);
    operand.index = RegisterNumber(source.mem.index);
    operand.scale = source.mem.scale;
    operand.disp = source.mem.disp.value;
    if (source.mem.base == ZYDIS_REGISTER_RIP || source.mem.base == ZYDIS_REGISTER_EIP) {
        ZyanU64 address = 0;
        if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&decoded, &source, instruction.address, &address))) {
            operand.addressForm = AddressForm::Relative;
            operand.address = address;
        }
        operand.base = RegisterNone;
        return;
    }
    if (source.mem.base == ZYDIS_REGISTER_NONE && source.mem.index == ZYDIS_REGISTER_NONE) {
        operand.addressForm = AddressForm::Absolute;
        operand.address = AtModeWidth(decoded, static_cast<std::uint64_t>(source.mem.disp.value));
    }
}

void ReduceOperand(const ZydisDecodedInstruction& decoded, const ZydisDecodedOperand& source, Instruction& instruction,
                   Operand& operand)
{
    operand = RegisterOperand(RegisterNone, static_cast<std::uint8_t>(source.size / 8));
    switch (source.type) {
    case ZYDIS_OPERAND_TYPE_REGISTER:
        operand.kind = OperandKind::Register;
        operand.reg = RegisterNumber(source.reg.value);
        operand.highByte = IsHighByte(source.reg.value);
        if (source.reg.value >= ZYDIS_REGISTER_XMM0 && source.reg.value <= ZYDIS_REGISTER_XMM15) {
            operand.vector = static_cast<std::uint8_t>(source.reg.value - ZYDIS_REGISTER_XMM0);
        }
        break;
    case ZYDIS_OPERAND_TYPE_MEMORY:
        ReduceMemory(decoded, source, instruction, operand);
        break;
    case ZYDIS_OPERAND_TYPE_IMMEDIATE:
        operand.kind = OperandKind::Immediate;
        operand.imm = source.imm.value.u;
        if (source.imm.is_relative != 0) {
            ZyanU64 target = 0;
            if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&decoded, &source, instruction.address, &target))) {
                instruction.hasTarget = true;
                instruction.target = AtModeWidth(decoded, target);
            }
        }
        break;
    default:
        operand.kind = OperandKind::None;
        break;
    }
}

// The stack forms as loads and stores through the stack pointer: push stores below it and moves
// it there, pop loads at it and moves it past, leave loads the caller's frame pointer at the
// frame pointer and leaves the stack pointer past that slot.
void LowerStackForm(const ZydisDecodedInstruction& decoded, Instruction& instruction)
{
    Operand* ops = instruction.operands;
    const auto width = static_cast<std::uint8_t>(decoded.operand_width / 8);
    switch (decoded.mnemonic) {
    case ZYDIS_MNEMONIC_PUSH:
        ops[1] = ops[0];
        ops[0] = MemoryOperand(RegisterSp, -width, width, RegisterSp, 0);
        instruction.operandCount = 2;
        return;
    case ZYDIS_MNEMONIC_POP:
        ops[1] = MemoryOperand(RegisterSp, 0, width, RegisterSp, width);
        instruction.operandCount = 2;
        return;
    default:  // leave
        ops[0] = RegisterOperand(RegisterBp, width);
        ops[1] = MemoryOperand(RegisterBp, 0, width, RegisterSp, width);
        instruction.operandCount = 2;
        return;
    }
}

void LowerX86Forms(const ZydisDecodedInstruction& decoded, Instruction& instruction)
{
    Operand* ops = instruction.operands;
    switch (decoded.mnemonic) {
    case ZYDIS_MNEMONIC_MOVZX:
        instruction.extension = Extension::Zero;
        return;
    case ZYDIS_MNEMONIC_MOVSX:
    case ZYDIS_MNEMONIC_MOVSXD:
        instruction.extension = Extension::Sign;
        return;
    case ZYDIS_MNEMONIC_CDQE:
        instruction.extension = Extension::Sign;
        ops[0] = RegisterOperand(RegisterAx, 8);
        ops[1] = RegisterOperand(RegisterAx, 4);
        instruction.operandCount = 2;
        return;
    case ZYDIS_MNEMONIC_INC:
    case ZYDIS_MNEMONIC_DEC:
        instruction.keepsCarry = true;
        ops[1] = ImmediateOperand(1, ops[0].size);
        instruction.operandCount = 2;
        return;
    case ZYDIS_MNEMONIC_PUSH:
    case ZYDIS_MNEMONIC_POP:
    case ZYDIS_MNEMONIC_LEAVE:
        LowerStackForm(decoded, instruction);
        return;
    case ZYDIS_MNEMONIC_STOSD:
    case ZYDIS_MNEMONIC_STOSQ:
        // One stos stores a slot and moves edi; only rep stos, a fill, is given a meaning.
        if ((decoded.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE)) != 0) {
            const auto width = static_cast<std::uint8_t>(decoded.operand_width / 8);
            instruction.operation = Operation::Fill;
            ops[0] = MemoryOperand(RegisterDi, 0, width, RegisterNone, 0);
            ops[1] = RegisterOperand(RegisterAx, width);
            instruction.operandCount = 2;
        }
        return;
    default:
        return;
    }
}

// What the full decode and the sketch share: the instruction's place, length and operation.
void BeginInstruction(const ZydisDecodedInstruction& decoded, std::uint64_t address, Instruction& instruction)
{
    instruction = Instruction{};
    instruction.address = address;
    instruction.length = decoded.length;
    instruction.operation = OperationOf(decoded.mnemonic);
    instruction.condition = ConditionOf(decoded.mnemonic);
    if (instruction.condition != Condition::None) {
        instruction.operation = Operation::Branch;
    }
}

void ReduceVisibleOperands(const ZydisDecodedInstruction& decoded, const ZydisDecodedOperand* operands,
                           Instruction& instruction)
{
    const std::uint8_t visible = decoded.operand_count_visible < 3 ? decoded.operand_count_visible : 3;
    instruction.operandCount = visible;
    for (std::uint8_t i = 0; i < visible; ++i) {
        ReduceOperand(decoded, operands[i], instruction, instruction.operands[i]);
    }
}

}  // namespace

bool DecodeX86Instruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                          Instruction& instruction)
{
    ZydisDecodedInstruction decoded;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&DecoderFor(mode), bytes, size, &decoded, operands))) {
        return false;
    }
    BeginInstruction(decoded, address, instruction);
    if (instruction.operation == Operation::SetIf) {
        instruction.condition = SetccConditionOf(decoded.mnemonic);
    }
    const ZydisAccessedFlags* flags = decoded.cpu_flags;
    instruction.writesFlags =
        flags != nullptr && (flags->modified | flags->set_0 | flags->set_1 | flags->undefined) != 0;
    ReduceVisibleOperands(decoded, operands, instruction);
    for (std::uint8_t i = 0; i < decoded.operand_count; ++i) {
        const ZydisDecodedOperand& operand = operands[i];
        if (operand.type == ZYDIS_OPERAND_TYPE_REGISTER && (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0) {
            const std::uint8_t number = RegisterNumber(operand.reg.value);
            if (number != RegisterNone) {
                instruction.writtenRegisters |= 1U << number;
            }
        }
    }
    LowerX86Forms(decoded, instruction);
    return true;
}

bool DecodeX86InstructionSketch(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                                Instruction& instruction)
{
    const ZydisDecoder& decoder = DecoderFor(mode);
    ZydisDecoderContext context;
    ZydisDecodedInstruction decoded;
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&decoder, &context, bytes, size, &decoded))) {
        return false;
    }
    BeginInstruction(decoded, address, instruction);
    // Only a relative operand or, in 32-bit code, a 32-bit displacement can name one (64-bit
    // code names its data RIP-relative).
    const bool addressed = (decoded.attributes & ZYDIS_ATTRIB_IS_RELATIVE) != 0 ||
                           (mode == DecodeMode::X86 && decoded.raw.disp.size == 32);
    if (!addressed) {
        return true;
    }
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (!ZYAN_SUCCESS(
            ZydisDecoderDecodeOperands(&decoder, &context, &decoded, operands, decoded.operand_count_visible))) {
        return false;
    }
    ReduceVisibleOperands(decoded, operands, instruction);
    return true;
}
