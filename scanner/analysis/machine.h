// What the walk knows of each machine it reads: its registers, as the instruction adapter
// numbers them, and the calling convention Windows code follows on it. The walk reads these
// and never names a register or a convention itself.
#pragma once

#include "instructions/instruction.h"
#include "pe/pe_image.h"

#include <cstdint>
#include <initializer_list>

struct MachineDescription {
    DecodeMode mode;
    std::uint8_t pointerSize;
    std::uint8_t registerCount;  // general-purpose registers; register sets are bit masks of them
    std::uint8_t stackPointer;
    std::uint8_t framePointer;
    std::uint8_t linkRegister;  // RegisterNone when a call leaves the return address in memory
    std::uint8_t returnRegister;
    std::uint8_t argumentRegisterCount;
    std::uint8_t argumentRegisters[8];
    // Registers that carry arguments between functions of one image beyond the convention.
    std::uint8_t localArgumentRegisterCount;
    std::uint8_t localArgumentRegisters[3];
    // Where __fastcall puts its first arguments, when not where the convention does (the rest
    // go on the stack); the walk keeps them as local argument registers.
    std::uint8_t fastcallRegisterCount;
    std::uint8_t fastcallRegisters[2];
    std::uint32_t volatileRegisters;  // those a call may change
    std::uint32_t calleeSaved;
    bool returnAddressOnStack;  // at the stack pointer on entry
    bool calleePopsArguments;   // `ret n` takes the stack arguments off
    // Offset from the stack pointer at a call to the first stack argument.
    std::uint32_t firstStackArgument;
    // Code names the image's data by absolute, relocated addresses, and they are taken as such.
    bool absoluteAddresses;
    // Code reaches the image's data through a register it first loads with the address's page
    // (adrp), so that no one instruction names the place.
    bool pagedAddresses;
};

constexpr std::uint32_t RegisterSet(std::initializer_list<std::uint8_t> registers)
{
    std::uint32_t set = 0;
    for (const std::uint8_t reg : registers) {
        set |= 1U << reg;
    }
    return set;
}

constexpr MachineDescription DescribeX86()
{
    MachineDescription m{};
    m.mode = DecodeMode::X86;
    m.pointerSize = 4;                 // PE32: 32-bit pointers
    m.registerCount = 8;               // eax to edi; r8-r15 exist in 64-bit mode only
    m.stackPointer = RegisterSp;       // esp
    m.framePointer = RegisterBp;       // ebp, as enter/leave use it
    m.linkRegister = RegisterNone;     // call pushes the return address
    m.returnRegister = RegisterAx;     // eax (stdcall and cdecl alike)
    m.argumentRegisterCount = 0;       // stdcall and cdecl pass every argument on the stack
    m.localArgumentRegisterCount = 3;  // GCC's regparm for local functions: eax, edx, ecx
    m.localArgumentRegisters[0] = RegisterAx;
    m.localArgumentRegisters[1] = RegisterDx;
    m.localArgumentRegisters[2] = RegisterCx;
    m.fastcallRegisterCount = 2;  // __fastcall: ecx, edx (the kernel's Exf... list functions)
    m.fastcallRegisters[0] = RegisterCx;
    m.fastcallRegisters[1] = RegisterDx;
    m.volatileRegisters = RegisterSet({RegisterAx, RegisterCx, RegisterDx});        // stdcall/cdecl scratch
    m.calleeSaved = RegisterSet({RegisterBx, RegisterBp, RegisterSi, RegisterDi});  // stdcall/cdecl: ebx, ebp, esi, edi
    m.returnAddressOnStack = true;                                                  // call pushes it
    m.calleePopsArguments = true;  // stdcall's `ret n`, which the Windows API and drivers use
    m.firstStackArgument = 0;      // stdcall pushes argument 1 last
    m.absoluteAddresses = true;    // no RIP-relative form: globals are relocated absolutes
    return m;
}

constexpr MachineDescription DescribeX64()
{
    MachineDescription m{};
    m.mode = DecodeMode::X64;
    m.pointerSize = 8;              // PE32+: 64-bit pointers
    m.registerCount = 16;           // rax to r15
    m.stackPointer = RegisterSp;    // rsp
    m.framePointer = RegisterBp;    // rbp, when a function keeps a frame
    m.linkRegister = RegisterNone;  // call pushes the return address
    m.returnRegister = RegisterAx;  // rax (Microsoft x64 convention)
    m.argumentRegisterCount = 4;    // Microsoft x64: arguments 1-4 in rcx, rdx, r8, r9
    m.argumentRegisters[0] = RegisterCx;
    m.argumentRegisters[1] = RegisterDx;
    m.argumentRegisters[2] = RegisterR8;
    m.argumentRegisters[3] = RegisterR9;
    m.localArgumentRegisterCount = 0;  // local functions keep to the convention
    m.fastcallRegisterCount = 0;       // __fastcall is the convention itself
    m.volatileRegisters = RegisterSet({RegisterAx, RegisterCx, RegisterDx, RegisterR8, RegisterR9, RegisterR10,
                                       RegisterR11});  // Microsoft x64: rax, rcx, rdx, r8-r11
    m.calleeSaved = RegisterSet({RegisterBx, RegisterBp, RegisterSi, RegisterDi, RegisterR12, RegisterR13, RegisterR14,
                                 RegisterR15});  // Microsoft x64: rbx, rbp, rsi, rdi, r12-r15
    m.returnAddressOnStack = true;               // call pushes it
    m.calleePopsArguments = false;               // the caller owns the argument area
    m.firstStackArgument = 0x20;                 // Microsoft x64: the 0x20-byte home area of rcx-r9 first
    m.absoluteAddresses = false;                 // data is RIP-relative; an absolute address is not the image's
    return m;
}

// Microsoft's ARM64 ABI: the same structure layouts as x64, a link register in place of a
// return address on the stack.
constexpr MachineDescription DescribeArm64()
{
    MachineDescription m{};
    m.mode = DecodeMode::Arm64;
    m.pointerSize = 8;
    m.registerCount = Arm64RegisterCount;  // x0 to x30 and sp
    m.stackPointer = Arm64RegisterSp;
    m.framePointer = Arm64RegisterFp;  // x29
    m.linkRegister = Arm64RegisterLr;  // x30: bl leaves the return address there
    m.returnRegister = 0;              // x0
    m.argumentRegisterCount = 8;       // x0 to x7, the rest on the stack from [sp]
    for (std::uint8_t i = 0; i < 8; ++i) {
        m.argumentRegisters[i] = i;
    }
    m.localArgumentRegisterCount = 0;
    m.fastcallRegisterCount = 0;
    // x0-x17 (x16 and x17 the import thunks' scratch) and the link register; x18 is the
    // thread's environment block, which no call changes.
    m.volatileRegisters = ((1U << Arm64RegisterX18) - 1) | (1U << Arm64RegisterLr);
    m.calleeSaved = ((1U << Arm64RegisterFp) - 1) & ~((1U << 19) - 1);  // x19-x28
    m.returnAddressOnStack = false;
    m.calleePopsArguments = false;
    m.firstStackArgument = 0;
    m.absoluteAddresses = false;  // data is reached PC-relative, through adrp and adr
    m.pagedAddresses = true;
    return m;
}

constexpr MachineDescription MachineX86 = DescribeX86();
constexpr MachineDescription MachineX64 = DescribeX64();
constexpr MachineDescription MachineArm64 = DescribeArm64();

inline const MachineDescription& MachineFor(PeMachine machine)
{
    switch (machine) {
    case PeMachine::X64:
        return MachineX64;
    case PeMachine::Arm64:
        return MachineArm64;
    default:
        return MachineX86;
    }
}
