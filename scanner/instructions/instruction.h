// One x86 or x64 instruction as the analysis sees it: the decoder library's answer reduced to
// plain fields, so that nothing above this folder knows which library decoded it. The adapter
// reads bytes at an address in a mode and knows nothing of the file they came from.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DecodeMode : std::uint8_t { X86, X64 };

// The instructions the analysis gives a meaning to; everything else is Other, and only the
// registers and flags it writes matter.
enum class Mnemonic : std::uint8_t {
    Other,
    Mov,
    Movzx,
    Movsx,  // also movsxd
    Lea,
    Add,
    Sub,
    Inc,
    Dec,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Sar,
    Rol,
    Ror,
    Cmp,
    Test,
    Bt,
    Jcc,
    Jmp,
    Call,
    Ret,
    Push,
    Pop,
    Leave,
    Stos,  // stosd/stosq; rep says whether it repeats
    Cdqe,  // sign-extends eax into rax in place
    Xchg,
    Nop,
    Setcc,
    Cmovcc,
    Sbb,
    Movq,        // movq/movd between a general-purpose and a vector register
    Punpcklqdq,  // the low quadword of the source into the destination's high one
    VectorMove,  // movups, movaps, movdqu, movdqa
    Stop,        // int3, ud2, hlt: control does not continue
};

// The condition of a Jcc, by what it tests after a cmp.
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

// General-purpose registers by number (rax 0 ... r15 15), whatever the width used.
constexpr std::uint8_t RegisterNone = 0xFF;
constexpr std::uint8_t RegisterCount = 16;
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

struct Operand {
    OperandKind kind;
    std::uint8_t size;        // bytes
    std::uint8_t reg;         // Register: the general-purpose register, or RegisterNone for any other
    bool highByte;            // ah, ch, dh, bh
    std::uint8_t vector;      // Register: xmm0-xmm15, or RegisterNone
    std::uint8_t base;        // Memory: RegisterNone when absent or RIP
    std::uint8_t index;       // Memory: RegisterNone when absent
    std::uint8_t scale;       // Memory
    std::int64_t disp;        // Memory
    AddressForm addressForm;  // Memory
    std::uint64_t address;    // Memory: the address addressForm states
    std::uint64_t imm;        // Immediate, sign-extended to 64 bits when the encoding is signed
};

struct Instruction {
    std::uint64_t address;  // as given to the decoder
    std::uint8_t length;
    Mnemonic mnemonic;
    Condition condition;  // Jcc, and the condition a setcc stores
    bool rep;
    bool writesFlags;
    std::uint8_t operandCount;  // the visible operands
    Operand operands[3];
    bool hasTarget;  // a relative jump or call: target is computed from the address
    std::uint64_t target;
    std::uint32_t writtenRegisters;  // bit per general-purpose register, hidden operands included
};

// Decodes the instruction that starts the size bytes, as if it were at address; false when the
// bytes are not a valid instruction or run short of one.
bool DecodeInstruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                       Instruction& instruction);

// The little a first look at a function needs: length, mnemonic, the branch target and the one
// address a memory operand names (RIP-relative, or absolute in 32-bit code). Cheaper than
// DecodeInstruction: the decoder reads the operands only of instructions that have such an
// address. writtenRegisters and the operands stay empty.
bool DecodeInstructionSketch(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                             Instruction& instruction);
