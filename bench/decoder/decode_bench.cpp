// What one decode costs, against two floors: the bit split alone, and one call of the
// bounded wide formatting that each number text rests on.
#include "ioctl_decoder.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cwchar>
#include <iterator>

namespace {

// Codes as people meet them: named device types, numbered ones, vendor codes.
const wchar_t* const CodeMix[] = {
    L"2D1400",  L"70000",  L"90073",    L"22E01A", L"36C00F",   L"560000", L"2D0C10",   L"4D0008",
    L"0x74080", L"F0003C", L"80002008", L"370000", L"FFFFFFFF", L"41018",  L"0x220003", L"12.34",
};

void WholeDecode(benchmark::State& state)
{
    InitDeviceTypeNames();
    std::size_t next = 0;
    for (auto _ : state) {
        IoctlFieldTexts texts;
        DecodeIoctlValue(ParseIoctlText(CodeMix[next]), texts);
        benchmark::DoNotOptimize(texts.Device);
        benchmark::DoNotOptimize(texts.Function);
        benchmark::ClobberMemory();
        next = (next + 1) % std::size(CodeMix);
    }
}
BENCHMARK(WholeDecode);

void SplitAlone(benchmark::State& state)
{
    std::uint32_t value = 0x2D1400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        IoctlFields fields = SplitIoctlValue(value);
        benchmark::DoNotOptimize(fields);
        value += 0x10001;
    }
}
BENCHMARK(SplitAlone);

void OneHexFormatting(benchmark::State& state)
{
    wchar_t buffer[TextBufferLength];
    unsigned number = 0x500;
    for (auto _ : state) {
        benchmark::DoNotOptimize(number);
        std::swprintf(buffer, TextBufferLength, L"0x%X", number);
        benchmark::DoNotOptimize(buffer);
        number = (number + 1) & 0xFFF;
    }
}
BENCHMARK(OneHexFormatting);

}  // namespace

BENCHMARK_MAIN();
