// One machine instruction lowered to the operation the analysis understands: the decoder
// library's answer reduced to plain fields and a small set of operations that every machine's
// adapter lowers to, so that nothing above this folder knows which machine or library decoded
// it. The adapter reads bytes at an address in a mode and knows nothing of the file they came
// from.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DecodeMode : std::uint8_t { X86, X64, Arm64 };

// The operations the analysis gives a meaning to; everything else is Other, and only the
// registers and flags it writes matter. A machine's own forms are lowered to these: a push is a
// store below the stack pointer that moves it there, an increment an add of 1 that keeps the
// carry. The arithmetic, compares and selects take two operands (operand 0 is also the first
// source) or three (operand 0 = operand 1 with operand 2, as ARM64 writes them).
enum class Operation : std::uint8_t {
    Other,
    Move,       // operand 0 = operand 1, widened as `extension` says; either may be memory. With three,
                // a pair: memory = operands 1 and 2 one after the other, or operands 0 and 2 = memory
    AddressOf,  // operand 0 = the address operand 1 names
    Insert,     // operand 0's bits that operand 2 masks replaced by operand 1's (ARM64's movk, bfxil)
    Extract,    // operand 0 = `bitCount` bits of operand 1 from bit operand 2 (ARM64's ubfx)
    Add,
    Subtract,
    And,
    Or,
    Xor,
    ShiftLeft,
    ShiftRight,
    ShiftRightArithmetic,
    RotateLeft,
    RotateRight,
    Compare,  // the flags of operand 0 - operand 1
    // The flags of operand 0 - operand 1 where `condition` holds of the flags before, else the
    // flags operand 2 states as ARM64's nzcv bits (8 N, 4 Z, 2 C, 1 V): ARM64's ccmp.
    ConditionalCompare,
    Test,     // the flags of operand 0 & operand 1
    TestBit,  // the carry is bit operand 1 of operand 0
    Branch,   // to the target when `condition` holds
    Jump,     // to the target, or to the address operand 0 holds
    Call,
    Return,  // operand 0, when present: the bytes of arguments it takes off the stack
    Exchange,
    Fill,                 // operand 1 stored over a run of unknown length from the address operand 0 names
    SetIf,                // operand 0 = 1 when `condition` holds, else 0
    SelectIf,             // operand 0 = operand 1 when `condition` holds (with three, else operand 2)
    SubtractWithBorrow,   // operand 0 - operand 1 - carry
    VectorInsertLow,      // the vector register's low 64 bits from a general register, the rest cleared
    VectorInterleaveLow,  // the source's low 64 bits into the destination's high ones
    VectorMove,           // a whole vector register to or from memory or another one
    VectorSplat,          // both 64-bit halves of the vector register from one general register (dup)
    Nop,
    Stop,  // control does not continue
};

// How a Move widens a source narrower than its destination.
enum class Extension : std::uint8_t { None, Zero, Sign };

// The condition of a branch, by what it tests after a compare.
enum class Condition : std::uint8_t {
    None,
    Equal,
    NotEqual,
    Above,         // unsigned >
    AboveOrEqual,  // unsigned >=, jae/jnb/jnc
    Below,         // unsigned <, jb/jc
    BelowOrEqual,  // unsigned <=
    Greater,
    GreaterOrEqual,
    Less,
    LessOrEqual,
    Other,  // sign, overflow, parity, jcxz
};

enum class OperandKind : std::uint8_t { None, Register, Memory, Immediate };

// How a memory operand states its address when it names one without registers.
enum class AddressForm : std::uint8_t {
    None,
    Relative,  // RIP-relative: computed from the instruction's address
    Absolute,  // the displacement alone, as an address of the mode's width
};

// General-purpose registers by number, as each machine's adapter numbers them: fewer than
// MaxRegisters, so that a set of them is a 32-bit mask (ARM64 has x0 to x30 and sp).
constexpr std::uint8_t RegisterNone = 0xFF;
constexpr std::uint8_t MaxRegisters = 32;
// x86 and x64 by encoding (rax 0 ... r15 15), whatever the width used.
constexpr std::uint8_t X86RegisterCount = 16;
constexpr std::uint8_t RegisterAx = 0;
constexpr std::uint8_t RegisterCx = 1;
constexpr std::uint8_t RegisterDx = 2;
constexpr std::uint8_t RegisterBx = 3;
constexpr std::uint8_t RegisterSp = 4;
constexpr std::uint8_t RegisterBp = 5;
constexpr std::uint8_t RegisterSi = 6;
constexpr std::uint8_t RegisterDi = 7;
constexpr std::uint8_t RegisterR8 = 8;
constexpr std::uint8_t RegisterR9 = 9;
constexpr std::uint8_t RegisterR10 = 10;
constexpr std::uint8_t RegisterR11 = 11;
constexpr std::uint8_t RegisterR12 = 12;
constexpr std::uint8_t RegisterR13 = 13;
constexpr std::uint8_t RegisterR14 = 14;
constexpr std::uint8_t RegisterR15 = 15;
// ARM64 by number (x0 0 ... x30 30), whatever the width used, and the stack pointer after them.
constexpr std::uint8_t Arm64RegisterCount = 32;
constexpr std::uint8_t Arm64RegisterX16 = 16;
constexpr std::uint8_t Arm64RegisterX17 = 17;
constexpr std::uint8_t Arm64RegisterX18 = 18;
constexpr std::uint8_t Arm64RegisterFp = 29;
constexpr std::uint8_t Arm64RegisterLr = 30;
constexpr std::uint8_t Arm64RegisterSp = 31;

struct Operand {
    OperandKind kind;
    std::uint8_t size;        // bytes
    std::uint8_t reg;         // Register: the general-purpose register, or RegisterNone for any other
    bool highByte;            // ah, ch, dh, bh
    std::uint8_t vector;      // Register: xmm0-xmm15 or v0-v31, or RegisterNone
    std::uint8_t base;        // Memory: RegisterNone when absent or RIP
    std::uint8_t index;       // Memory: RegisterNone when absent
    std::uint8_t scale;       // Memory
    std::int64_t disp;        // Memory
    AddressForm addressForm;  // Memory
    std::uint64_t address;    // Memory: the address addressForm states
    std::uint64_t imm;        // Immediate, sign-extended to 64 bits when the encoding is signed
    // Register: its value shifted by this many bits before use, left or, with shiftsRight,
    // logically right (ARM64's shifted and extended registers).
    std::uint8_t shift = 0;
    bool shiftsRight = false;
    Extension extension = Extension::None;  // Register: how it is widened before the shift (sxtw)
    // Memory: a register the access moves, and where: it is then the accessed address plus
    // writebackOffset (a push leaves the stack pointer at its slot, a pop past it).
    std::uint8_t writeback = RegisterNone;
    std::int64_t writebackOffset = 0;
};

struct Instruction {
    std::uint64_t address;  // as given to the decoder
    std::uint8_t length;
    Operation operation;
    Condition condition;  // Branch, SetIf and SelectIf
    Extension extension;  // Move
    bool keepsCarry;      // Add and Subtract: the carry flag is left as it was
    bool writesFlags;
    std::uint8_t operandCount;  // the visible operands
    Operand operands[3];
    bool hasTarget;  // a relative jump or call: target is computed from the address
    std::uint64_t target;
    std::uint32_t writtenRegisters;  // bit per general-purpose register, hidden operands included
    // Branch: the Compare or Test of operands 0 and 1 it makes first, whose flags do not outlive
    // it (ARM64's cbz and tbnz); Other for a branch on the flags.
    Operation fusedCompare = Operation::Other;
    std::uint8_t bitCount = 0;  // Extract
};

// Decodes the instruction that starts the size bytes, as if it were at address; false when the
// bytes are not a valid instruction or run short of one.
bool DecodeInstruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                       Instruction& instruction);

// The little a first look at a function needs: length, operation, the branch target and the one
// address a memory operand names (RIP-relative, or absolute in 32-bit code). Cheaper than
// DecodeInstruction: the decoder reads the operands only of instructions that have such an
// address. writtenRegisters and the operands stay empty.
bool DecodeInstructionSketch(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                             Instruction& instruction);
