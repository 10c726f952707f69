// The command-line companion's pieces: strict input, the newer device types, encoding,
// output lines, and the command itself. Everything the decoder already does comes from it.
#pragma once

#include "known_codes/known_codes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The name of a device type without its FILE_DEVICE_ prefix: the decoder's 54, those later
// SDKs define up to LastNamedDeviceType, and UsbScanDeviceType; null for the gaps and the
// rest. Needs InitDeviceTypeNames to have run.
const wchar_t* DeviceTypeName(std::uint16_t deviceType);
constexpr std::uint16_t LastNamedDeviceType = 0x65;
// The vendor range's (0x8000 up) one public name, which the headers give the still imaging
// driver's type.
constexpr std::uint16_t UsbScanDeviceType = 0x8000;

// The named device type after type, in type order; 0 after the last. 0 gives the first.
std::uint16_t NextNamedDeviceType(std::uint16_t type);

// 1 or 0, for arithmetic that stands in for a branch the processor would mispredict.
constexpr unsigned OneIf(bool condition)
{
    return condition ? 1U : 0U;
}

enum class CodeText { Code, NotACode, Over32Bits };

// Exactly 1 to 8 hexadecimal digits with an optional 0x or 0X prefix or h or H suffix, and
// blanks (space, tab, carriage return) around them. The digits may also be a debugger's
// 64-bit register, 16 digits with an optional backtick in the middle, whose upper half
// must then be zero. Anything else is refused.
CodeText ParseStrictCode(std::string_view text, std::uint32_t& code);

// Input quoted for a message, in ASCII and cut to its first characters, so that no input
// can reach a terminal raw.
std::string Quoted(std::string_view text);

// Builds a code from its four fields, each a name or a number, as CTL_CODE does. On a
// refusal, false and a message naming the field and what it takes.
bool EncodeIoctlCode(const std::string_view (&fields)[4], std::uint32_t& code, std::string& error);

// Room enough for the longest output line of either form: the fields take under 300
// characters, the names of a code at most NamesCapacity, and the copy of the last name
// NameCopyLength beyond its end.
constexpr std::size_t LineCapacity = 384 + NamesCapacity + NameCopyLength;

// "0x" and all eight digits of a code; "0x" and the digits of a field of 16 bits or fewer
// without leading zeros, as "0x%X" writes them. Each returns the end of what it wrote, and
// the field's writes four digits whatever it keeps: there must be room for six bytes.
char* AppendCodeHex(char* out, std::uint32_t code);
char* AppendFieldHex(char* out, std::uint32_t field);

// Prepares the names the output lines copy; after InitDeviceTypeNames, before any line.
void InitOutputNames();

// One output line for a code, ending in a line feed; returns its length. The code line is
// the code alone, as encode prints it.
std::size_t FormatTextLine(std::uint32_t code, char* line);
std::size_t FormatJsonLine(std::uint32_t code, char* line);
std::size_t FormatCodeLine(std::uint32_t code, char* line);

// The whole command: arguments, standard input and output as file descriptors. Returns the
// exit status (session.h).
int RunIoctlCode(int argc, const char* const* argv, int input, int output, int errors);
