// The one entry to the instruction adapters: the mode chooses the machine's.
#include "instructions/adapters.h"

bool DecodeInstruction(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                       Instruction& instruction)
{
    return mode == DecodeMode::Arm64 ? DecodeArm64Instruction(bytes, size, address, instruction)
                                     : DecodeX86Instruction(bytes, size, address, mode, instruction);
}

bool DecodeInstructionSketch(const std::uint8_t* bytes, std::size_t size, std::uint64_t address, DecodeMode mode,
                             Instruction& instruction)
{
    // Capstone has no cheaper read than the whole instruction.
    return mode == DecodeMode::Arm64 ? DecodeArm64Instruction(bytes, size, address, instruction)
                                     : DecodeX86InstructionSketch(bytes, size, address, mode, instruction);
}
