// The PE images named on a command line, files and directories alike, read on every core and
// reported in the order of the files, whatever the threads: what scan and surface share.
#pragma once

#include "commands/context.h"
#include "pe/pe_image.h"
#include "scan.h"

#include <string>
#include <vector>

struct BatchSettings {
    bool json;
    bool nameFiles;  // a file column on each line
    bool everyFile;  // each file of a walk with nothing found named, rather than counted
    bool trace;      // the analysis's decisions, before the file's other messages
};

// What a command made of one image.
struct ImageReport {
    std::string lines;
    std::vector<std::string> messages;
    bool nothingFound;               // an image in which the command found nothing
    std::string nothingFoundReason;  // said for a file named, or every file with --verbose or --json
    bool incomplete;                 // a walk was cut short by a limit, or met what it could not follow
    ScanResult result;               // kept for a command that relates its images to one another
};

// Called on the workers' threads, so it touches nothing but its arguments.
using ImageReporter = ImageReport (*)(const std::string& path, const PeImage& image, const BatchSettings& settings);

// An image's report as a command that relates its images sees it once all are read, in file
// order: it writes the lines from what the scans found.
struct RelatedImage {
    std::string path;
    ScanResult result;
    std::string lines;
};
using ImageRelater = void (*)(std::vector<RelatedImage>& images, const BatchSettings& settings);

// How images that a command found nothing in are counted: "image with no control codes found".
struct EmptyImages {
    const char* one;
    const char* many;
};

struct ImageCommand {
    ImageReporter reporter;
    // Null for a command whose reports are written as they come; else every report is held,
    // and the lines are the relater's.
    ImageRelater relater;
    EmptyImages emptyImages;
};

// Reads every file the paths name (IOCTL_CODE_JOBS sets the threads) and writes each image's
// report; a file that is no image is refused when named, counted in a directory, as are the
// images the command found nothing in.
void RunImageBatch(Context& context, const Words& paths, const ImageCommand& command);
