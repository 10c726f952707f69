// The ARM64 instruction adapter on byte strings, with no image around them: each instruction as
// the operations every machine shares, its registers by number, and the bytes it refuses.
#include "instructions/instruction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t Address = 0x140001000;
constexpr std::uint8_t None = RegisterNone;
constexpr std::uint8_t Sp = Arm64RegisterSp;
constexpr std::uint8_t Lr = Arm64RegisterLr;

constexpr std::uint32_t Bit(std::uint8_t reg)
{
    return std::uint32_t{1} << reg;
}

Instruction Decode(const Bytes& bytes, std::uint64_t address = Address)
{
    Instruction instruction{};
    EXPECT_TRUE(DecodeInstruction(bytes.data(), bytes.size(), address, DecodeMode::Arm64, instruction));
    EXPECT_EQ(instruction.address, address);
    EXPECT_EQ(instruction.length, 4);
    return instruction;
}

// A register or immediate operand as expected.
struct Value {
    OperandKind kind;
    std::uint8_t reg;
    std::uint64_t imm;
    std::uint8_t size;
    std::uint8_t shift;
};

constexpr Value Reg(std::uint8_t reg, std::uint8_t size, std::uint8_t shift = 0)
{
    return {OperandKind::Register, reg, 0, size, shift};
}

constexpr Value Imm(std::uint64_t imm, std::uint8_t size)
{
    return {OperandKind::Immediate, None, imm, size, 0};
}

void ExpectValue(const Operand& operand, const Value& expected)
{
    EXPECT_EQ(operand.kind, expected.kind);
    EXPECT_EQ(operand.size, expected.size);
    if (expected.kind == OperandKind::Register) {
        EXPECT_EQ(operand.reg, expected.reg);
        EXPECT_EQ(operand.shift, expected.shift);
    } else {
        EXPECT_EQ(operand.imm, expected.imm);
    }
}

// An instruction whose operands are all registers and immediates.
struct Lowered {
    int line;
    Bytes bytes;
    Operation operation;
    bool writesFlags;
    std::uint32_t written;
    std::vector<Value> operands;
};

Instruction ExpectLowered(const Lowered& expected)
{
    const Instruction instruction = Decode(expected.bytes);
    EXPECT_EQ(instruction.operation, expected.operation);
    EXPECT_EQ(instruction.writesFlags, expected.writesFlags);
    EXPECT_FALSE(instruction.keepsCarry);  // every ARM64 add and subtract sets or leaves all flags
    EXPECT_EQ(instruction.writtenRegisters, expected.written);
    EXPECT_EQ(instruction.operandCount, expected.operands.size());
    for (std::size_t i = 0; i < expected.operands.size() && i < instruction.operandCount; ++i) {
        SCOPED_TRACE(i);
        ExpectValue(instruction.operands[i], expected.operands[i]);
    }
    return instruction;
}

// x0-x30 by number and sp after them, whatever the width; the zero registers read as 0.
TEST(Arm64Adapter, RegistersByNumberAndZeroAsImmediate)
{
    const Lowered cases[] = {
        // add x28, x29, x30
        {__LINE__, {0xBC, 0x03, 0x1E, 0x8B}, Operation::Add, false, Bit(28), {Reg(28, 8), Reg(29, 8), Reg(30, 8)}},
        // add w29, w30, w0
        {__LINE__, {0xDD, 0x03, 0x00, 0x0B}, Operation::Add, false, Bit(29), {Reg(29, 4), Reg(30, 4), Reg(0, 4)}},
        // add sp, sp, #16
        {__LINE__, {0xFF, 0x43, 0x00, 0x91}, Operation::Add, false, Bit(Sp), {Reg(Sp, 8), Reg(Sp, 8), Imm(16, 8)}},
        // add w0, wsp, #4
        {__LINE__, {0xE0, 0x13, 0x00, 0x11}, Operation::Add, false, Bit(0), {Reg(0, 4), Reg(Sp, 4), Imm(4, 4)}},
        // mov x0, x1; mov w2, w3; mov x29, sp
        {__LINE__, {0xE0, 0x03, 0x01, 0xAA}, Operation::Move, false, Bit(0), {Reg(0, 8), Reg(1, 8)}},
        {__LINE__, {0xE2, 0x03, 0x03, 0x2A}, Operation::Move, false, Bit(2), {Reg(2, 4), Reg(3, 4)}},
        {__LINE__, {0xFD, 0x03, 0x00, 0x91}, Operation::Move, false, Bit(29), {Reg(29, 8), Reg(Sp, 8)}},
        // mov x1, xzr; mov w2, wzr
        {__LINE__, {0xE1, 0x03, 0x1F, 0xAA}, Operation::Move, false, Bit(1), {Reg(1, 8), Imm(0, 8)}},
        {__LINE__, {0xE2, 0x03, 0x1F, 0x2A}, Operation::Move, false, Bit(2), {Reg(2, 4), Imm(0, 4)}},
    };
    for (const Lowered& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ExpectLowered(c).extension, Extension::None);
    }
}

// Compares and tests set the flags and write no register, though Capstone's own access list
// names cmp's first register as written. cmn with an immediate is a compare with its negation
// at the operand's width.
TEST(Arm64Adapter, ComparesWriteOnlyTheFlags)
{
    const Lowered cases[] = {
        // cmp w0, #0x22; cmp x1, x2; cmp x0, #1, lsl #12; cmp w0, wzr
        {__LINE__, {0x1F, 0x88, 0x00, 0x71}, Operation::Compare, true, 0, {Reg(0, 4), Imm(0x22, 4)}},
        {__LINE__, {0x3F, 0x00, 0x02, 0xEB}, Operation::Compare, true, 0, {Reg(1, 8), Reg(2, 8)}},
        {__LINE__, {0x1F, 0x04, 0x40, 0xF1}, Operation::Compare, true, 0, {Reg(0, 8), Imm(0x1000, 8)}},
        {__LINE__, {0x1F, 0x00, 0x1F, 0x6B}, Operation::Compare, true, 0, {Reg(0, 4), Imm(0, 4)}},
        // tst w3, #0x4; tst x0, x1
        {__LINE__, {0x7F, 0x00, 0x1E, 0x72}, Operation::Test, true, 0, {Reg(3, 4), Imm(4, 4)}},
        {__LINE__, {0x1F, 0x00, 0x01, 0xEA}, Operation::Test, true, 0, {Reg(0, 8), Reg(1, 8)}},
        // cmn w4, #5; cmn x4, #5; cmn w0, #1, lsl #12
        {__LINE__, {0x9F, 0x14, 0x00, 0x31}, Operation::Compare, true, 0, {Reg(4, 4), Imm(0xFFFFFFFB, 4)}},
        {__LINE__, {0x9F, 0x14, 0x00, 0xB1}, Operation::Compare, true, 0, {Reg(4, 8), Imm(0xFFFFFFFFFFFFFFFB, 8)}},
        {__LINE__, {0x1F, 0x04, 0x40, 0x31}, Operation::Compare, true, 0, {Reg(0, 4), Imm(0xFFFFF000, 4)}},
    };
    for (const Lowered& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectLowered(c);
    }
    // cmn x4, x5 is no compare the analysis can state, and still writes no register.
    const Instruction cmn = Decode({0x9F, 0x00, 0x05, 0xAB});
    EXPECT_EQ(cmn.operation, Operation::Other);
    EXPECT_TRUE(cmn.writesFlags);
    EXPECT_EQ(cmn.writtenRegisters, 0U);
}

// Operand 0 = operand 1 with operand 2: an immediate with its shift applied, a register with
// its shift kept; the s forms alone write the flags.
TEST(Arm64Adapter, ThreeOperandArithmetic)
{
    const Lowered cases[] = {
        // add x0, x1, #0x10; add w0, w1, w2, lsl #3; adds x0, x1, #1
        {__LINE__, {0x20, 0x40, 0x00, 0x91}, Operation::Add, false, Bit(0), {Reg(0, 8), Reg(1, 8), Imm(0x10, 8)}},
        {__LINE__, {0x20, 0x0C, 0x02, 0x0B}, Operation::Add, false, Bit(0), {Reg(0, 4), Reg(1, 4), Reg(2, 4, 3)}},
        {__LINE__, {0x20, 0x04, 0x00, 0xB1}, Operation::Add, true, Bit(0), {Reg(0, 8), Reg(1, 8), Imm(1, 8)}},
        // sub x3, x4, #8; subs w5, w6, #1; sub w8, w0, #0x22, lsl #12
        {__LINE__, {0x83, 0x20, 0x00, 0xD1}, Operation::Subtract, false, Bit(3), {Reg(3, 8), Reg(4, 8), Imm(8, 8)}},
        {__LINE__, {0xC5, 0x04, 0x00, 0x71}, Operation::Subtract, true, Bit(5), {Reg(5, 4), Reg(6, 4), Imm(1, 4)}},
        {__LINE__,
         {0x08, 0x88, 0x40, 0x51},
         Operation::Subtract,
         false,
         Bit(8),
         {Reg(8, 4), Reg(0, 4), Imm(0x22000, 4)}},
        // and w0, w1, #0xff; orr x2, x3, x4, lsl #4; eor w5, w6, w7
        {__LINE__, {0x20, 0x1C, 0x00, 0x12}, Operation::And, false, Bit(0), {Reg(0, 4), Reg(1, 4), Imm(0xFF, 4)}},
        {__LINE__, {0x62, 0x10, 0x04, 0xAA}, Operation::Or, false, Bit(2), {Reg(2, 8), Reg(3, 8), Reg(4, 8, 4)}},
        {__LINE__, {0xC5, 0x00, 0x07, 0x4A}, Operation::Xor, false, Bit(5), {Reg(5, 4), Reg(6, 4), Reg(7, 4)}},
        // ands w0, w1, #0xff; mov w0, #0xff00ff, which is orr w0, wzr, #0xff00ff
        {__LINE__, {0x20, 0x1C, 0x00, 0x72}, Operation::And, true, Bit(0), {Reg(0, 4), Reg(1, 4), Imm(0xFF, 4)}},
        {__LINE__, {0xE0, 0x9F, 0x00, 0x32}, Operation::Or, false, Bit(0), {Reg(0, 4), Imm(0, 4), Imm(0xFF00FF, 4)}},
        // lsl x0, x1, #3; lsl x0, x1, x2; lsr w2, w3, #5; asr w0, w1, #2
        {__LINE__, {0x20, 0xF0, 0x7D, 0xD3}, Operation::ShiftLeft, false, Bit(0), {Reg(0, 8), Reg(1, 8), Imm(3, 8)}},
        {__LINE__, {0x20, 0x20, 0xC2, 0x9A}, Operation::ShiftLeft, false, Bit(0), {Reg(0, 8), Reg(1, 8), Reg(2, 8)}},
        {__LINE__, {0x62, 0x7C, 0x05, 0x53}, Operation::ShiftRight, false, Bit(2), {Reg(2, 4), Reg(3, 4), Imm(5, 4)}},
        {__LINE__,
         {0x20, 0x7C, 0x02, 0x13},
         Operation::ShiftRightArithmetic,
         false,
         Bit(0),
         {Reg(0, 4), Reg(1, 4), Imm(2, 4)}},
    };
    for (const Lowered& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectLowered(c);
    }
}

// movz and movn move the number they make at the register's width; movk inserts its shifted
// 16 bits under the mask of where they go, whatever their value.
TEST(Arm64Adapter, MoveWideAsMoveAndInsert)
{
    const Lowered cases[] = {
        // movz w0, #0x1234, lsl #16; movz x5, #0xbeef, lsl #32
        {__LINE__, {0x80, 0x46, 0xA2, 0x52}, Operation::Move, false, Bit(0), {Reg(0, 4), Imm(0x12340000, 4)}},
        {__LINE__, {0xE5, 0xDD, 0xD7, 0xD2}, Operation::Move, false, Bit(5), {Reg(5, 8), Imm(0xBEEF00000000, 8)}},
        // movn w1, #0; movn x1, #0; movn w1, #1, lsl #16
        {__LINE__, {0x01, 0x00, 0x80, 0x12}, Operation::Move, false, Bit(1), {Reg(1, 4), Imm(0xFFFFFFFF, 4)}},
        {__LINE__, {0x01, 0x00, 0x80, 0x92}, Operation::Move, false, Bit(1), {Reg(1, 8), Imm(~std::uint64_t{0}, 8)}},
        {__LINE__, {0x21, 0x00, 0xA0, 0x12}, Operation::Move, false, Bit(1), {Reg(1, 4), Imm(0xFFFEFFFF, 4)}},
        // movk w2, #0x5678, lsl #16; movk x3, #0xabcd, lsl #48; movk w4, #0x8000
        {__LINE__,
         {0x02, 0xCF, 0xAA, 0x72},
         Operation::Insert,
         false,
         Bit(2),
         {Reg(2, 4), Imm(0x56780000, 4), Imm(0xFFFF0000, 4)}},
        {__LINE__,
         {0xA3, 0x79, 0xF5, 0xF2},
         Operation::Insert,
         false,
         Bit(3),
         {Reg(3, 8), Imm(0xABCD000000000000, 8), Imm(0xFFFF000000000000, 8)}},
        {__LINE__,
         {0x04, 0x00, 0x90, 0x72},
         Operation::Insert,
         false,
         Bit(4),
         {Reg(4, 4), Imm(0x8000, 4), Imm(0xFFFF, 4)}},
        // movk x3, #0, lsl #32: clears bits 32-47, so the mask is there although the value is 0
        {__LINE__,
         {0x03, 0x00, 0xC0, 0xF2},
         Operation::Insert,
         false,
         Bit(3),
         {Reg(3, 8), Imm(0, 8), Imm(0xFFFF00000000, 8)}},
    };
    for (const Lowered& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectLowered(c);
    }
}

// cset and csel carry the condition they name (cset's alias inverts the encoded one).
TEST(Arm64Adapter, ConditionalSetAndSelect)
{
    struct Case {
        Lowered lowered;
        Condition condition;
    };
    const Case cases[] = {
        // cset w0, eq; cset x1, hi
        {{__LINE__, {0xE0, 0x17, 0x9F, 0x1A}, Operation::SetIf, false, Bit(0), {Reg(0, 4)}}, Condition::Equal},
        {{__LINE__, {0xE1, 0x97, 0x9F, 0x9A}, Operation::SetIf, false, Bit(1), {Reg(1, 8)}}, Condition::Above},
        // csel w2, w3, w4, ne; csel x5, x6, x7, lt
        {{__LINE__, {0x62, 0x10, 0x84, 0x1A}, Operation::SelectIf, false, Bit(2), {Reg(2, 4), Reg(3, 4), Reg(4, 4)}},
         Condition::NotEqual},
        {{__LINE__, {0xC5, 0xB0, 0x87, 0x9A}, Operation::SelectIf, false, Bit(5), {Reg(5, 8), Reg(6, 8), Reg(7, 8)}},
         Condition::Less},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowered.line);
        EXPECT_EQ(ExpectLowered(c.lowered).condition, c.condition);
    }
}

// ubfx as an extract of bitCount bits from the lsb in operand 2; the extends as moves that
// widen the source's low bytes.
TEST(Arm64Adapter, BitFieldsAndExtends)
{
    struct Case {
        Lowered lowered;
        Extension extension;
        std::uint8_t bitCount;
    };
    const Case cases[] = {
        // ubfx w0, w1, #4, #8; ubfx x2, x3, #16, #32
        {{__LINE__, {0x20, 0x2C, 0x04, 0x53}, Operation::Extract, false, Bit(0), {Reg(0, 4), Reg(1, 4), Imm(4, 4)}},
         Extension::None,
         8},
        {{__LINE__, {0x62, 0xBC, 0x50, 0xD3}, Operation::Extract, false, Bit(2), {Reg(2, 8), Reg(3, 8), Imm(16, 8)}},
         Extension::None,
         32},
        // sxtw x0, w1; uxtb w2, w3; sxth w4, w5
        {{__LINE__, {0x20, 0x7C, 0x40, 0x93}, Operation::Move, false, Bit(0), {Reg(0, 8), Reg(1, 4)}},
         Extension::Sign,
         0},
        {{__LINE__, {0x62, 0x1C, 0x00, 0x53}, Operation::Move, false, Bit(2), {Reg(2, 4), Reg(3, 1)}},
         Extension::Zero,
         0},
        {{__LINE__, {0xA4, 0x3C, 0x00, 0x13}, Operation::Move, false, Bit(4), {Reg(4, 4), Reg(5, 2)}},
         Extension::Sign,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowered.line);
        const Instruction instruction = ExpectLowered(c.lowered);
        EXPECT_EQ(instruction.extension, c.extension);
        EXPECT_EQ(instruction.bitCount, c.bitCount);
    }
}

// A memory operand as expected.
struct Place {
    std::uint8_t base;
    std::int64_t disp;
    std::uint8_t size;
    std::uint8_t index;
    std::uint8_t scale;
    std::uint8_t writeback;
    std::int64_t writebackOffset;
};

// A load or store: the memory at operand 1 of a load and operand 0 of a store, the registers
// in the other places in order.
struct Access {
    int line;
    Bytes bytes;
    Extension extension;
    std::uint8_t memoryAt;
    std::vector<Value> registers;
    Place place;
    std::uint32_t written;
};

void ExpectAccess(const Access& c)
{
    const Instruction instruction = Decode(c.bytes);
    EXPECT_EQ(instruction.operation, Operation::Move);
    EXPECT_EQ(instruction.extension, c.extension);
    EXPECT_FALSE(instruction.writesFlags);
    EXPECT_EQ(instruction.writtenRegisters, c.written);
    ASSERT_EQ(instruction.operandCount, c.registers.size() + 1);
    std::size_t next = 0;
    for (std::uint8_t i = 0; i < instruction.operandCount; ++i) {
        SCOPED_TRACE(i);
        const Operand& operand = instruction.operands[i];
        if (i != c.memoryAt) {
            ExpectValue(operand, c.registers[next++]);
            continue;
        }
        EXPECT_EQ(operand.kind, OperandKind::Memory);
        EXPECT_EQ(operand.addressForm, AddressForm::None);
        EXPECT_EQ(operand.base, c.place.base);
        EXPECT_EQ(operand.disp, c.place.disp);
        EXPECT_EQ(operand.size, c.place.size);
        EXPECT_EQ(operand.index, c.place.index);
        if (c.place.index != None) {
            EXPECT_EQ(operand.scale, c.place.scale);
        }
        EXPECT_EQ(operand.writeback, c.place.writeback);
        EXPECT_EQ(operand.writebackOffset, c.place.writebackOffset);
    }
}

// Loads and stores as moves of the width they access; pre-indexing moves the base to the
// accessed address, post-indexing past it.
TEST(Arm64Adapter, LoadsAndStoresAsMoves)
{
    const Access cases[] = {
        // ldr x0, [x1, #8]; ldr w2, [sp, #16]; str x3, [x4, #24]
        {__LINE__, {0x20, 0x04, 0x40, 0xF9}, Extension::None, 1, {Reg(0, 8)}, {1, 8, 8, None, 0, None, 0}, Bit(0)},
        {__LINE__, {0xE2, 0x13, 0x40, 0xB9}, Extension::None, 1, {Reg(2, 4)}, {Sp, 16, 4, None, 0, None, 0}, Bit(2)},
        {__LINE__, {0x83, 0x0C, 0x00, 0xF9}, Extension::None, 0, {Reg(3, 8)}, {4, 24, 8, None, 0, None, 0}, 0},
        // ldrb w5, [x6, #1]; ldrh w7, [x8, #2]; ldrsb w1, [x2]; ldrsw x9, [x10, #4]
        {__LINE__, {0xC5, 0x04, 0x40, 0x39}, Extension::Zero, 1, {Reg(5, 4)}, {6, 1, 1, None, 0, None, 0}, Bit(5)},
        {__LINE__, {0x07, 0x05, 0x40, 0x79}, Extension::Zero, 1, {Reg(7, 4)}, {8, 2, 2, None, 0, None, 0}, Bit(7)},
        {__LINE__, {0x41, 0x00, 0xC0, 0x39}, Extension::Sign, 1, {Reg(1, 4)}, {2, 0, 1, None, 0, None, 0}, Bit(1)},
        {__LINE__, {0x49, 0x05, 0x80, 0xB9}, Extension::Sign, 1, {Reg(9, 8)}, {10, 4, 4, None, 0, None, 0}, Bit(9)},
        // ldur w11, [x12, #-4]; strb w13, [x14]; str wzr, [x0]
        {__LINE__, {0x8B, 0xC1, 0x5F, 0xB8}, Extension::None, 1, {Reg(11, 4)}, {12, -4, 4, None, 0, None, 0}, Bit(11)},
        {__LINE__, {0xCD, 0x01, 0x00, 0x39}, Extension::None, 0, {Reg(13, 4)}, {14, 0, 1, None, 0, None, 0}, 0},
        {__LINE__, {0x1F, 0x00, 0x00, 0xB9}, Extension::None, 0, {Imm(0, 4)}, {0, 0, 4, None, 0, None, 0}, 0},
        // str x30, [sp, #-32]!; ldr x30, [sp], #32; ldrb w0, [x1], #1
        {__LINE__, {0xFE, 0x0F, 0x1E, 0xF8}, Extension::None, 0, {Reg(Lr, 8)}, {Sp, -32, 8, None, 0, Sp, 0}, Bit(Sp)},
        {__LINE__,
         {0xFE, 0x07, 0x42, 0xF8},
         Extension::None,
         1,
         {Reg(Lr, 8)},
         {Sp, 0, 8, None, 0, Sp, 32},
         Bit(Lr) | Bit(Sp)},
        {__LINE__,
         {0x20, 0x14, 0x40, 0x38},
         Extension::Zero,
         1,
         {Reg(0, 4)},
         {1, 0, 1, None, 0, 1, 1},
         Bit(0) | Bit(1)},
        // ldr w10, [x9, w8, uxtw #2]: a table of words
        {__LINE__, {0x2A, 0x59, 0x68, 0xB8}, Extension::None, 1, {Reg(10, 4)}, {9, 0, 4, 8, 4, None, 0}, Bit(10)},
    };
    for (const Access& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectAccess(c);
    }
}

// stp and ldp as a move of three operands: a store's memory first, a load's between its two
// registers; a load writes both, and either writes back the base it moves.
TEST(Arm64Adapter, PairsAsMovesOfThreeOperands)
{
    const Access cases[] = {
        // stp x29, x30, [sp, #-16]!; ldp x29, x30, [sp], #16
        {__LINE__,
         {0xFD, 0x7B, 0xBF, 0xA9},
         Extension::None,
         0,
         {Reg(29, 8), Reg(Lr, 8)},
         {Sp, -16, 8, None, 0, Sp, 0},
         Bit(Sp)},
        {__LINE__,
         {0xFD, 0x7B, 0xC1, 0xA8},
         Extension::None,
         1,
         {Reg(29, 8), Reg(Lr, 8)},
         {Sp, 0, 8, None, 0, Sp, 16},
         Bit(29) | Bit(Lr) | Bit(Sp)},
        // stp x19, x20, [sp, #16]; ldp x19, x20, [sp, #16]; ldp w1, w2, [x0, #8]
        {__LINE__,
         {0xF3, 0x53, 0x01, 0xA9},
         Extension::None,
         0,
         {Reg(19, 8), Reg(20, 8)},
         {Sp, 16, 8, None, 0, None, 0},
         0},
        {__LINE__,
         {0xF3, 0x53, 0x41, 0xA9},
         Extension::None,
         1,
         {Reg(19, 8), Reg(20, 8)},
         {Sp, 16, 8, None, 0, None, 0},
         Bit(19) | Bit(20)},
        {__LINE__,
         {0x01, 0x08, 0x41, 0x29},
         Extension::None,
         1,
         {Reg(1, 4), Reg(2, 4)},
         {0, 8, 4, None, 0, None, 0},
         Bit(1) | Bit(2)},
    };
    for (const Access& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectAccess(c);
    }
}

// adrp, adr and a literal load name an address computed from the instruction's own: adrp the
// page of it plus its pages, the others it plus their offset.
TEST(Arm64Adapter, PcRelativeAddresses)
{
    struct Case {
        int line;
        Bytes bytes;
        std::uint64_t address;
        Operation operation;
        std::uint8_t reg;
        std::uint64_t stated;
    };
    const Case cases[] = {
        {__LINE__, {0x08, 0x00, 0x00, 0xF0}, 0x1234, Operation::AddressOf, 8, 0x4000},            // adrp x8, +3 pages
        {__LINE__, {0xE0, 0xFF, 0xFF, 0xF0}, 0x140001234, Operation::AddressOf, 0, 0x140000000},  // adrp x0, -1 page
        {__LINE__, {0x09, 0x98, 0x00, 0x10}, 0x1234, Operation::AddressOf, 9, 0x2534},            // adr x9, .+0x1300
        {__LINE__, {0x00, 0x08, 0x00, 0x58}, 0x1234, Operation::Move, 0, 0x1334},                 // ldr x0, .+0x100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes, c.address);
        EXPECT_EQ(instruction.operation, c.operation);
        EXPECT_EQ(instruction.writtenRegisters, Bit(c.reg));
        ASSERT_EQ(instruction.operandCount, 2);
        ExpectValue(instruction.operands[0], Reg(c.reg, 8));
        const Operand& memory = instruction.operands[1];
        EXPECT_EQ(memory.kind, OperandKind::Memory);
        EXPECT_EQ(memory.addressForm, AddressForm::Relative);
        EXPECT_EQ(memory.address, c.stated);
        EXPECT_EQ(memory.base, None);
        EXPECT_EQ(memory.index, None);
    }
}

// b, bl, blr, br and ret: only the link register is written, by the calls.
TEST(Arm64Adapter, ControlTransfers)
{
    struct Case {
        int line;
        Bytes bytes;
        Operation operation;
        Condition condition;
        bool hasTarget;
        std::uint64_t target;
        std::vector<Value> operands;
        std::uint32_t written;
    };
    const Case cases[] = {
        // b .+0x2000; b.eq .+0x10; bl .-0x40
        {__LINE__, {0x00, 0x08, 0x00, 0x14}, Operation::Jump, Condition::None, true, Address + 0x2000, {}, 0},
        {__LINE__, {0x80, 0x00, 0x00, 0x54}, Operation::Branch, Condition::Equal, true, Address + 0x10, {}, 0},
        {__LINE__, {0xF0, 0xFF, 0xFF, 0x97}, Operation::Call, Condition::None, true, Address - 0x40, {}, Bit(Lr)},
        // blr x8; br x16; ret
        {__LINE__, {0x00, 0x01, 0x3F, 0xD6}, Operation::Call, Condition::None, false, 0, {Reg(8, 8)}, Bit(Lr)},
        {__LINE__, {0x00, 0x02, 0x1F, 0xD6}, Operation::Jump, Condition::None, false, 0, {Reg(16, 8)}, 0},
        {__LINE__, {0xC0, 0x03, 0x5F, 0xD6}, Operation::Return, Condition::None, false, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes);
        EXPECT_EQ(instruction.operation, c.operation);
        EXPECT_EQ(instruction.condition, c.condition);
        EXPECT_EQ(instruction.hasTarget, c.hasTarget);
        if (c.hasTarget) {
            EXPECT_EQ(instruction.target, c.target);
        }
        EXPECT_EQ(instruction.writtenRegisters, c.written);
        EXPECT_EQ(instruction.operandCount, c.operands.size());
        for (std::size_t i = 0; i < c.operands.size() && i < instruction.operandCount; ++i) {
            ExpectValue(instruction.operands[i], c.operands[i]);
        }
    }
}

// Each b.cond by what it tests after a compare; the flag tests of no compare are Other.
TEST(Arm64Adapter, BranchConditions)
{
    struct Case {
        int line;
        Bytes bytes;
        Condition condition;
    };
    const Case cases[] = {
        {__LINE__, {0x00, 0x80, 0x00, 0x54}, Condition::Equal},           // b.eq .+0x1000
        {__LINE__, {0x01, 0x80, 0x00, 0x54}, Condition::NotEqual},        // b.ne
        {__LINE__, {0x02, 0x80, 0x00, 0x54}, Condition::AboveOrEqual},    // b.hs
        {__LINE__, {0x03, 0x80, 0x00, 0x54}, Condition::Below},           // b.lo
        {__LINE__, {0x08, 0x80, 0x00, 0x54}, Condition::Above},           // b.hi
        {__LINE__, {0x09, 0x80, 0x00, 0x54}, Condition::BelowOrEqual},    // b.ls
        {__LINE__, {0x0A, 0x80, 0x00, 0x54}, Condition::GreaterOrEqual},  // b.ge
        {__LINE__, {0x0B, 0x80, 0x00, 0x54}, Condition::Less},            // b.lt
        {__LINE__, {0x0C, 0x80, 0x00, 0x54}, Condition::Greater},         // b.gt
        {__LINE__, {0x0D, 0x80, 0x00, 0x54}, Condition::LessOrEqual},     // b.le
        {__LINE__, {0x04, 0x80, 0x00, 0x54}, Condition::Other},           // b.mi
        {__LINE__, {0x05, 0x80, 0x00, 0x54}, Condition::Other},           // b.pl
        {__LINE__, {0x06, 0x80, 0x00, 0x54}, Condition::Other},           // b.vs
        {__LINE__, {0x07, 0x80, 0x00, 0x54}, Condition::Other},           // b.vc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes);
        EXPECT_EQ(instruction.operation, Operation::Branch);
        EXPECT_EQ(instruction.condition, c.condition);
        EXPECT_EQ(instruction.fusedCompare, Operation::Other);
        EXPECT_TRUE(instruction.hasTarget);
        EXPECT_EQ(instruction.target, Address + 0x1000);
    }
}

// cbz and tbnz branch on a compare or test of their own, whose flags do not outlive them:
// cbz compares with 0, tbz tests the bit's mask.
TEST(Arm64Adapter, CompareAndBranch)
{
    struct Case {
        int line;
        Bytes bytes;
        Operation fusedCompare;
        Condition condition;
        Value reg;
        std::uint64_t imm;
        std::uint64_t target;
    };
    const Case cases[] = {
        {__LINE__, {0xC0, 0xFF, 0xFF, 0x34}, Operation::Compare, Condition::Equal, Reg(0, 4), 0, Address - 8},  // cbz
                                                                                                                // w0
        {__LINE__,
         {0x01, 0x08, 0x00, 0xB5},
         Operation::Compare,
         Condition::NotEqual,
         Reg(1, 8),
         0,
         Address + 0x100},  // cbnz x1
        {__LINE__,
         {0x02, 0x01, 0x18, 0x36},
         Operation::Test,
         Condition::Equal,
         Reg(2, 4),
         8,
         Address + 0x20},  // tbz w2, #3
        {__LINE__,
         {0xE3, 0xFF, 0x47, 0xB7},
         Operation::Test,
         Condition::NotEqual,
         Reg(3, 8),
         std::uint64_t{1} << 40,
         Address - 4},  // tbnz x3, #40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Instruction instruction = Decode(c.bytes);
        EXPECT_EQ(instruction.operation, Operation::Branch);
        EXPECT_EQ(instruction.fusedCompare, c.fusedCompare);
        EXPECT_EQ(instruction.condition, c.condition);
        EXPECT_FALSE(instruction.writesFlags);
        EXPECT_EQ(instruction.writtenRegisters, 0U);
        EXPECT_TRUE(instruction.hasTarget);
        EXPECT_EQ(instruction.target, c.target);
        ASSERT_EQ(instruction.operandCount, 2);
        ExpectValue(instruction.operands[0], c.reg);
        ExpectValue(instruction.operands[1], Imm(c.imm, c.reg.size));
    }
}

// An instruction is four bytes at an address a multiple of four; an unallocated encoding is
// none (0xFFFFFFFF rather than 0, which newer decoders read as udf #0).
TEST(Arm64Adapter, RefusesMisalignedShortAndUndefined)
{
    const Bytes ret = {0xC0, 0x03, 0x5F, 0xD6};
    struct Case {
        int line;
        Bytes bytes;
        std::uint64_t address;
    };
    const Case cases[] = {
        {__LINE__, ret, 0x1002},
        {__LINE__, ret, 0x1001},
        {__LINE__, {0xC0, 0x03, 0x5F}, 0x1000},
        {__LINE__, {}, 0x1000},
        {__LINE__, {0xFF, 0xFF, 0xFF, 0xFF}, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Instruction instruction{};
        EXPECT_FALSE(DecodeInstruction(c.bytes.data(), c.bytes.size(), c.address, DecodeMode::Arm64, instruction));
        EXPECT_FALSE(
            DecodeInstructionSketch(c.bytes.data(), c.bytes.size(), c.address, DecodeMode::Arm64, instruction));
    }
    EXPECT_EQ(Decode(ret, 0x1004).operation, Operation::Return);
}

}  // namespace
