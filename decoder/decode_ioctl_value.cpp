#include "ioctl_decoder.h"

#include "field_name_lists.h"

#include <cwchar>

// Defined once from the lists, so that every decoding points at the same static texts.
const wchar_t* const AccessNames[4] = {AccessNameList[0], AccessNameList[1], AccessNameList[2], AccessNameList[3]};
const wchar_t* const MethodNames[4] = {MethodNameList[0], MethodNameList[1], MethodNameList[2], MethodNameList[3]};

void FormatHexField(std::uint32_t number, wchar_t (&buffer)[TextBufferLength])
{
#if defined(__MINGW32__)
    // With libstdc++, mingw's swprintf is its own ISO formatter, some 17 KiB of code in the
    // program; the C runtime's _snwprintf writes the same text, but leaves a text that fills
    // the buffer unterminated, so the last place is kept for the terminator.
    _snwprintf(buffer, TextBufferLength - 1, L"0x%X", static_cast<unsigned>(number));
    buffer[TextBufferLength - 1] = L'\0';
#else
    std::swprintf(buffer, TextBufferLength, L"0x%X", static_cast<unsigned>(number));
#endif
}

void DecodeIoctlValue(std::uint32_t value, IoctlFieldTexts& texts)
{
    const IoctlFields fields = SplitIoctlValue(value);
    if (fields.DeviceType >= 1 && fields.DeviceType <= DeviceTypeNameCount) {
        texts.Device = g_DeviceTypeNames[fields.DeviceType - 1];
    } else {
        FormatHexField(fields.DeviceType, texts.DeviceBuffer);
        texts.Device = texts.DeviceBuffer;
    }
    FormatHexField(fields.Function, texts.FunctionBuffer);
    texts.Function = texts.FunctionBuffer;
    texts.Access = AccessNames[fields.Access];
    texts.Method = MethodNames[fields.Method];
}
