// Figures for the Windows program, printed, never asserted: start-up to a ready dialog and
// peak working set against an empty dialog and against the program's template alone, Enter
// to the four fields set, and executable size with and without the icon images. Runs inside
// Wine's virtual desktop.
#include "program_session.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

constexpr int StartRuns = 15;
constexpr int DecodeRuns = 50;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct StartFigures {
    double milliseconds;
    SIZE_T peakWorkingSet;
};

// From CreateProcess to a visible dialog whose thread waits for input.
StartFigures StartOnce(const std::wstring& program)
{
    g_ProgramPath = program;
    LARGE_INTEGER start;
    LARGE_INTEGER ready;
    QueryPerformanceCounter(&start);
    ProgramSession session = StartProgram();
    WaitForInputIdle(session.process.hProcess, DefaultTimeoutMs);
    QueryPerformanceCounter(&ready);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(session.process.hProcess, &counters, sizeof counters);
    EndSession(session);
    return {Milliseconds(start, ready), counters.PeakWorkingSetSize};
}

BOOL CALLBACK AddIconSizeProc(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR lParam)
{
    *reinterpret_cast<DWORD*>(lParam) += SizeofResource(module, FindResourceW(module, name, type));
    return TRUE;
}

DWORD FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.nFileSizeLow;
}

void ReportSizes(const std::wstring& program, const std::wstring& empty)
{
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    DWORD iconBytes = 0;
    EnumResourceNamesW(module, RT_ICON, AddIconSizeProc, reinterpret_cast<LONG_PTR>(&iconBytes));
    FreeLibrary(module);
    const DWORD size = FileSize(program);
    std::printf("executable: %lu bytes; icon images %lu bytes; without them %lu bytes (%.1f KiB); "
                "empty dialog %lu bytes\n",
                size, iconBytes, size - iconBytes, (size - iconBytes) / 1024.0, FileSize(empty));
}

struct Baseline {
    const char* name;
    std::wstring path;
};

// Alternates the program with each baseline, so that drift in the machine hits all alike.
void ReportStartUp(const std::wstring& program, const std::vector<Baseline>& baselines)
{
    std::vector<double> programTimes;
    std::vector<std::vector<double>> baselineTimes(baselines.size());
    SIZE_T programPeak = 0;
    std::vector<SIZE_T> baselinePeaks(baselines.size());
    StartOnce(program);  // warms the prefix and the file cache
    for (int run = 0; run < StartRuns; ++run) {
        const StartFigures figures = StartOnce(program);
        programTimes.push_back(figures.milliseconds);
        programPeak = std::max(programPeak, figures.peakWorkingSet);
        for (std::size_t i = 0; i < baselines.size(); ++i) {
            const StartFigures baseline = StartOnce(baselines[i].path);
            baselineTimes[i].push_back(baseline.milliseconds);
            baselinePeaks[i] = std::max(baselinePeaks[i], baseline.peakWorkingSet);
        }
    }
    const double programMedian = Median(programTimes);
    std::printf("start-up to a ready dialog, median of %d alternating runs: program %.1f ms\n", StartRuns,
                programMedian);
    std::printf("peak working set: program %llu KiB\n", static_cast<unsigned long long>(programPeak / 1024));
    for (std::size_t i = 0; i < baselines.size(); ++i) {
        const double median = Median(baselineTimes[i]);
        std::printf("  against %s: start-up %.1f ms, ratio %.3f; peak working set %llu KiB, ratio %.3f\n",
                    baselines[i].name, median, programMedian / median,
                    static_cast<unsigned long long>(baselinePeaks[i] / 1024),
                    static_cast<double>(programPeak) / static_cast<double>(baselinePeaks[i]));
    }
}

constexpr int ResultFields[] = {IDC_DEVICE, IDC_FUNCTION, IDC_ACCESS, IDC_METHOD};

bool AllFieldsSet(HWND dialog)
{
    return std::none_of(std::begin(ResultFields), std::end(ResultFields),
                        [dialog](int id) { return ItemText(dialog, id).empty(); });
}

void ReportDecode(const std::wstring& program)
{
    g_ProgramPath = program;
    ProgramSession session = StartProgram();
    FocusEntryField(session);
    TypeText(L"2D1400");
    WaitFor([&] { return ItemText(session.dialog, IDC_VALUE) == L"2D1400"; });
    std::vector<double> times;
    for (int run = 0; run < DecodeRuns; ++run) {
        for (int id : ResultFields) {
            SetDlgItemTextW(session.dialog, id, L"");
        }
        LARGE_INTEGER start;
        LARGE_INTEGER done;
        QueryPerformanceCounter(&start);
        PressKey(VK_RETURN);
        // Spins rather than sleeps, which would round the figure up to the timer's tick.
        const ULONGLONG deadline = GetTickCount64() + DefaultTimeoutMs;
        while (!AllFieldsSet(session.dialog) && GetTickCount64() < deadline) {
        }
        QueryPerformanceCounter(&done);
        times.push_back(Milliseconds(start, done));
    }
    EndSession(session);
    std::printf("Enter to the four fields set, median of %d: %.2f ms\n", DecodeRuns, Median(times));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: dialog_bench PROGRAM EMPTY-DIALOG TEMPLATE-DIALOG STATUS-FILE\n");
        return 2;
    }
    ReportSizes(argv[1], argv[2]);
    ReportStartUp(argv[1], {{"an empty dialog", argv[2]}, {"the program's template alone", argv[3]}});
    ReportDecode(argv[1]);
    const int status = testing::UnitTest::GetInstance()->Failed() ? 1 : 0;
    return ReportStatus(argv[4], status);
}
