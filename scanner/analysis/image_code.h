// The image's code as the analysis reads it: instructions decoded at their RVAs, and the one
// place where an address the code states is resolved against the image.
#pragma once

#include "analysis/value.h"
#include "pe/pe_image.h"

#include <cstdint>

// The instruction at rva, decoded with its RVA as its address, so that branch targets and
// RIP-relative addresses come back as RVAs (wrapping at 32 bits, as RVAs do). False when the
// bytes there are not in a section, run past its raw data, or are not an instruction.
bool DecodeAt(const PeImage& image, std::uint32_t rva, Instruction& instruction);
// DecodeInstructionSketch's little at rva, likewise.
bool SketchAt(const PeImage& image, std::uint32_t rva, Instruction& instruction);

inline std::uint32_t RvaOf(const Instruction& instruction)
{
    return static_cast<std::uint32_t>(instruction.address);
}

inline std::uint32_t TargetRvaOf(const Instruction& instruction)
{
    return static_cast<std::uint32_t>(instruction.target);
}

// The RVA of a virtual address (one that carries the image base: an absolute operand, a
// relocated pointer, a constant), when it lies inside the image.
bool ImageRva(const PeImage& image, std::uint64_t address, std::uint32_t& rva);

// The RVA a memory operand names without registers, when it names one in the image.
bool OperandRva(const PeImage& image, const Operand& operand, std::uint32_t& rva);

// The code RVA a value holds: an address in the image, or a constant virtual address into it.
bool FunctionRva(const PeImage& image, const Value& value, std::uint32_t& rva);
// The RVA a value names in the image: an address, or a constant one (x86 code's relocated ones).
bool ImageAddressOf(const PeImage& image, const Value& value, std::uint32_t& rva);
// The size bytes (1 to 8) in the image at rva, as a little-endian unsigned number.
bool ReadUnsigned(const PeImage& image, std::uint32_t rva, std::uint8_t size, std::uint64_t& value);
// The pointer-sized value in the image at rva, as stored; and as the RVA it names.
bool ReadPointer(const PeImage& image, std::uint32_t rva, std::uint64_t& pointer);
bool PointerAt(const PeImage& image, std::uint32_t rva, std::uint32_t& target);
