/*
 * Reports the control codes found in each image. RunImageBatch is given ScanImageFile as the step
 * for one image, which turns a scan result into output lines, messages and flags.
 */
#include "commands/context.h"

#include "files/image_batch.h"
#include "output/scan_lines.h"
#include "scan.h"
#include "text/quoted.h"

namespace {

ImageReport ScanImageFile(const std::string& path, const PeImage& image, const BatchSettings& settings)
{
    ImageReport report{{}, {}, false, {}, false, {}};
    std::vector<std::string> trace;
    // A null trace turns the tracing off, and the loop below then has nothing to report.
    const ScanResult result = ScanImage(image, ScanLimits{}, settings.trace ? &trace : nullptr);
    for (const std::string& line : trace) {
        report.messages.push_back("trace: " + QuotedPath(path) + ": " + line);
    }
    for (const ScanFinding& finding : result.findings) {
        // JSON names the file each time; text only when the batch asks for it.
        report.lines +=
            settings.json ? ScanJsonLine(finding, path) : ScanTextLine(finding, settings.nameFiles ? path : "");
    }
    for (const std::string& note : result.notes) {
        report.messages.push_back(QuotedPath(path) + ": " + note);
    }
    // Any note at all marks the report incomplete, even if codes were found.
    report.incomplete = !result.notes.empty();
    report.nothingFound = result.findings.empty();
    report.nothingFoundReason = result.nothingFound.empty() ? "no control codes found" : result.nothingFound;
    return report;
}

}  // namespace

void RunScan(Context& context, const Words& paths)
{
    // The null entry is the place where surface passes a step over all images.
    const ImageCommand command{
        ScanImageFile, nullptr, {"image with no control codes found", "images with no control codes found"}};
    RunImageBatch(context, paths, command);
}
