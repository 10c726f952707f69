#include "analysis/image_code.h"

#include "analysis/machine.h"

bool DecodeAt(const PeImage& image, std::uint32_t rva, Instruction& instruction)
{
    std::size_t available = 0;
    const std::uint8_t* bytes = PeBytesAt(image, rva, available);
    return bytes != nullptr && available != 0 &&
           DecodeInstruction(bytes, available, rva, MachineFor(image.machine).mode, instruction);
}

bool SketchAt(const PeImage& image, std::uint32_t rva, Instruction& instruction)
{
    std::size_t available = 0;
    const std::uint8_t* bytes = PeBytesAt(image, rva, available);
    return bytes != nullptr && available != 0 &&
           DecodeInstructionSketch(bytes, available, rva, MachineFor(image.machine).mode, instruction);
}

bool ImageRva(const PeImage& image, std::uint64_t address, std::uint32_t& rva)
{
    if (address < image.imageBase || address - image.imageBase >= image.sizeOfImage) {
        return false;
    }
    rva = static_cast<std::uint32_t>(address - image.imageBase);
    return true;
}

bool OperandRva(const PeImage& image, const Operand& operand, std::uint32_t& rva)
{
    switch (operand.addressForm) {
    case AddressForm::Relative:
        rva = static_cast<std::uint32_t>(operand.address);
        return true;
    case AddressForm::Absolute:
        return MachineFor(image.machine).absoluteAddresses && ImageRva(image, operand.address, rva);
    case AddressForm::None:
        break;
    }
    return false;
}

bool FunctionRva(const PeImage& image, const Value& value, std::uint32_t& rva)
{
    return ImageAddressOf(image, value, rva) && PeIsExecutable(image, rva);
}

bool ImageAddressOf(const PeImage& image, const Value& value, std::uint32_t& rva)
{
    if (value.kind == ValueKind::Address) {
        rva = static_cast<std::uint32_t>(value.number);
        return true;
    }
    return value.kind == ValueKind::Constant && ImageRva(image, static_cast<std::uint64_t>(value.number), rva);
}

bool ReadPointer(const PeImage& image, std::uint32_t rva, std::uint64_t& pointer)
{
    if (MachineFor(image.machine).pointerSize == 8) {
        return PeReadU64(image, rva, pointer);
    }
    std::uint32_t pointer32 = 0;
    const bool read = PeReadU32(image, rva, pointer32);
    pointer = pointer32;
    return read;
}

bool PointerAt(const PeImage& image, std::uint32_t rva, std::uint32_t& target)
{
    std::uint64_t pointer = 0;
    return ReadPointer(image, rva, pointer) && ImageRva(image, pointer, target);
}

bool ReadUnsigned(const PeImage& image, std::uint32_t rva, std::uint8_t size, std::uint64_t& value)
{
    std::size_t available = 0;
    const std::uint8_t* bytes = PeBytesAt(image, rva, available);
    if (bytes == nullptr || size == 0 || size > 8 || available < size) {
        return false;
    }
    value = 0;
    for (std::uint8_t i = size; i-- > 0;) {
        value = (value << 8U) | bytes[i];
    }
    return true;
}
