/*
 * Reports how each image is reached or reaches others, in two passes. SurfaceOfImageFile scans one
 * image and keeps the whole result instead of lines; RelateImages then writes the lines, since a
 * block needs the results of the other images too.
 */
#include "commands/context.h"

#include "files/image_batch.h"
#include "output/surface_lines.h"
#include "scan.h"
#include "text/quoted.h"

#include <algorithm>

namespace {

// One opened path or one sent code is enough; codes with any other use do not count.
bool SendsOrOpens(const ScanResult& result)
{
    return !result.surface.opens.empty() || std::any_of(result.findings.begin(), result.findings.end(),
                                                        [](const ScanFinding& f) { return f.use == CodeUse::Sent; });
}

ImageReport SurfaceOfImageFile(const std::string& path, const PeImage& image, const BatchSettings& settings)
{
    ImageReport report{{}, {}, false, {}, false, {}};
    std::vector<std::string> trace;
    ScanResult result = ScanImage(image, ScanLimits{}, settings.trace ? &trace : nullptr);
    for (const std::string& line : trace) {
        report.messages.push_back("trace: " + QuotedPath(path) + ": " + line);
    }
    // A driver is kept even when the scan found nothing in it; other images must open or send
    // something.
    if (!result.driver && !SendsOrOpens(result)) {
        report.nothingFound = true;
        report.nothingFoundReason = "neither a driver nor a program that opens a device or sends a control code";
        return report;
    }
    for (const std::string& note : result.notes) {
        report.messages.push_back(QuotedPath(path) + ": " + note);
    }
    report.incomplete = !result.notes.empty();
    // Moved last, because the notes are read from result above.
    report.result = std::move(result);
    return report;
}

// Each driver and program block, told with the other images that send its codes, open its
// links, or handle what it sends.
void RelateImages(std::vector<RelatedImage>& images, const BatchSettings& settings)
{
    // The peers hold pointers into images, so the vector must not grow or be reordered while they
    // are in use.
    std::vector<SurfacePeer> peers;
    peers.reserve(images.size());
    for (const RelatedImage& image : images) {
        peers.push_back(SurfacePeer{&image.path, &image.result});
    }
    // Begins only once the peers are complete, so the first image can be related to the last. Only
    // lines changes here, which no peer points to. The peers include the image itself.
    for (RelatedImage& image : images) {
        image.lines = settings.json ? SurfaceJsonLine(image.result, image.path, peers)
                                    : SurfaceTextBlock(image.result, image.path, peers);
    }
}

}  // namespace

void RunSurface(Context& context, const Words& paths)
{
    const ImageCommand command{SurfaceOfImageFile,
                               RelateImages,
                               {"image that is neither a driver nor a program that reaches one",
                                "images that are neither drivers nor programs that reach one"}};
    RunImageBatch(context, paths, command);
}
