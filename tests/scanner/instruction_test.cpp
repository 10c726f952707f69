// The instruction adapter on byte strings, with no image around them: what each decodes to
// at a given address in each mode, and the bytes it refuses.
#include "instructions/instruction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Instruction Decode(const Bytes& bytes, std::uint64_t address, DecodeMode mode)
{
    Instruction instruction{};
    EXPECT_TRUE(DecodeInstruction(bytes.data(), bytes.size(), address, mode, instruction));
    return instruction;
}

TEST(InstructionAdapter, CompareWithAnImmediateInEitherMode)
{
    const Bytes bytes = {0x3D, 0x00, 0x14, 0x2D, 0x00};  // cmp eax, 0x2D1400
    for (const DecodeMode mode : {DecodeMode::X86, DecodeMode::X64}) {
        SCOPED_TRACE(mode == DecodeMode::X86 ? "x86" : "x64");
        const Instruction instruction = Decode(bytes, 0x1000, mode);
        EXPECT_EQ(instruction.operation, Operation::Compare);
        EXPECT_EQ(instruction.address, 0x1000U);
        EXPECT_EQ(instruction.length, 5);
        EXPECT_TRUE(instruction.writesFlags);
        ASSERT_EQ(instruction.operandCount, 2);
        EXPECT_EQ(instruction.operands[0].kind, OperandKind::Register);
        EXPECT_EQ(instruction.operands[0].reg, RegisterAx);
        EXPECT_EQ(instruction.operands[0].size, 4);
        EXPECT_EQ(instruction.operands[1].kind, OperandKind::Immediate);
        EXPECT_EQ(instruction.operands[1].imm, 0x2D1400U);
        EXPECT_EQ(instruction.writtenRegisters, 0U);
    }
}

// A memory operand's address as the machine states it: RIP-relative ones from the address the
// instruction is given, absolute ones as the displacement at the mode's width, none when a
// register takes part.
TEST(InstructionAdapter, MemoryOperandsStateTheirAddress)
{
    struct Case {
        int line;
        Bytes bytes;
        std::uint64_t address;
        DecodeMode mode;
        Operation operation;
        std::uint8_t operand;
        AddressForm form;
        std::uint64_t stated;
        std::uint8_t index;
        std::uint8_t scale;
    };
    const Case cases[] = {
        // mov rax, [rip + 0x10]
        {__LINE__,
         {0x48, 0x8B, 0x05, 0x10, 0x00, 0x00, 0x00},
         0x140001000,
         DecodeMode::X64,
         Operation::Move,
         1,
         AddressForm::Relative,
         0x140001017,
         RegisterNone,
         0},
        // mov eax, [rip - 0x20], from an address near zero: the address is not an RVA here
        {__LINE__,
         {0x8B, 0x05, 0xE0, 0xFF, 0xFF, 0xFF},
         0x10,
         DecodeMode::X64,
         Operation::Move,
         1,
         AddressForm::Relative,
         0xFFFFFFFFFFFFFFF6,
         RegisterNone,
         0},
        // jmp [0x00402000]: an x86 import thunk
        {__LINE__,
         {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00},
         0x00401000,
         DecodeMode::X86,
         Operation::Jump,
         0,
         AddressForm::Absolute,
         0x00402000,
         RegisterNone,
         0},
        // the same bytes in 64-bit code: jmp [rip + 0x402000]
        {__LINE__,
         {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00},
         0x1000,
         DecodeMode::X64,
         Operation::Jump,
         0,
         AddressForm::Relative,
         0x403006,
         RegisterNone,
         0},
        // mov eax, [0xFFFFFFF0]: 32 bits wide in 32-bit code, not sign-extended
        {__LINE__,
         {0xA1, 0xF0, 0xFF, 0xFF, 0xFF},
         0x1000,
         DecodeMode::X86,
         Operation::Move,
         1,
         AddressForm::Absolute,
         0xFFFFFFF0,
         RegisterNone,
         0},
        // jmp [0x00403000 + eax*4]: an x86 jump table; the index takes part, so no address
        {__LINE__,
         {0xFF, 0x24, 0x85, 0x00, 0x30, 0x40, 0x00},
         0x00401000,
         DecodeMode::X86,
         Operation::Jump,
         0,
         AddressForm::None,
         0,
         RegisterAx,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes, c.address, c.mode);
        EXPECT_EQ(instruction.operation, c.operation);
        EXPECT_EQ(instruction.length, c.bytes.size());
        ASSERT_GT(instruction.operandCount, c.operand);
        const Operand& operand = instruction.operands[c.operand];
        EXPECT_EQ(operand.kind, OperandKind::Memory);
        EXPECT_EQ(operand.addressForm, c.form);
        EXPECT_EQ(operand.base, RegisterNone);
        EXPECT_EQ(operand.index, c.index);
        EXPECT_EQ(operand.scale, c.scale);
        if (c.form != AddressForm::None) {
            EXPECT_EQ(operand.address, c.stated);
        } else {
            EXPECT_EQ(operand.disp, 0x00403000);
        }
    }
}

// Relative targets are computed from the given address and wrap at the mode's width.
TEST(InstructionAdapter, BranchTargetsFromTheAddress)
{
    struct Case {
        int line;
        Bytes bytes;
        std::uint64_t address;
        DecodeMode mode;
        Operation operation;
        Condition condition;
        std::uint64_t target;
    };
    const Case cases[] = {
        {__LINE__, {0xE8, 0x10, 0x00, 0x00, 0x00}, 0x1000, DecodeMode::X64, Operation::Call, Condition::None, 0x1015},
        {__LINE__, {0xE8, 0x20, 0x00, 0x00, 0x00}, 0xFFFFFFF0, DecodeMode::X86, Operation::Call, Condition::None, 0x15},
        {__LINE__, {0x77, 0xFE}, 0x2000, DecodeMode::X86, Operation::Branch, Condition::Above, 0x2000},  // ja $
        {__LINE__,
         {0x0F, 0x84, 0x00, 0x01, 0x00, 0x00},
         0x140001000,
         DecodeMode::X64,
         Operation::Branch,
         Condition::Equal,
         0x140001106},  // je
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes, c.address, c.mode);
        EXPECT_EQ(instruction.operation, c.operation);
        EXPECT_EQ(instruction.condition, c.condition);
        EXPECT_TRUE(instruction.hasTarget);
        EXPECT_EQ(instruction.target, c.target);
    }
}

TEST(InstructionAdapter, ReturnThatPopsAndHiddenWrites)
{
    const Instruction ret = Decode({0xC2, 0x08, 0x00}, 0x1000, DecodeMode::X86);  // ret 8
    EXPECT_EQ(ret.operation, Operation::Return);
    EXPECT_EQ(ret.length, 3);
    ASSERT_EQ(ret.operandCount, 1);
    EXPECT_EQ(ret.operands[0].kind, OperandKind::Immediate);
    EXPECT_EQ(ret.operands[0].imm, 8U);
    EXPECT_FALSE(ret.hasTarget);

    // mul ecx writes edx:eax, neither of them a visible operand.
    const Instruction mul = Decode({0xF7, 0xE1}, 0x1000, DecodeMode::X86);
    EXPECT_EQ(mul.writtenRegisters, (1U << RegisterAx) | (1U << RegisterDx));
    // mov r9d, 1: a register above the first eight.
    const Instruction mov = Decode({0x41, 0xB9, 0x01, 0x00, 0x00, 0x00}, 0x1000, DecodeMode::X64);
    EXPECT_EQ(mov.writtenRegisters, 1U << 9);
}

// x86's own forms reach the analysis as the operations every machine shares: the stack forms
// as loads and stores that move the stack pointer, inc and dec as adds of 1 that keep the
// carry, the widening moves by their extension, rep stos as a fill.
TEST(InstructionAdapter, LowersX86FormsToSharedOperations)
{
    struct Expected {
        OperandKind kind;
        std::uint8_t reg;     // Register: the register; Memory: the base
        std::int64_t number;  // Memory: the displacement; Immediate: the value
        std::uint8_t size;
        std::uint8_t writeback;
        std::int64_t writebackOffset;
    };
    struct Case {
        int line;
        Bytes bytes;
        DecodeMode mode;
        Operation operation;
        Extension extension;
        bool keepsCarry;
        Expected target;
        Expected source;
    };
    constexpr std::uint8_t None = RegisterNone;
    const Case cases[] = {
        // push ebx: stored below esp, which is left at its slot
        {__LINE__,
         {0x53},
         DecodeMode::X86,
         Operation::Move,
         Extension::None,
         false,
         {OperandKind::Memory, RegisterSp, -4, 4, RegisterSp, 0},
         {OperandKind::Register, RegisterBx, 0, 4, None, 0}},
        // push 0x10 in 64-bit code takes 8 bytes of the stack; its immediate is as encoded
        {__LINE__,
         {0x6A, 0x10},
         DecodeMode::X64,
         Operation::Move,
         Extension::None,
         false,
         {OperandKind::Memory, RegisterSp, -8, 8, RegisterSp, 0},
         {OperandKind::Immediate, None, 0x10, 1, None, 0}},
        // pop rsi: loaded at rsp, which is moved past its slot
        {__LINE__,
         {0x5E},
         DecodeMode::X64,
         Operation::Move,
         Extension::None,
         false,
         {OperandKind::Register, RegisterSi, 0, 8, None, 0},
         {OperandKind::Memory, RegisterSp, 0, 8, RegisterSp, 8}},
        // leave: ebp from its slot at ebp, esp past that slot
        {__LINE__,
         {0xC9},
         DecodeMode::X86,
         Operation::Move,
         Extension::None,
         false,
         {OperandKind::Register, RegisterBp, 0, 4, None, 0},
         {OperandKind::Memory, RegisterBp, 0, 4, RegisterSp, 4}},
        // inc ecx, dec dword [eax]
        {__LINE__,
         {0x41},
         DecodeMode::X86,
         Operation::Add,
         Extension::None,
         true,
         {OperandKind::Register, RegisterCx, 0, 4, None, 0},
         {OperandKind::Immediate, None, 1, 4, None, 0}},
        {__LINE__,
         {0xFF, 0x08},
         DecodeMode::X86,
         Operation::Subtract,
         Extension::None,
         true,
         {OperandKind::Memory, RegisterAx, 0, 4, None, 0},
         {OperandKind::Immediate, None, 1, 4, None, 0}},
        // movzx eax, byte [ecx]; movsxd rax, ecx; cdqe
        {__LINE__,
         {0x0F, 0xB6, 0x01},
         DecodeMode::X86,
         Operation::Move,
         Extension::Zero,
         false,
         {OperandKind::Register, RegisterAx, 0, 4, None, 0},
         {OperandKind::Memory, RegisterCx, 0, 1, None, 0}},
        {__LINE__,
         {0x48, 0x63, 0xC1},
         DecodeMode::X64,
         Operation::Move,
         Extension::Sign,
         false,
         {OperandKind::Register, RegisterAx, 0, 8, None, 0},
         {OperandKind::Register, RegisterCx, 0, 4, None, 0}},
        {__LINE__,
         {0x48, 0x98},
         DecodeMode::X64,
         Operation::Move,
         Extension::Sign,
         false,
         {OperandKind::Register, RegisterAx, 0, 8, None, 0},
         {OperandKind::Register, RegisterAx, 0, 4, None, 0}},
        // rep stosq: rax over a run from rdi
        {__LINE__,
         {0xF3, 0x48, 0xAB},
         DecodeMode::X64,
         Operation::Fill,
         Extension::None,
         false,
         {OperandKind::Memory, RegisterDi, 0, 8, None, 0},
         {OperandKind::Register, RegisterAx, 0, 8, None, 0}},
    };
    auto check = [](const Operand& operand, const Expected& expected) {
        EXPECT_EQ(operand.kind, expected.kind);
        EXPECT_EQ(operand.size, expected.size);
        EXPECT_EQ(operand.writeback, expected.writeback);
        EXPECT_EQ(operand.writebackOffset, expected.writebackOffset);
        switch (expected.kind) {
        case OperandKind::Register:
            EXPECT_EQ(operand.reg, expected.reg);
            break;
        case OperandKind::Memory:
            EXPECT_EQ(operand.base, expected.reg);
            EXPECT_EQ(operand.index, RegisterNone);
            EXPECT_EQ(operand.disp, expected.number);
            break;
        default:
            EXPECT_EQ(operand.imm, static_cast<std::uint64_t>(expected.number));
            break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes, 0x1000, c.mode);
        EXPECT_EQ(instruction.operation, c.operation);
        EXPECT_EQ(instruction.extension, c.extension);
        EXPECT_EQ(instruction.keepsCarry, c.keepsCarry);
        ASSERT_EQ(instruction.operandCount, 2);
        check(instruction.operands[0], c.target);
        check(instruction.operands[1], c.source);
    }
    // A single stos stores and moves edi: nothing the analysis follows.
    EXPECT_EQ(Decode({0xAB}, 0x1000, DecodeMode::X86).operation, Operation::Other);
}

// Neither the full decoder nor the sketch reads past the bytes it is given.
TEST(InstructionAdapter, RefusesInvalidAndShortBytes)
{
    struct Case {
        int line;
        Bytes bytes;
        DecodeMode mode;
    };
    const Case cases[] = {
        {__LINE__, {0xFF, 0xFF}, DecodeMode::X86},                    // FF /7 is no instruction
        {__LINE__, {0x06}, DecodeMode::X64},                          // push es: 32-bit code only
        {__LINE__, {0xE8, 0x00, 0x00}, DecodeMode::X86},              // call rel32, cut short
        {__LINE__, {0x48, 0x8B, 0x05, 0x10, 0x00}, DecodeMode::X64},  // mov rax, [rip + disp32], cut short
        {__LINE__, {0x66}, DecodeMode::X64},                          // a prefix alone
        {__LINE__, {}, DecodeMode::X86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Instruction instruction{};
        EXPECT_FALSE(DecodeInstruction(c.bytes.data(), c.bytes.size(), 0x1000, c.mode, instruction));
        EXPECT_FALSE(DecodeInstructionSketch(c.bytes.data(), c.bytes.size(), 0x1000, c.mode, instruction));
    }
    Instruction pushEs{};
    EXPECT_TRUE(DecodeInstruction(Bytes{0x06}.data(), 1, 0x1000, DecodeMode::X86, pushEs));
    EXPECT_EQ(pushEs.operation, Operation::Move);
}

// The sketch decodes operands only where an address can be: a relative operand, or a 32-bit
// displacement in 32-bit code.
TEST(InstructionAdapter, SketchKeepsOnlyAddresses)
{
    Instruction instruction{};
    const Bytes compare = {0x3D, 0x00, 0x14, 0x2D, 0x00};  // cmp eax, 0x2D1400
    ASSERT_TRUE(DecodeInstructionSketch(compare.data(), compare.size(), 0x1000, DecodeMode::X86, instruction));
    EXPECT_EQ(instruction.operation, Operation::Compare);
    EXPECT_EQ(instruction.length, 5);
    EXPECT_EQ(instruction.operandCount, 0);

    const Bytes thunk = {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00};  // jmp [0x00402000]
    ASSERT_TRUE(DecodeInstructionSketch(thunk.data(), thunk.size(), 0x00401000, DecodeMode::X86, instruction));
    ASSERT_EQ(instruction.operandCount, 1);
    EXPECT_EQ(instruction.operands[0].addressForm, AddressForm::Absolute);
    EXPECT_EQ(instruction.operands[0].address, 0x00402000U);

    const Bytes call = {0xE8, 0x10, 0x00, 0x00, 0x00};
    ASSERT_TRUE(DecodeInstructionSketch(call.data(), call.size(), 0x1000, DecodeMode::X64, instruction));
    EXPECT_EQ(instruction.operation, Operation::Call);
    EXPECT_TRUE(instruction.hasTarget);
    EXPECT_EQ(instruction.target, 0x1015U);
}

}  // namespace
