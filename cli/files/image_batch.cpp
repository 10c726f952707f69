#include "files/image_batch.h"

#include "files/file_walk.h"
#include "files/mapped_file.h"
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
    std::string path;
    std::string lines;
    std::vector<std::string> messages;
    bool refused;
    bool skipped;       // not a PE image, or for another machine, in a directory
    bool nothingFound;  // an image in which no code was found
    bool incomplete;    // a walk was cut short by a limit, or met what it could not follow
    ScanResult result;
};

struct FileJob {
    std::size_t index;
    std::string path;
    bool named;  // given as an argument, so refused outright rather than skipped
};

// Workers take jobs and leave reports; the command's own thread lists the files and writes
// the reports in the order of the files, so the output is the same whatever the threads.
struct BatchQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<FileJob> jobs;  // next job at the back
    std::map<std::size_t, FileReport> reports;
    bool listed;  // no more jobs will come
};

// Files listed ahead of the one being written, at most: memory stays flat with a long list.
constexpr std::size_t JobsAhead = 256;

struct WorkSettings {
    BatchSettings batch;
    ImageReporter reporter;
};

FileReport ReportImageFile(const FileJob& job, const WorkSettings& settings, const MappedFile& file)
{
    FileReport report{job.path, {}, {}, false, false, false, false, {}};
    PeImage image{};
    PeError error{};
    if (!LoadPeImage(file.bytes, file.size, image, error)) {
        if (!job.named && error.kind != PeErrorKind::Malformed) {
            report.skipped = true;
        } else {
            report.messages.push_back(QuotedPath(job.path) + ": " + error.reason + " (at file offset " +
                                      std::to_string(error.offset) + ")");
            report.refused = true;
        }
        return report;
    }
    ImageReport made = settings.reporter(job.path, image, settings.batch);
    report.lines = std::move(made.lines);
    report.messages = std::move(made.messages);
    report.incomplete = made.incomplete;
    report.nothingFound = made.nothingFound;
    report.result = std::move(made.result);
    if (report.nothingFound && (job.named || settings.batch.everyFile)) {
        report.messages.push_back(QuotedPath(job.path) + ": " + made.nothingFoundReason);
    }
    return report;
}

FileReport RefusedFile(const FileJob& job, int error)
{
    return {job.path, {}, {QuotedPath(job.path) + ": " + MapErrorText(error)}, true, false, false, false, {}};
}

FileReport ScanFile(const FileJob& job, const WorkSettings& settings, std::vector<std::uint8_t>& buffer)
{
    MappedFile file{};
    if (const int error = MapFile(job.path, file, buffer); error != 0) {
        return RefusedFile(job, error);
    }
    FileReport report = ReportImageFile(job, settings, file);
    // What was made of a file cut under the scan is not what the file holds.
    if (const int error = UnmapFile(file); error != 0) {
        report = RefusedFile(job, error);
    }
    return report;
}

void Work(BatchQueue& queue, WorkSettings settings)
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
        FileReport report = ScanFile(job, settings, buffer);
        {
            const std::lock_guard<std::mutex> held(queue.lock);
            queue.reports.emplace(job.index, std::move(report));
        }
        queue.changed.notify_all();
    }
}

// What the walk of a directory met besides the files it reported on, said at its end.
struct WalkCounts {
    std::size_t entries;
    std::size_t skipped;  // no PE images for x86, x64 or ARM64
    std::size_t nothingFound;
    std::size_t linksToDirectories;
    std::size_t notRegular;
};

struct Writer {
    Context& context;
    BatchQueue& queue;
    std::size_t nextToWrite;
    std::size_t listedCount;
    WalkCounts counts;
    const ImageCommand& command;
    std::vector<FileReport> held;  // for a command that relates its images
};

void WriteLinesAndMessages(Writer& writer, const FileReport& report)
{
    WriteOutput(writer.context.streams, report.lines);
    for (const std::string& message : report.messages) {
        WriteMessage(writer.context.streams, message);
    }
}

void WriteReport(Writer& writer, FileReport report)
{
    writer.context.refused = writer.context.refused || report.refused;
    writer.context.incomplete = writer.context.incomplete || report.incomplete;
    writer.counts.skipped += report.skipped ? 1 : 0;
    writer.counts.nothingFound += report.nothingFound ? 1 : 0;
    if (writer.command.relater == nullptr) {
        WriteLinesAndMessages(writer, report);
    } else {
        writer.held.push_back(std::move(report));
    }
}

// The held reports, once the relater has written their lines from all of them.
void WriteRelated(Writer& writer, const BatchSettings& settings)
{
    std::vector<RelatedImage> images;
    std::vector<std::size_t> imageOf;  // the report each image comes from
    for (std::size_t i = 0; i < writer.held.size(); ++i) {
        FileReport& report = writer.held[i];
        if (!report.refused && !report.skipped && !report.nothingFound) {
            images.push_back(RelatedImage{report.path, std::move(report.result), {}});
            imageOf.push_back(i);
        }
    }
    writer.command.relater(images, settings);
    for (std::size_t i = 0; i < images.size(); ++i) {
        writer.held[imageOf[i]].lines = std::move(images[i].lines);
    }
    for (const FileReport& report : writer.held) {
        WriteLinesAndMessages(writer, report);
    }
}

// Writes the reports that are ready in order; waits while the list is too far ahead, or
// until all are written when drain is set.
void WriteReady(Writer& writer, bool drain)
{
    std::unique_lock<std::mutex> held(writer.queue.lock);
    for (;;) {
        const auto ready = writer.queue.reports.find(writer.nextToWrite);
        if (ready != writer.queue.reports.end()) {
            FileReport report = std::move(ready->second);
            writer.queue.reports.erase(ready);
            ++writer.nextToWrite;
            held.unlock();
            WriteReport(writer, std::move(report));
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

std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void WriteWalkSummary(Writer& writer, const std::string& directory, bool everyFile)
{
    const WalkCounts& counts = writer.counts;
    const std::string where = QuotedPath(directory) + ": ";
    Streams& streams = writer.context.streams;
    if (counts.entries == 0) {
        WriteMessage(streams, where + "holds no files");
    }
    if (counts.nothingFound > 0 && !everyFile) {
        WriteMessage(streams,
                     where +
                         Counted(counts.nothingFound, writer.command.emptyImages.one, writer.command.emptyImages.many) +
                         " (--verbose names each)");
    }
    if (counts.skipped > 0) {
        WriteMessage(streams,
                     where + Counted(counts.skipped, "file skipped, not a PE image", "files skipped, not PE images") +
                         " for x86, x64 or ARM64");
    }
    if (counts.notRegular > 0) {
        WriteMessage(streams, where +
                                  Counted(counts.notRegular, "entry skipped, not a regular file",
                                          "entries skipped, not regular files") +
                                  " (pipes, devices, sockets and broken links are not read)");
    }
    if (counts.linksToDirectories > 0) {
        WriteMessage(streams, where +
                                  Counted(counts.linksToDirectories, "symbolic link to a directory",
                                          "symbolic links to directories") +
                                  " not followed");
    }
}

// Every file below a directory; what is no image for x86, x64 or ARM64, or anything but a regular
// file, is counted rather than reported one by one.
void ListDirectory(Writer& writer, const std::string& directory, bool everyFile)
{
    writer.counts = {};
    FileWalk walk;
    StartFileWalk(walk, directory);
    std::string path;
    std::string problem;
    for (WalkStep step; (step = NextWalkStep(walk, path, problem)) != WalkStep::Done;) {
        ++writer.counts.entries;
        if (step == WalkStep::Problem) {
            WriteReady(writer, true);
            WriteMessage(writer.context.streams, problem);
            writer.context.refused = true;
        } else if (step == WalkStep::LinkToDirectory) {
            ++writer.counts.linksToDirectories;
        } else if (step == WalkStep::NotRegularFile) {
            ++writer.counts.notRegular;
        } else {
            List(writer, path, false);
        }
    }
    WriteReady(writer, true);
    WriteWalkSummary(writer, directory, everyFile);
}

// One thread a processor, or as many as jobs, IOCTL_CODE_JOBS's value, says; an empty value
// is no value. False for a value that is not a whole number from 1 to the most.
bool ReadThreadCount(const char* jobs, unsigned& threads)
{
    threads = std::clamp(std::thread::hardware_concurrency(), 1U, MostMappedAtOnce);
    if (jobs == nullptr || *jobs == '\0') {
        return true;
    }
    unsigned count = 0;
    for (const char* digit = jobs; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || count > MostMappedAtOnce) {
            return false;
        }
        count = count * 10 + static_cast<unsigned>(*digit - '0');
    }
    threads = count;
    return count >= 1 && count <= MostMappedAtOnce;
}

}  // namespace

void RunImageBatch(Context& context, const Words& paths, const ImageCommand& command)
{
    if (std::find(paths.begin(), paths.end(), "-") != paths.end()) {
        context.usageProblem = "reads files, not standard input";
        return;
    }
    const char* jobs = std::getenv("IOCTL_CODE_JOBS");
    unsigned threads = 0;
    if (!ReadThreadCount(jobs, threads)) {
        context.usageProblem =
            "takes IOCTL_CODE_JOBS from 1 to " + std::to_string(MostMappedAtOnce) + ", not " + Quoted(jobs);
        return;
    }
    const bool everyFile = HasOption(context, VerboseOption) || HasOption(context, JsonOption);
    WorkSettings settings{
        {HasOption(context, JsonOption), paths.size() > 1, everyFile, HasOption(context, TraceOption)},
        command.reporter};
    for (std::string_view path : paths) {
        settings.batch.nameFiles = settings.batch.nameFiles || IsDirectory(std::string(path));
    }
    BatchQueue queue;
    queue.listed = false;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back(Work, std::ref(queue), settings);
    }
    Writer writer{context, queue, 0, 0, {}, command, {}};
    for (std::string_view path : paths) {
        if (IsDirectory(std::string(path))) {
            ListDirectory(writer, std::string(path), everyFile);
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
    if (command.relater != nullptr) {
        WriteRelated(writer, settings.batch);
    }
}
