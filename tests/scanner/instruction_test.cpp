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
        EXPECT_EQ(instruction.mnemonic, Mnemonic::Cmp);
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
        Mnemonic mnemonic;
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
         Mnemonic::Mov,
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
         Mnemonic::Mov,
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
         Mnemonic::Jmp,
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
         Mnemonic::Jmp,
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
         Mnemonic::Mov,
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
         Mnemonic::Jmp,
         0,
         AddressForm::None,
         0,
         RegisterAx,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes, c.address, c.mode);
        EXPECT_EQ(instruction.mnemonic, c.mnemonic);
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
        Mnemonic mnemonic;
        Condition condition;
        std::uint64_t target;
    };
    const Case cases[] = {
        {__LINE__, {0xE8, 0x10, 0x00, 0x00, 0x00}, 0x1000, DecodeMode::X64, Mnemonic::Call, Condition::None, 0x1015},
        {__LINE__, {0xE8, 0x20, 0x00, 0x00, 0x00}, 0xFFFFFFF0, DecodeMode::X86, Mnemonic::Call, Condition::None, 0x15},
        {__LINE__, {0x77, 0xFE}, 0x2000, DecodeMode::X86, Mnemonic::Jcc, Condition::Above, 0x2000},  // ja $
        {__LINE__,
         {0x0F, 0x84, 0x00, 0x01, 0x00, 0x00},
         0x140001000,
         DecodeMode::X64,
         Mnemonic::Jcc,
         Condition::Equal,
         0x140001106},  // je
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes, c.address, c.mode);
        EXPECT_EQ(instruction.mnemonic, c.mnemonic);
        EXPECT_EQ(instruction.condition, c.condition);
        EXPECT_TRUE(instruction.hasTarget);
        EXPECT_EQ(instruction.target, c.target);
    }
}

TEST(InstructionAdapter, ReturnThatPopsAndHiddenWrites)
{
    const Instruction ret = Decode({0xC2, 0x08, 0x00}, 0x1000, DecodeMode::X86);  // ret 8
    EXPECT_EQ(ret.mnemonic, Mnemonic::Ret);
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
    EXPECT_EQ(pushEs.mnemonic, Mnemonic::Push);
}

// The sketch decodes operands only where an address can be: a relative operand, or a 32-bit
// displacement in 32-bit code.
TEST(InstructionAdapter, SketchKeepsOnlyAddresses)
{
    Instruction instruction{};
    const Bytes compare = {0x3D, 0x00, 0x14, 0x2D, 0x00};  // cmp eax, 0x2D1400
    ASSERT_TRUE(DecodeInstructionSketch(compare.data(), compare.size(), 0x1000, DecodeMode::X86, instruction));
    EXPECT_EQ(instruction.mnemonic, Mnemonic::Cmp);
    EXPECT_EQ(instruction.length, 5);
    EXPECT_EQ(instruction.operandCount, 0);

    const Bytes thunk = {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00};  // jmp [0x00402000]
    ASSERT_TRUE(DecodeInstructionSketch(thunk.data(), thunk.size(), 0x00401000, DecodeMode::X86, instruction));
    ASSERT_EQ(instruction.operandCount, 1);
    EXPECT_EQ(instruction.operands[0].addressForm, AddressForm::Absolute);
    EXPECT_EQ(instruction.operands[0].address, 0x00402000U);

    const Bytes call = {0xE8, 0x10, 0x00, 0x00, 0x00};
    ASSERT_TRUE(DecodeInstructionSketch(call.data(), call.size(), 0x1000, DecodeMode::X64, instruction));
    EXPECT_EQ(instruction.mnemonic, Mnemonic::Call);
    EXPECT_TRUE(instruction.hasTarget);
    EXPECT_EQ(instruction.target, 0x1015U);
}

}  // namespace
