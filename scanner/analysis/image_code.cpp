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
    if (value.kind == ValueKind::Address) {
        rva = static_cast<std::uint32_t>(value.number);
    } else if (value.kind != ValueKind::Constant || !ImageRva(image, static_cast<std::uint64_t>(value.number), rva)) {
        return false;
    }
    return PeIsExecutable(image, rva);
}
