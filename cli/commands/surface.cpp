#include "commands/context.h"

#include "files/image_batch.h"
#include "output/surface_lines.h"
#include "scan.h"
#include "text/quoted.h"

namespace {

ImageReport SurfaceOfImageFile(const std::string& path, const PeImage& image, const BatchSettings& settings)
{
    ImageReport report{{}, {}, false, {}, false};
    std::vector<std::string> trace;
    const ScanResult result = ScanImage(image, ScanLimits{}, settings.trace ? &trace : nullptr);
    for (const std::string& line : trace) {
        report.messages.push_back("trace: " + QuotedPath(path) + ": " + line);
    }
    if (!result.driver) {
        report.nothingFound = true;
        report.nothingFoundReason = "not a driver";
        return report;
    }
    report.lines = settings.json ? SurfaceJsonLine(result, path) : SurfaceTextBlock(result, path);
    for (const std::string& note : result.notes) {
        report.messages.push_back(QuotedPath(path) + ": " + note);
    }
    report.incomplete = !result.notes.empty();
    return report;
}

}  // namespace

void RunSurface(Context& context, const Words& paths)
{
    RunImageBatch(context, paths, SurfaceOfImageFile, {"image that is not a driver", "images that are not drivers"});
}
