#include "commands/context.h"

#include "files/file_walk.h"
#include "files/mapped_file.h"
#include "output/scan_lines.h"
#include "scan.h"
#include "text/quoted.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What scanning one file gave, kept until every file before it has been written.
struct FileReport {
    std::string lines;
    std::vector<std::string> messages;
    bool refused;
    bool skipped;  // not a PE image, or for another machine, in a directory
};

struct FileJob {
    std::size_t index;
    std::string path;
    bool named;  // given as an argument, so refused outright rather than skipped
};

// Workers take jobs and leave reports; the command's own thread lists the files and writes
// the reports in the order of the files, so the output is the same whatever the threads.
struct ScanQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<FileJob> jobs;  // next job at the back
    std::map<std::size_t, FileReport> reports;
    bool listed;  // no more jobs will come
};

// Files listed ahead of the one being written, at most: memory stays flat with a long list.
constexpr std::size_t JobsAhead = 256;

bool IsSkippable(const PeError& error)
{
    const std::string_view reason = error.reason;
    return reason == "not a PE image" || reason.substr(0, 19) == "for another machine";
}

FileReport ScanFile(const FileJob& job, bool json, bool nameFiles, std::vector<std::uint8_t>& buffer)
{
    FileReport report{{}, {}, false, false};
    MappedFile file{};
    if (const int error = MapFile(job.path, file, buffer); error != 0) {
        report.messages.push_back(Quoted(job.path) + ": " + MapErrorText(error));
        report.refused = true;
        return report;
    }
    PeImage image{};
    PeError error{};
    if (!LoadPeImage(file.bytes, file.size, image, error)) {
        if (!job.named && IsSkippable(error)) {
            report.skipped = true;
        } else {
            report.messages.push_back(Quoted(job.path) + ": " + error.reason + " (at file offset " +
                                      std::to_string(error.offset) + ")");
            report.refused = true;
        }
        UnmapFile(file);
        return report;
    }
    const ScanResult result = ScanImage(image);
    for (const ScanFinding& finding : result.findings) {
        report.lines += json ? ScanJsonLine(finding, job.path) : ScanTextLine(finding, nameFiles ? job.path : "");
    }
    for (const std::string& note : result.notes) {
        report.messages.push_back(Quoted(job.path) + ": " + note);
    }
    if (result.findings.empty()) {
        report.messages.push_back(Quoted(job.path) + ": " +
                                  (result.nothingFound.empty() ? "no control codes found" : result.nothingFound));
    }
    UnmapFile(file);
    return report;
}

void Work(ScanQueue& queue, bool json, bool nameFiles)
{
    std::vector<std::uint8_t> buffer;  // each worker's, for the small files it reads
    for (;;) {
        FileJob job;
        {
            std::unique_lock<std::mutex> held(queue.lock);
            queue.changed.wait(held, [&queue] { return !queue.jobs.empty() || queue.listed; });
            if (queue.jobs.empty()) {
                return;
            }
            job = std::move(queue.jobs.back());
            queue.jobs.pop_back();
        }
        FileReport report = ScanFile(job, json, nameFiles, buffer);
        {
            const std::lock_guard<std::mutex> held(queue.lock);
            queue.reports.emplace(job.index, std::move(report));
        }
        queue.changed.notify_all();
    }
}

struct Writer {
    Context& context;
    ScanQueue& queue;
    std::size_t nextToWrite;
    std::size_t listedCount;
    std::size_t skipped;  // in the directory being walked
};

void WriteReport(Writer& writer, const FileReport& report)
{
    WriteOutput(writer.context.streams, report.lines);
    for (const std::string& message : report.messages) {
        WriteMessage(writer.context.streams, message);
    }
    writer.context.refused = writer.context.refused || report.refused;
    writer.skipped += report.skipped ? 1 : 0;
}

// Writes the reports that are ready in order; waits while the list is too far ahead, or
// until all are written when drain is set.
void WriteReady(Writer& writer, bool drain)
{
    std::unique_lock<std::mutex> held(writer.queue.lock);
    for (;;) {
        const auto ready = writer.queue.reports.find(writer.nextToWrite);
        if (ready != writer.queue.reports.end()) {
            const FileReport report = std::move(ready->second);
            writer.queue.reports.erase(ready);
            ++writer.nextToWrite;
            held.unlock();
            WriteReport(writer, report);
            held.lock();
            continue;
        }
        const bool behind = writer.listedCount - writer.nextToWrite >= JobsAhead;
        if ((!drain && !behind) || writer.nextToWrite == writer.listedCount) {
            return;
        }
        writer.queue.changed.wait(held);
    }
}

void List(Writer& writer, std::string path, bool named)
{
    WriteReady(writer, false);
    {
        const std::lock_guard<std::mutex> held(writer.queue.lock);
        writer.queue.jobs.insert(writer.queue.jobs.begin(), FileJob{writer.listedCount++, std::move(path), named});
    }
    writer.queue.changed.notify_all();
}

// Every file below a directory; those that are not images for x86 or x64 are counted, not
// reported one by one.
void ListDirectory(Writer& writer, const std::string& directory)
{
    FileWalk walk;
    StartFileWalk(walk, directory);
    std::string path;
    std::string problem;
    for (WalkStep step; (step = NextWalkStep(walk, path, problem)) != WalkStep::Done;) {
        if (step == WalkStep::Problem) {
            WriteReady(writer, true);
            WriteMessage(writer.context.streams, problem);
            writer.context.refused = true;
        } else {
            List(writer, path, false);
        }
    }
    WriteReady(writer, true);
    if (writer.skipped > 0) {
        WriteMessage(writer.context.streams, Quoted(directory) + ": " + std::to_string(writer.skipped) +
                                                 (writer.skipped == 1 ? " file" : " files") +
                                                 " skipped, not PE images for x86 or x64");
    }
    writer.skipped = 0;
}

// One thread a processor, or as many as IOCTL_CODE_JOBS says (1 to 64).
unsigned ThreadCount()
{
    const char* jobs = std::getenv("IOCTL_CODE_JOBS");
    if (jobs != nullptr) {
        char* end = nullptr;
        const unsigned long count = std::strtoul(jobs, &end, 10);
        if (end != jobs && *end == '\0' && count >= 1) {
            return static_cast<unsigned>(std::min(count, 64UL));
        }
    }
    return std::clamp(std::thread::hardware_concurrency(), 1U, 64U);
}

}  // namespace

void RunScan(Context& context, const Words& paths)
{
    bool nameFiles = paths.size() > 1;
    for (std::string_view path : paths) {
        nameFiles = nameFiles || IsDirectory(std::string(path));
    }
    ScanQueue queue;
    queue.listed = false;
    const unsigned threads = ThreadCount();
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back(Work, std::ref(queue), HasOption(context, JsonOption), nameFiles);
    }
    Writer writer{context, queue, 0, 0, 0};
    for (std::string_view path : paths) {
        if (IsDirectory(std::string(path))) {
            ListDirectory(writer, std::string(path));
        } else {
            List(writer, std::string(path), true);
        }
    }
    {
        const std::lock_guard<std::mutex> held(queue.lock);
        queue.listed = true;
    }
    queue.changed.notify_all();
    WriteReady(writer, true);
    for (std::thread& worker : workers) {
        worker.join();
    }
}
