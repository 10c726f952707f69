// Figures for the Windows program, printed, never asserted: start-up to a ready dialog
// against an empty dialog, Enter to the four fields set, peak working set, and executable
// size with and without the icon images. Runs inside Wine's virtual desktop.
#include "program_session.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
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

void ReportStartUp(const std::wstring& program, const std::wstring& empty)
{
    std::vector<double> programTimes;
    std::vector<double> emptyTimes;
    SIZE_T programPeak = 0;
    SIZE_T emptyPeak = 0;
    StartOnce(program);  // warms the prefix and the file cache for both
    StartOnce(empty);
    for (int run = 0; run < StartRuns; ++run) {
        const StartFigures a = StartOnce(program);
        const StartFigures b = StartOnce(empty);
        programTimes.push_back(a.milliseconds);
        emptyTimes.push_back(b.milliseconds);
        programPeak = std::max(programPeak, a.peakWorkingSet);
        emptyPeak = std::max(emptyPeak, b.peakWorkingSet);
    }
    const double programMedian = Median(programTimes);
    const double emptyMedian = Median(emptyTimes);
    std::printf("start-up to a ready dialog, median of %d alternating runs: program %.1f ms, empty dialog %.1f ms, "
                "ratio %.3f\n",
                StartRuns, programMedian, emptyMedian, programMedian / emptyMedian);
    std::printf("peak working set: program %llu KiB, empty dialog %llu KiB, ratio %.3f\n",
                static_cast<unsigned long long>(programPeak / 1024), static_cast<unsigned long long>(emptyPeak / 1024),
                static_cast<double>(programPeak) / static_cast<double>(emptyPeak));
}

bool AllFieldsSet(HWND dialog)
{
    for (int id : {IDC_DEVICE, IDC_FUNCTION, IDC_ACCESS, IDC_METHOD}) {
        if (ItemText(dialog, id).empty()) {
            return false;
        }
    }
    return true;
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
        for (int id : {IDC_DEVICE, IDC_FUNCTION, IDC_ACCESS, IDC_METHOD}) {
            SetDlgItemTextW(session.dialog, id, L"");
        }
        LARGE_INTEGER start;
        LARGE_INTEGER done;
        QueryPerformanceCounter(&start);
        PressKey(VK_RETURN);
        while (!AllFieldsSet(session.dialog)) {
        }
        QueryPerformanceCounter(&done);
        times.push_back(Milliseconds(start, done));
    }
    EndSession(session);
    std::printf("Enter to the four fields set, median of %d: %.2f ms\n", DecodeRuns, Median(times));
}

}  // namespace

// Arguments: PROGRAM EMPTY-DIALOG STATUS-FILE.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dialog_bench PROGRAM EMPTY-DIALOG STATUS-FILE\n");
        return 2;
    }
    ReportSizes(argv[1], argv[2]);
    ReportStartUp(argv[1], argv[2]);
    ReportDecode(argv[1]);
    const int status = testing::UnitTest::GetInstance()->Failed() ? 1 : 0;
    if (std::FILE* file = _wfopen(argv[3], L"w")) {
        std::fprintf(file, "%d\n", status);
        std::fclose(file);
    }
    return status;
}
