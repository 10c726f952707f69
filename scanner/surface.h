// How a program reaches a driver: the device objects it creates, the names and links a program
// opens them by, the device interfaces it registers, and the security descriptors it gives.
// Every fact carries the instructions that establish it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a name's text is known.
enum class TextForm {
    None,      // no text was given (an unnamed device, no descriptor)
    Constant,  // the text itself
    Pattern,   // formatted at run time: the format, with its conversions (%d) kept
    Unknown,   // given, but not from anything the walk could follow
};

struct SurfaceText {
    TextForm form = TextForm::None;
    // For Constant and Pattern, the UTF-16 units the image holds, well formed or not (an ANSI
    // text's bytes above 0x7F as U+FFFD, since its code page is not known)
    std::u16string text;
    std::vector<std::uint64_t> sites;  // where the text was made, then where it was handed over
};

// A number an argument gave, when it was a constant; not given when no call set it (a framework
// device's, whose default then applies).
struct SurfaceNumber {
    bool given = false;
    bool known = false;
    std::uint32_t value = 0;
};

struct SurfaceDevice {
    std::string creator;  // the function that created it: IoCreateDevice, WdfDeviceCreate, ...
    SurfaceText name;
    SurfaceNumber deviceType;
    SurfaceNumber characteristics;
    SurfaceNumber exclusive;  // 0 or 1
    SurfaceText security;     // the SDDL text of its security descriptor; None when none was given
    std::uint64_t site = 0;   // the creating call
};

struct SurfaceLink {
    std::string creator;  // IoCreateSymbolicLink, IoCreateUnprotectedSymbolicLink, WdfDeviceCreateSymbolicLink
    SurfaceText link;
    SurfaceText target;    // the device's name; for the framework's, the device created before it
    std::u16string opens;  // the path a program opens (\\.\X), when the link is in the DOS devices' name space
    std::uint64_t site = 0;
};

struct SurfaceInterface {
    std::string creator;  // IoRegisterDeviceInterface, WdfDeviceCreateDeviceInterface
    std::string guid;     // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; empty when not known
    SurfaceText reference;
    std::uint64_t site = 0;
};

// A path the image opens (a program's CreateFileW(L"\\\\.\\X", ...)).
struct SurfaceOpen {
    std::string creator;  // CreateFileW, CreateFileA
    SurfaceText path;
    std::uint64_t site = 0;
};

enum class BufferSide : std::uint8_t { Input, Output };
enum class LengthRule : std::uint8_t { AtLeast, AtMost, Exactly };

// A length a handler insists on before it serves a code: where the request's buffer is not so
// long, the handler fails the request (or the framework does, for the minimum size a handler
// asks a buffer of).
struct LengthCheck {
    std::uint32_t code;
    BufferSide buffer;
    LengthRule rule;
    std::uint64_t length;
    // Where the length was read, compared and branched on, and the calls that handed it to the
    // helper that checks it; for a framework buffer, the call that asks for it
    std::vector<std::uint64_t> sites;
};

// CTL_CODE's transfer type, a code's low two bits, and METHOD_NEITHER, whose handler receives the
// caller's own addresses as they are.
constexpr std::uint32_t TransferTypeBits = 3;
constexpr std::uint32_t MethodNeither = 3;

// What a METHOD_NEITHER handler does with a caller's address it receives as it is (the input's
// Type3InputBuffer, the output's UserBuffer): whether every path that reads or writes through
// it probed it first.
struct PointerUse {
    std::uint32_t code;
    BufferSide buffer;
    bool probed;
    std::vector<std::uint64_t> sites;   // where the address was read, and where it was used
    std::vector<std::uint64_t> probes;  // the probes of the address on the code's paths
};

struct ScanSurface {
    std::vector<SurfaceDevice> devices;
    std::vector<SurfaceLink> links;
    std::vector<SurfaceInterface> interfaces;
    std::vector<SurfaceOpen> opens;
    std::vector<LengthCheck> lengths;  // by code, then buffer, rule and length
    // False when a compare of a length could not be tied to its codes or its failing side: a
    // code with no check listed may then still have one.
    bool lengthsComplete = true;
    std::vector<PointerUse> pointers;  // by code, then buffer; one used unprobed first
};

const char* TextFormName(TextForm form);      // "none", "constant", "pattern", "unknown"
const char* BufferSideName(BufferSide side);  // "input", "output"
const char* LengthRuleName(LengthRule rule);  // "at_least", "at_most", "exactly"
