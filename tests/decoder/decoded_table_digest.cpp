// Decodes a large fixed set of texts and prints one digest of every input and result, so
// that builds for different platforms can be compared by that line alone. With --list it
// prints every row instead, for finding where two platforms part.
#include "ioctl_decoder.h"
#include "next_random.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

bool g_List = false;
std::uint64_t g_Digest = 14695981039346656037ULL;  // FNV-1a 64

void AddUnit(std::uint32_t unit)
{
    g_Digest = (g_Digest ^ unit) * 1099511628211ULL;
}

void AddText(const wchar_t* text)
{
    for (; *text != 0; ++text) {
        AddUnit(static_cast<std::uint32_t>(*text));
        if (g_List) {
            const bool printable = *text >= 0x20 && *text < 0x7F;
            std::printf(printable ? "%c" : "\\u%04X", static_cast<unsigned>(*text));
        }
    }
    AddUnit(0);
    if (g_List) {
        std::printf("\t");
    }
}

void AddRow(const wchar_t* input)
{
    IoctlFieldTexts texts;
    DecodeIoctlValue(ParseIoctlText(input), texts);
    for (const wchar_t* text : {input, texts.Device, texts.Function, texts.Access, texts.Method}) {
        AddText(text);
    }
    if (g_List) {
        std::printf("\n");
    }
}

// Every 16-bit character alone, before a digit and after one: catches any platform that
// takes a character outside ASCII for a blank, a sign or a digit.
void AddEveryCharacter()
{
    for (std::uint32_t c = 1; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<wchar_t>(c);
        const wchar_t alone[] = {unit, 0};
        const wchar_t before[] = {unit, L'7', 0};
        const wchar_t after[] = {L'7', unit, L'1', 0};
        AddRow(alone);
        AddRow(before);
        AddRow(after);
    }
}

// Random texts of up to 12 characters over the characters that matter to the conversion.
void AddRandomTexts()
{
    const wchar_t alphabet[] = L"0123456789abcdefABCDEFxX+- \t.gG\u00A0\u3000\uFF11";
    const std::size_t alphabetLength = sizeof alphabet / sizeof alphabet[0] - 1;
    std::uint32_t state = 2463534242U;
    for (int row = 0; row < 50000; ++row) {
        wchar_t text[13] = {};
        const std::uint32_t length = NextRandom(state) % 13;
        for (std::uint32_t i = 0; i < length; ++i) {
            text[i] = alphabet[NextRandom(state) % alphabetLength];
        }
        AddRow(text);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    g_List = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    InitDeviceTypeNames();
    AddEveryCharacter();
    AddRandomTexts();
    if (!g_List) {
        std::printf("digest %016llx\n", static_cast<unsigned long long>(g_Digest));
    }
    return 0;
}
