// The adapter over Capstone for ARM64: each instruction reduced to Instruction, with ARM64's own
// forms lowered to the operations every machine shares: three-operand arithmetic as it stands,
// movz/movn as moves of their number, movk as an insert, loads and stores as moves of their
// width, the pair forms as a move of three operands, pre- and post-indexing as writeback,
// cbz/tbz as branches that make their own compare, and the zero register as the number 0.
#include "instructions/adapters.h"
#include "instructions/operands.h"

#include <capstone/capstone.h>
#include <pthread.h>

#include <array>
#include <cstddef>

namespace {

constexpr std::uint8_t InstructionLength = 4;

// One Capstone handle and instruction a thread: a handle is not to be shared while it decodes.
// Each thread's is kept under a POSIX key, whose destructor frees it when the thread ends: a C++
// thread_local destructor runs after mingw-w64's emulated TLS block is freed and crashes.
struct Engine {
    csh handle = 0;
    cs_insn* decoded = nullptr;
    bool open = false;

    Engine()
    {
        open = cs_open(CS_ARCH_ARM64, CS_MODE_ARM, &handle) == CS_ERR_OK &&
               cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON) == CS_ERR_OK;
        if (open) {
            decoded = cs_malloc(handle);
            open = decoded != nullptr;
        }
    }
    ~Engine()
    {
        if (decoded != nullptr) {
            cs_free(decoded, 1);
        }
        if (handle != 0) {
            cs_close(&handle);
        }
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&&) = delete;
    Engine& operator=(Engine&&) = delete;
};

void DestroyEngine(void* engine)
{
    delete static_cast<Engine*>(engine);
}

pthread_key_t EngineKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, DestroyEngine);
        return made;
    }();
    return key;
}

// The calling thread's engine, made on its first use; null when it cannot be kept.
Engine* ThreadEngine()
{
    const pthread_key_t key = EngineKey();
    auto* engine = static_cast<Engine*>(pthread_getspecific(key));
    if (engine == nullptr) {
        engine = new Engine();
        if (pthread_setspecific(key, engine) != 0) {
            delete engine;
            return nullptr;
        }
    }
    return engine;
}

// A register as the analysis numbers it: x0-x30 and sp by number, wzr and xzr as zero, the
// vector and system registers as none, each with its width in bytes.
struct Register {
    std::uint8_t number = RegisterNone;
    std::uint8_t size = 0;
    bool zero = false;
    std::uint8_t vector = RegisterNone;  // q0-q31 and v0-v31, whole vector registers
};

struct RegisterRange {
    arm64_reg first;
    arm64_reg last;
    std::uint8_t firstNumber;
    std::uint8_t size;
};

constexpr RegisterRange GeneralRanges[] = {
    {ARM64_REG_X0, ARM64_REG_X28, 0, 8},
    {ARM64_REG_W0, ARM64_REG_W30, 0, 4},
    {ARM64_REG_X29, ARM64_REG_X30, Arm64RegisterFp, 8},
};
// The vector registers' widths, for the memory a load or store of one moves.
constexpr RegisterRange VectorRanges[] = {
    {ARM64_REG_B0, ARM64_REG_B31, RegisterNone, 1},  {ARM64_REG_H0, ARM64_REG_H31, RegisterNone, 2},
    {ARM64_REG_S0, ARM64_REG_S31, RegisterNone, 4},  {ARM64_REG_D0, ARM64_REG_D31, RegisterNone, 8},
    {ARM64_REG_Q0, ARM64_REG_Q31, RegisterNone, 16}, {ARM64_REG_V0, ARM64_REG_V31, RegisterNone, 16},
};

Register RegisterOf(unsigned reg)
{
    switch (reg) {
    case ARM64_REG_SP:
        return Register{Arm64RegisterSp, 8, false};
    case ARM64_REG_WSP:
        return Register{Arm64RegisterSp, 4, false};
    case ARM64_REG_XZR:
        return Register{RegisterNone, 8, true};
    case ARM64_REG_WZR:
        return Register{RegisterNone, 4, true};
    default:
        break;
    }
    for (const RegisterRange& range : GeneralRanges) {
        if (reg >= range.first && reg <= range.last) {
            return Register{static_cast<std::uint8_t>(range.firstNumber + (reg - static_cast<unsigned>(range.first))),
                            range.size, false};
        }
    }
    for (const RegisterRange& range : VectorRanges) {
        if (reg >= range.first && reg <= range.last) {
            const auto vector = static_cast<std::uint8_t>(reg - static_cast<unsigned>(range.first));
            return Register{RegisterNone, range.size, false, range.size == 16 ? vector : RegisterNone};
        }
    }
    return Register{};
}

// The width of the value a load or store moves, by instruction, 0 for the register's own.
struct AccessRow {
    unsigned id;
    std::uint8_t size;
    Extension extension;
    bool load;
};

constexpr AccessRow Accesses[] = {
    {ARM64_INS_LDR, 0, Extension::None, true},   {ARM64_INS_LDUR, 0, Extension::None, true},
    {ARM64_INS_LDRB, 1, Extension::Zero, true},  {ARM64_INS_LDURB, 1, Extension::Zero, true},
    {ARM64_INS_LDRH, 2, Extension::Zero, true},  {ARM64_INS_LDURH, 2, Extension::Zero, true},
    {ARM64_INS_LDRSB, 1, Extension::Sign, true}, {ARM64_INS_LDURSB, 1, Extension::Sign, true},
    {ARM64_INS_LDRSH, 2, Extension::Sign, true}, {ARM64_INS_LDURSH, 2, Extension::Sign, true},
    {ARM64_INS_LDRSW, 4, Extension::Sign, true}, {ARM64_INS_LDURSW, 4, Extension::Sign, true},
    {ARM64_INS_STR, 0, Extension::None, false},  {ARM64_INS_STUR, 0, Extension::None, false},
    {ARM64_INS_STRB, 1, Extension::None, false}, {ARM64_INS_STURB, 1, Extension::None, false},
    {ARM64_INS_STRH, 2, Extension::None, false}, {ARM64_INS_STURH, 2, Extension::None, false},
    {ARM64_INS_LDP, 0, Extension::None, true},   {ARM64_INS_STP, 0, Extension::None, false},
    {ARM64_INS_LDPSW, 4, Extension::Sign, true},
};

const AccessRow* AccessOf(unsigned id)
{
    for (const AccessRow& row : Accesses) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

struct IdOperation {
    unsigned id;
    Operation operation;
};

// The instructions whose operands lower as they stand.
constexpr IdOperation IdOperations[] = {
    {ARM64_INS_MOV, Operation::Move},
    {ARM64_INS_ADD, Operation::Add},
    {ARM64_INS_SUB, Operation::Subtract},
    {ARM64_INS_AND, Operation::And},
    {ARM64_INS_ORR, Operation::Or},
    {ARM64_INS_EOR, Operation::Xor},
    {ARM64_INS_LSL, Operation::ShiftLeft},
    {ARM64_INS_LSR, Operation::ShiftRight},
    {ARM64_INS_ASR, Operation::ShiftRightArithmetic},
    {ARM64_INS_ROR, Operation::RotateRight},
    {ARM64_INS_CMP, Operation::Compare},
    {ARM64_INS_TST, Operation::Test},
    {ARM64_INS_CSEL, Operation::SelectIf},
    {ARM64_INS_CSET, Operation::SetIf},
    {ARM64_INS_CCMP, Operation::ConditionalCompare},
    {ARM64_INS_NOP, Operation::Nop},
    {ARM64_INS_HINT, Operation::Nop},
    {ARM64_INS_BRK, Operation::Stop},
    {ARM64_INS_HLT, Operation::Stop},
    {ARM64_INS_RET, Operation::Return},
};

Operation PlainOperationOf(unsigned id)
{
    for (const IdOperation& row : IdOperations) {
        if (row.id == id) {
            return row.operation;
        }
    }
    return Operation::Other;
}

constexpr Condition ConditionOf(arm64_cc cc)
{
    switch (cc) {
    case ARM64_CC_EQ:
        return Condition::Equal;
    case ARM64_CC_NE:
        return Condition::NotEqual;
    case ARM64_CC_HS:
        return Condition::AboveOrEqual;
    case ARM64_CC_LO:
        return Condition::Below;
    case ARM64_CC_HI:
        return Condition::Above;
    case ARM64_CC_LS:
        return Condition::BelowOrEqual;
    case ARM64_CC_GE:
        return Condition::GreaterOrEqual;
    case ARM64_CC_LT:
        return Condition::Less;
    case ARM64_CC_GT:
        return Condition::Greater;
    case ARM64_CC_LE:
        return Condition::LessOrEqual;
    default:
        return Condition::Other;
    }
}

std::uint64_t WidthMask(std::uint8_t size)
{
    return size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (size * 8U)) - 1;
}

// A register operand; a shift other than lsl and lsr (or an extend's own) leaves a value the
// analysis does not read, so the operand names no register.
Operand LowerRegister(const cs_arm64_op& source)
{
    const Register reg = RegisterOf(source.reg);
    if (reg.zero) {
        return ImmediateOperand(0, reg.size);
    }
    Operand operand = RegisterOperand(reg.number, reg.size);
    operand.vector = reg.vector;
    const bool logical = source.shift.type == ARM64_SFT_LSL || source.shift.type == ARM64_SFT_LSR;
    if (logical && source.shift.value < 64) {
        operand.shift = static_cast<std::uint8_t>(source.shift.value);
        operand.shiftsRight = source.shift.type == ARM64_SFT_LSR;
    } else if (source.shift.type != ARM64_SFT_INVALID) {
        operand.reg = RegisterNone;
    }
    const bool narrowingExtend = source.ext == ARM64_EXT_UXTB || source.ext == ARM64_EXT_UXTH ||
                                 source.ext == ARM64_EXT_SXTB || source.ext == ARM64_EXT_SXTH;
    if (narrowingExtend) {
        operand.reg = RegisterNone;
    }
    if (source.ext == ARM64_EXT_SXTW) {
        operand.extension = Extension::Sign;
    } else if (source.ext == ARM64_EXT_UXTW) {
        operand.extension = Extension::Zero;
    }
    return operand;
}

Operand LowerMemory(const cs_arm64_op& source, std::uint8_t size)
{
    const Register base = RegisterOf(source.mem.base);
    const Register index = RegisterOf(source.mem.index);
    Operand operand = MemoryOperand(base.number, source.mem.disp, size, RegisterNone, 0);
    if (source.mem.index != ARM64_REG_INVALID) {
        operand.index = index.number;
        operand.scale = static_cast<std::uint8_t>(
            source.shift.type == ARM64_SFT_LSL && source.shift.value < 4 ? 1U << source.shift.value : 1U);
        if (source.shift.type != ARM64_SFT_INVALID && source.shift.type != ARM64_SFT_LSL) {
            operand.index = RegisterNone;
            operand.base = RegisterNone;
        }
    }
    return operand;
}

Operand LowerOperand(const cs_arm64_op& source, std::uint8_t size)
{
    switch (source.type) {
    case ARM64_OP_REG:
        return LowerRegister(source);
    case ARM64_OP_IMM:
    case ARM64_OP_CIMM: {
        const unsigned shift = source.shift.type == ARM64_SFT_LSL && source.shift.value < 64 ? source.shift.value : 0;
        return ImmediateOperand(static_cast<std::uint64_t>(source.imm) << shift, size);
    }
    case ARM64_OP_MEM:
        return LowerMemory(source, size);
    default:
        return Operand{};
    }
}

// Every operand as it stands, sized as operand 0's register is.
void LowerPlain(const cs_arm64& detail, Instruction& instruction)
{
    const std::uint8_t count = detail.op_count < 3 ? detail.op_count : 3;
    std::uint8_t size = 8;
    if (count > 0 && detail.operands[0].type == ARM64_OP_REG) {
        size = RegisterOf(detail.operands[0].reg).size;
    }
    instruction.operandCount = count;
    for (std::uint8_t i = 0; i < count; ++i) {
        instruction.operands[i] = LowerOperand(detail.operands[i], size);
    }
}

// The memory a load or store accesses, with the base's writeback: for post-indexing the amount
// it moves by after the access follows the memory operand.
bool LowerPlace(const cs_arm64& detail, std::uint8_t memoryAt, bool pair, std::uint8_t size, Operand& place)
{
    const cs_arm64_op& memory = detail.operands[memoryAt];
    if (memory.type == ARM64_OP_IMM && !pair) {
        place = RelativeMemoryOperand(static_cast<std::uint64_t>(memory.imm), size);  // ldr x0, label
    } else if (memory.type == ARM64_OP_MEM) {
        place = LowerMemory(memory, size);
    } else {
        return false;
    }
    if (detail.writeback && place.base != RegisterNone) {
        const bool postIndexed = detail.op_count > memoryAt + 1 && detail.operands[memoryAt + 1].type == ARM64_OP_IMM;
        place.writeback = place.base;
        place.writebackOffset = postIndexed ? detail.operands[memoryAt + 1].imm : 0;
    }
    return true;
}

// stp and ldp: the second register as operand 2. A load into the base, which the pair's other
// load would read through after it changed, is not lowered.
bool AddPairRegister(const cs_arm64& detail, bool load, Instruction& instruction)
{
    const Register second = RegisterOf(detail.operands[1].reg);
    const Operand& place = instruction.operands[load ? 1 : 0];
    const Operand& first = instruction.operands[load ? 0 : 1];
    if (load && (second.number == RegisterNone || second.number == place.base || first.reg == place.base)) {
        return false;
    }
    instruction.operandCount = 3;
    instruction.operands[2] =
        second.zero ? ImmediateOperand(0, second.size) : RegisterOperand(second.number, second.size);
    return true;
}

// ldr, str, their narrow and signed forms and the pairs: register, [register,] memory.
bool LowerAccess(const cs_arm64& detail, const AccessRow& access, Instruction& instruction)
{
    const bool pair = access.id == ARM64_INS_LDP || access.id == ARM64_INS_STP || access.id == ARM64_INS_LDPSW;
    const std::uint8_t memoryAt = pair ? 2 : 1;
    if (detail.op_count <= memoryAt || detail.operands[0].type != ARM64_OP_REG) {
        return false;
    }
    const Register reg = RegisterOf(detail.operands[0].reg);
    Operand place;
    if (!LowerPlace(detail, memoryAt, pair, access.size != 0 ? access.size : reg.size, place)) {
        return false;
    }
    instruction.operation = Operation::Move;
    instruction.extension = access.extension;
    instruction.operandCount = 2;
    instruction.operands[access.load ? 0 : 1] =
        reg.zero ? ImmediateOperand(0, reg.size) : RegisterOperand(reg.number, reg.size);
    instruction.operands[access.load ? 1 : 0] = place;
    if (reg.vector != RegisterNone && !pair) {
        // A whole vector register stored or loaded: what a store of one holds, the walk may know.
        instruction.operation = Operation::VectorMove;
        instruction.operands[access.load ? 0 : 1].vector = reg.vector;
        return true;
    }
    if (access.load && reg.number == RegisterNone) {
        return false;  // a narrower vector or zero-register load
    }
    return !pair || AddPairRegister(detail, access.load, instruction);
}

void LowerMoveWide(const cs_arm64& detail, unsigned id, Instruction& instruction)
{
    Operand* ops = instruction.operands;
    const std::uint8_t size = ops[0].size;
    const std::uint64_t number = ops[1].imm;
    instruction.operation = Operation::Move;
    if (id == ARM64_INS_MOVN) {
        ops[1].imm = ~number & WidthMask(size);
    } else if (id == ARM64_INS_MOVK) {
        // The 16 bits movk writes are where its shift puts them, whatever it writes there.
        const cs_arm64_op& source = detail.operands[1];
        const unsigned shift = source.shift.type == ARM64_SFT_LSL && source.shift.value < 64 ? source.shift.value : 0;
        instruction.operation = Operation::Insert;
        ops[2] = ImmediateOperand((std::uint64_t{0xFFFF} << shift) & WidthMask(size), size);
        instruction.operandCount = 3;
    }
}

// cbz/cbnz compare a register with 0; tbz/tbnz test one of its bits.
void LowerCompareAndBranch(const cs_arm64& detail, unsigned id, Instruction& instruction)
{
    Operand* ops = instruction.operands;
    const bool bitTest = id == ARM64_INS_TBZ || id == ARM64_INS_TBNZ;
    const std::uint8_t targetAt = bitTest ? 2 : 1;
    if (detail.op_count <= targetAt || detail.operands[targetAt].type != ARM64_OP_IMM) {
        instruction.operation = Operation::Other;
        return;
    }
    instruction.operation = Operation::Branch;
    instruction.hasTarget = true;
    instruction.target = static_cast<std::uint64_t>(detail.operands[targetAt].imm);
    instruction.condition = id == ARM64_INS_CBZ || id == ARM64_INS_TBZ ? Condition::Equal : Condition::NotEqual;
    instruction.fusedCompare = bitTest ? Operation::Test : Operation::Compare;
    const std::uint64_t bit = bitTest ? static_cast<std::uint64_t>(detail.operands[1].imm) : 64;
    ops[1] = ImmediateOperand(bit < 64 ? std::uint64_t{1} << bit : 0, ops[0].size);
    instruction.operandCount = 2;
}

// b, b.cond, bl, blr, br: the control transfers.
bool LowerControl(const cs_arm64& detail, unsigned id, Instruction& instruction)
{
    const bool direct = detail.op_count == 1 && detail.operands[0].type == ARM64_OP_IMM;
    switch (id) {
    case ARM64_INS_B:
        instruction.operation =
            detail.cc == ARM64_CC_INVALID || detail.cc == ARM64_CC_AL ? Operation::Jump : Operation::Branch;
        instruction.condition = instruction.operation == Operation::Branch ? ConditionOf(detail.cc) : Condition::None;
        break;
    case ARM64_INS_BL:
    case ARM64_INS_BLR:
        instruction.operation = Operation::Call;
        instruction.writtenRegisters |= 1U << Arm64RegisterLr;
        break;
    case ARM64_INS_BR:
        instruction.operation = Operation::Jump;
        break;
    default:
        return false;
    }
    if (direct) {
        instruction.hasTarget = true;
        instruction.target = static_cast<std::uint64_t>(detail.operands[0].imm);
        instruction.operandCount = 0;
    } else {
        instruction.operandCount = 1;
        instruction.operands[0] = LowerOperand(detail.operands[0], 8);
    }
    return true;
}

// sxtw, sxth, sxtb, uxth, uxtb: a move that widens the low bytes of a register.
bool LowerExtend(unsigned id, Instruction& instruction)
{
    struct ExtendRow {
        unsigned id;
        std::uint8_t size;
        Extension extension;
    };
    constexpr ExtendRow Extends[] = {
        {ARM64_INS_SXTW, 4, Extension::Sign}, {ARM64_INS_SXTH, 2, Extension::Sign},
        {ARM64_INS_SXTB, 1, Extension::Sign}, {ARM64_INS_UXTH, 2, Extension::Zero},
        {ARM64_INS_UXTB, 1, Extension::Zero}, {ARM64_INS_UXTW, 4, Extension::Zero},
    };
    for (const ExtendRow& row : Extends) {
        if (row.id == id && instruction.operandCount == 2 && instruction.operands[1].kind == OperandKind::Register) {
            instruction.operation = Operation::Move;
            instruction.extension = row.extension;
            instruction.operands[1].size = row.size;
            return true;
        }
    }
    return false;
}

// The forms that are not their operands as they stand.
void LowerForms(const cs_arm64& detail, unsigned id, Instruction& instruction)
{
    Operand* ops = instruction.operands;
    switch (id) {
    case ARM64_INS_MOVZ:
    case ARM64_INS_MOVN:
    case ARM64_INS_MOVK:
        LowerMoveWide(detail, id, instruction);
        return;
    case ARM64_INS_ADR:
    case ARM64_INS_ADRP:
        instruction.operation = Operation::AddressOf;
        ops[1] = RelativeMemoryOperand(ops[1].imm, 8);
        return;
    case ARM64_INS_CMN:
        // cmn x, #k sets the flags cmp x, #-k would; against a register the analysis reads none.
        if (ops[1].kind == OperandKind::Immediate) {
            instruction.operation = Operation::Compare;
            ops[1].imm = (0 - ops[1].imm) & WidthMask(ops[0].size);
        } else {
            instruction.operation = Operation::Other;
        }
        return;
    case ARM64_INS_CBZ:
    case ARM64_INS_CBNZ:
    case ARM64_INS_TBZ:
    case ARM64_INS_TBNZ:
        LowerCompareAndBranch(detail, id, instruction);
        return;
    case ARM64_INS_BFXIL:
    case ARM64_INS_BFI:
        // Only the low bits replaced by the source's low bits: the insert of a code's low half
        // under a new device type.
        if (detail.op_count == 4 && detail.operands[2].type == ARM64_OP_IMM && detail.operands[2].imm == 0 &&
            detail.operands[3].type == ARM64_OP_IMM && detail.operands[3].imm > 0 && detail.operands[3].imm < 64 &&
            ops[1].kind == OperandKind::Register) {
            instruction.operation = Operation::Insert;
            ops[2] = ImmediateOperand((std::uint64_t{1} << detail.operands[3].imm) - 1, ops[0].size);
        }
        return;
    case ARM64_INS_DUP:
        // dup v.2d, x: one 64-bit value in both halves, as a table of two pointers is filled.
        if (detail.op_count == 2 && detail.operands[0].vas == ARM64_VAS_2D && ops[0].vector != RegisterNone &&
            ops[1].kind == OperandKind::Register && ops[1].reg != RegisterNone && ops[1].size == 8) {
            instruction.operation = Operation::VectorSplat;
        }
        return;
    case ARM64_INS_UBFX:
        if (detail.op_count == 4 && detail.operands[3].type == ARM64_OP_IMM && detail.operands[3].imm > 0 &&
            detail.operands[3].imm <= 64) {
            instruction.operation = Operation::Extract;
            instruction.bitCount = static_cast<std::uint8_t>(detail.operands[3].imm);
        }
        return;
    default:
        if (!LowerControl(detail, id, instruction)) {
            LowerExtend(id, instruction);
        }
        return;
    }
}

// The registers an instruction writes: its destination and what its form moves (Capstone's
// own lists name the compared register of cmp as written).
void AddWrittenRegisters(const Engine& engine, const cs_insn& decoded, Instruction& instruction)
{
    const Operand& first = instruction.operands[0];
    const Operand& second = instruction.operands[1];
    const bool flagsOnly = decoded.id == ARM64_INS_CMN || decoded.id == ARM64_INS_CMP || decoded.id == ARM64_INS_TST;
    switch (instruction.operation) {
    case Operation::Other: {
        if (flagsOnly) {
            return;
        }
        cs_regs read{};
        cs_regs written{};
        std::uint8_t readCount = 0;
        std::uint8_t writtenCount = 0;
        if (cs_regs_access(engine.handle, &decoded, read, &readCount, written, &writtenCount) != CS_ERR_OK) {
            instruction.writtenRegisters = ~std::uint32_t{0};
            return;
        }
        for (std::uint8_t i = 0; i < writtenCount; ++i) {
            const Register reg = RegisterOf(written[i]);
            if (reg.number != RegisterNone) {
                instruction.writtenRegisters |= 1U << reg.number;
            }
        }
        return;
    }
    case Operation::Call:  // the link register, which the lowering names
    case Operation::Compare:
    case Operation::ConditionalCompare:
    case Operation::Test:
    case Operation::Branch:
    case Operation::Jump:
    case Operation::Return:
    case Operation::Nop:
    case Operation::Stop:
        return;
    default:
        break;
    }
    if (first.kind == OperandKind::Register && first.reg != RegisterNone) {
        instruction.writtenRegisters |= 1U << first.reg;
    }
    const Operand& third = instruction.operands[2];
    const bool loadPair =
        instruction.operation == Operation::Move && second.kind == OperandKind::Memory && instruction.operandCount == 3;
    if (loadPair && third.reg != RegisterNone) {
        instruction.writtenRegisters |= 1U << third.reg;
    }
    for (const Operand* memory : {&first, &second}) {
        if (memory->kind == OperandKind::Memory && memory->writeback != RegisterNone) {
            instruction.writtenRegisters |= 1U << memory->writeback;
        }
    }
}

void Lower(const Engine& engine, const cs_insn& decoded, Instruction& instruction)
{
    const cs_arm64& detail = decoded.detail->arm64;
    const unsigned id = decoded.id;
    instruction.writesFlags = detail.update_flags;
    const AccessRow* access = AccessOf(id);
    if (access != nullptr) {
        if (!LowerAccess(detail, *access, instruction)) {
            instruction.operation = Operation::Other;
            instruction.extension = Extension::None;
            LowerPlain(detail, instruction);
        }
    } else {
        instruction.operation = PlainOperationOf(id);
        LowerPlain(detail, instruction);
        if (instruction.operation == Operation::SetIf || instruction.operation == Operation::SelectIf ||
            instruction.operation == Operation::ConditionalCompare) {
            instruction.condition = ConditionOf(detail.cc);
        }
        LowerForms(detail, id, instruction);
    }
    AddWrittenRegisters(engine, decoded, instruction);
}

}  // namespace

bool DecodeArm64Instruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address,
                            Instruction& instruction)
{
    Engine* engine = ThreadEngine();
    if (engine == nullptr || !engine->open || size < InstructionLength || address % InstructionLength != 0) {
        return false;
    }
    const std::uint8_t* code = bytes;
    std::size_t left = InstructionLength;
    std::uint64_t at = address;
    if (!cs_disasm_iter(engine->handle, &code, &left, &at, engine->decoded)) {
        return false;
    }
    instruction = Instruction{};
    instruction.address = address;
    instruction.length = InstructionLength;
    Lower(*engine, *engine->decoded, instruction);
    return true;
}
