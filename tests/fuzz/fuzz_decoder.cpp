// Fuzz target: any wide text of up to 259 characters decodes without fault into four
// terminated texts of the allowed forms, and ASCII text converts as a plain reading of the
// conversion rules says.
#include "ioctl_decoder.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_decoder: %s\n", what);
        std::abort();
    }
}

// Bytes below 0x80 are characters as they stand, which keeps ASCII inputs dense; a byte
// from 0x80 up takes the next two bytes as one 16-bit character.
std::size_t ToWideText(const std::uint8_t* data, std::size_t size, wchar_t (&text)[TextBufferLength])
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < size && length < TextBufferLength - 1; ++i) {
        if (data[i] < 0x80) {
            text[length++] = static_cast<wchar_t>(data[i]);
        } else if (i + 2 < size) {
            text[length++] = static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        }
    }
    text[length] = 0;
    return length;
}

// Skip blanks; take one sign; take 0x before a digit; read the digits; negate for a minus;
// more than 32 bits of digits saturates.
std::uint32_t ReferenceParse(const std::string& text)
{
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) {
        return 0;
    }
    const bool minus = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') {
        ++i;
    }
    const auto isDigit = [&text](std::size_t at) {
        return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0;
    };
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        if (isDigit(i + 2)) {
            i += 2;
        }
    }
    std::string digits;
    for (; isDigit(i); ++i) {
        if (!digits.empty() || text[i] != '0') {
            digits += text[i];
        }
    }
    if (digits.size() > 8) {
        return 0xFFFFFFFF;
    }
    const auto value = static_cast<std::uint32_t>(digits.empty() ? 0 : std::stoul(digits, nullptr, 16));
    return minus ? 0U - value : value;
}

bool IsHexTextOf(const wchar_t* text, unsigned number)
{
    wchar_t expected[16] = L"0x";
    wchar_t reversed[8];
    int count = 0;
    do {
        reversed[count++] = L"0123456789ABCDEF"[number % 16];
        number /= 16;
    } while (number != 0);
    for (int i = 0; i < count; ++i) {
        expected[2 + i] = reversed[count - 1 - i];
    }
    expected[2 + count] = 0;
    return std::wcscmp(text, expected) == 0;
}

bool IsTerminated(const wchar_t (&buffer)[TextBufferLength])
{
    return std::wmemchr(buffer, 0, TextBufferLength) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitDeviceTypeNames(), true);
    (void)initialised;

    wchar_t text[TextBufferLength];
    const std::size_t length = ToWideText(data, size, text);
    const std::uint32_t value = ParseIoctlText(text);

    std::string ascii;
    for (std::size_t i = 0; i < length && text[i] < 0x80; ++i) {
        ascii += static_cast<char>(text[i]);
    }
    if (ascii.size() == length) {
        Require(value == ReferenceParse(ascii), "ParseIoctlText differs from the reference");
    }

    IoctlFieldTexts texts;
    DecodeIoctlValue(value, texts);
    const IoctlFields fields = SplitIoctlValue(value);
    Require(IsTerminated(texts.DeviceBuffer) && IsTerminated(texts.FunctionBuffer), "unterminated buffer");
    if (fields.DeviceType >= 1 && fields.DeviceType <= DeviceTypeNameCount) {
        Require(texts.Device == g_DeviceTypeNames[fields.DeviceType - 1], "device name is not the table's");
    } else {
        Require(IsHexTextOf(texts.Device, fields.DeviceType), "device number text is malformed");
    }
    Require(IsHexTextOf(texts.Function, fields.Function), "function text is malformed");
    Require(texts.Access == AccessNames[fields.Access], "access name is not the list's");
    Require(texts.Method == MethodNames[fields.Method], "method name is not the list's");
    return 0;
}
