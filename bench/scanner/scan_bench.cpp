// The scanner's speed on real binaries, side by side with x86_64-w64-mingw32-objdump -d over the
// same files in the same run: every PE file of a folder (Wine's x64 PE folder by default), on
// every core, and each of its drivers alone; then the fixture drivers clang builds for x64 and
// for ARM64 (FIXTURES, build/fixtures by default), each alone, side by side. Prints figures;
// never fails on time.
// Usage: scan_bench [FOLDER [FIXTURES]]
#include "scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const DefaultFolder = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
const char* const Objdump = "x86_64-w64-mingw32-objdump";
// Scans of each driver for its median: enough to steady the figure, few enough to be quick.
constexpr int DriverRounds = 21;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    return static_cast<bool>(file);
}

struct Totals {
    std::atomic<std::size_t> images{0};
    std::atomic<std::size_t> refused{0};
    std::atomic<std::size_t> findings{0};
    std::atomic<std::uint64_t> bytes{0};
};

// A file's bytes for one scan: mapped read-only (what the command does; memory is the pages the
// scan touches) or read into the worker's buffer (no unmap, which on many cores costs every
// core's TLB per file).
struct FileBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    void* mapped = nullptr;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    FileBytes(const std::string& path, bool map, std::vector<std::uint8_t>& buffer)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size > 0) {
            const auto length = static_cast<std::size_t>(info.st_size);
            if (map) {
                mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
                if (mapped != MAP_FAILED) {
                    data = static_cast<const std::uint8_t*>(mapped);
                    size = length;
                } else {
                    mapped = nullptr;
                }
            } else {
                buffer.resize(length);
                if (pread(fd, buffer.data(), length, 0) == static_cast<ssize_t>(length)) {
                    data = buffer.data();
                    size = length;
                }
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    ~FileBytes()
    {
        if (mapped != nullptr) {
            munmap(mapped, size);
        }
    }
};

// Each worker takes the next file, scans it and lets it go: memory stays one file per worker
// whatever the number of files.
void ScanWorker(const std::vector<std::string>& files, bool map, std::atomic<std::size_t>& next, Totals& totals)
{
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = next++; i < files.size(); i = next++) {
        const FileBytes file(files[i], map, buffer);
        if (file.data == nullptr) {
            continue;
        }
        totals.bytes += file.size;
        PeImage image;
        PeError error;
        if (!LoadPeImage(file.data, file.size, image, error)) {
            ++totals.refused;
            continue;
        }
        ++totals.images;
        totals.findings += ScanImage(image).findings.size();
    }
}

// One thread maps the files; several read them.
double ScanAll(const std::vector<std::string>& files, unsigned threads, Totals& totals)
{
    const bool map = threads == 1;
    std::atomic<std::size_t> next{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(ScanWorker, std::cref(files), map, std::ref(next), std::ref(totals));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return Seconds(start);
}

// objdump -d of every file, as many at once as there are threads, output discarded.
double ObjdumpAll(const std::vector<std::string>& files, unsigned threads)
{
    // The children must not inherit (and flush again) what this process has still buffered.
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    std::size_t running = 0;
    for (const std::string& file : files) {
        if (running == threads) {
            wait(nullptr);
            --running;
        }
        const pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execlp(Objdump, Objdump, "-d", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (child > 0) {
            ++running;
        }
    }
    while (running > 0) {
        wait(nullptr);
        --running;
    }
    return Seconds(start);
}

double MedianDriverMs(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    PeImage image;
    PeError error;
    if (!ReadWhole(path, bytes) || !LoadPeImage(bytes.data(), bytes.size(), image, error)) {
        return -1;
    }
    std::vector<double> times;
    for (int round = 0; round < DriverRounds; ++round) {
        const Clock::time_point start = Clock::now();
        const ScanResult result = ScanImage(image);
        times.push_back(Seconds(start) * 1000);
        if (result.findings.size() == static_cast<std::size_t>(-1)) {
            std::printf("unreachable\n");
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each driver alone, the median of its scans, and over the drivers their median and maximum.
void PrintDriverTimes(const std::string& what, const std::vector<std::string>& drivers)
{
    std::vector<double> sorted;
    for (const std::string& driver : drivers) {
        const double ms = MedianDriverMs(driver);
        if (ms >= 0) {
            sorted.push_back(ms);
        }
    }
    if (sorted.empty()) {
        std::printf("%s: none found\n", what.c_str());
        return;
    }
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s: median of %d scans each; over the %zu drivers median %.3f ms, max %.3f ms\n", what.c_str(),
                DriverRounds, sorted.size(), sorted[sorted.size() / 2], sorted.back());
}

// The fixture drivers one build of the C fixtures made: NAME.COMPILER-MACHINE-LEVEL.sys.
std::vector<std::string> FixtureDrivers(const std::string& folder, const std::string& build)
{
    std::vector<std::string> drivers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension() == ".sys" && name.find(build) != std::string::npos) {
            drivers.push_back(entry.path().string());
        }
    }
    std::sort(drivers.begin(), drivers.end());
    return drivers;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : DefaultFolder;
    std::vector<std::string> files;
    std::vector<std::string> drivers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().string());
            if (entry.path().extension() == ".sys") {
                drivers.push_back(entry.path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(drivers.begin(), drivers.end());
    if (files.empty()) {
        std::printf("scan_bench: no files in %s (tools/install-deps installs Wine's PE files)\n", folder.c_str());
        return 0;
    }
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    std::printf("%s: %zu files, %zu drivers; %u cores\n", folder.c_str(), files.size(), drivers.size(), cores);

    // Memory that does not grow with the number of files: the peak after one pass over the
    // folder on one thread and after a second pass, in the same process, before any other run.
    Totals single;
    const double singleSeconds = ScanAll(files, 1, single);
    const long rssOnce = PeakRssKb();
    Totals again;
    ScanAll(files, 1, again);
    const long rssTwice = PeakRssKb();
    // On all cores the largest files go first, so that none is left running alone at the end.
    std::vector<std::string> bySize = files;
    std::stable_sort(bySize.begin(), bySize.end(), [](const std::string& a, const std::string& b) {
        std::error_code ignored;
        return std::filesystem::file_size(a, ignored) > std::filesystem::file_size(b, ignored);
    });
    Totals totals;
    const double scanSeconds = ScanAll(bySize, cores, totals);
    const double megabytes = static_cast<double>(totals.bytes.load()) / 1e6;
    std::printf(
        "scan, %u threads (files read): %.3f s, %.0f files/s, %.0f MB/s (%zu images, %zu refused, %zu findings)\n",
        cores, scanSeconds, static_cast<double>(files.size()) / scanSeconds, megabytes / scanSeconds,
        totals.images.load(), totals.refused.load(), totals.findings.load());
    std::printf("scan, 1 thread (files mapped):   %.3f s, %.0f files/s, %.0f MB/s\n", singleSeconds,
                static_cast<double>(files.size()) / singleSeconds, megabytes / singleSeconds);
    std::printf("peak RSS, one thread: %ld KiB after the folder once, %ld KiB after it twice\n", rssOnce, rssTwice);

    PrintDriverTimes("drivers", drivers);

    const double objdumpSeconds = ObjdumpAll(files, cores);
    std::printf("objdump -d, %u at once: %.3f s, %.0f files/s, %.0f MB/s; scan %.1f times as fast on %u cores\n", cores,
                objdumpSeconds, static_cast<double>(files.size()) / objdumpSeconds, megabytes / objdumpSeconds,
                objdumpSeconds / scanSeconds, cores);
    const double objdumpSingle = ObjdumpAll(files, 1);
    std::printf("objdump -d, one at a time: %.3f s; scan %.1f times as fast on one core\n", objdumpSingle,
                objdumpSingle / singleSeconds);
    const double objdumpDrivers = ObjdumpAll(drivers, 1);
    const Clock::time_point driversStart = Clock::now();
    Totals driverTotals;
    ScanAll(drivers, 1, driverTotals);
    const double scanDrivers = Seconds(driversStart);
    std::printf("the %zu drivers, one core: scan %.3f s, objdump -d %.3f s (%.1f times)\n", drivers.size(), scanDrivers,
                objdumpDrivers, objdumpDrivers / scanDrivers);

    const std::string fixtures = argc > 2 ? argv[2] : "build/fixtures";
    for (const char* machine : {"x64", "arm64"}) {
        PrintDriverTimes("fixture drivers, clang for " + std::string(machine),
                         FixtureDrivers(fixtures, ".clang-" + std::string(machine) + "-"));
    }
    return 0;
}
