// The operand builders every instruction adapter lowers its library's operands with, so that
// each machine's forms come out alike.
#pragma once

#include "instructions/instruction.h"

#include <cstdint>

inline Operand RegisterOperand(std::uint8_t reg, std::uint8_t size)
{
    Operand operand{};
    operand.kind = OperandKind::Register;
    operand.size = size;
    operand.reg = reg;
    operand.vector = RegisterNone;
    operand.base = RegisterNone;
    operand.index = RegisterNone;
    return operand;
}

// [base + disp], moving `writeback` to the address plus `offset` when it is not RegisterNone.
inline Operand MemoryOperand(std::uint8_t base, std::int64_t disp, std::uint8_t size, std::uint8_t writeback,
                             std::int64_t offset)
{
    Operand operand = RegisterOperand(RegisterNone, size);
    operand.kind = OperandKind::Memory;
    operand.base = base;
    operand.disp = disp;
    operand.writeback = writeback;
    operand.writebackOffset = offset;
    return operand;
}

inline Operand ImmediateOperand(std::uint64_t value, std::uint8_t size)
{
    Operand operand = RegisterOperand(RegisterNone, size);
    operand.kind = OperandKind::Immediate;
    operand.imm = value;
    return operand;
}

// The memory at an address computed from the instruction's own (RIP- or PC-relative).
inline Operand RelativeMemoryOperand(std::uint64_t address, std::uint8_t size)
{
    Operand operand = MemoryOperand(RegisterNone, 0, size, RegisterNone, 0);
    operand.addressForm = AddressForm::Relative;
    operand.address = address;
    return operand;
}
