// Each machine's instruction adapter, behind the one interface of instruction.h.
#pragma once

#include "instructions/instruction.h"

#include <cstddef>
#include <cstdint>

// Zydis, for x86 and x64.
bool DecodeX86Instruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                          Instruction& instruction);
bool DecodeX86InstructionSketch(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                                Instruction& instruction);

// Capstone, for ARM64.
bool DecodeArm64Instruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address,
                            Instruction& instruction);
