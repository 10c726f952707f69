// The PE images named on a command line, files and directories alike, read on every core and
// reported in the order of the files, whatever the threads: what scan and surface share.
#pragma once

#include "commands/context.h"
#include "pe/pe_image.h"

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
};

// Called on the workers' threads, so it touches nothing but its arguments.
using ImageReporter = ImageReport (*)(const std::string& path, const PeImage& image, const BatchSettings& settings);

// Reads every file the paths name (IOCTL_CODE_JOBS sets the threads) and writes each image's
// report; a file that is no image is refused when named, counted in a directory, as are the
// images the command found nothing in, told as emptyImages says one and many ("image with no
// control codes found").
struct EmptyImages {
    const char* one;
    const char* many;
};
void RunImageBatch(Context& context, const Words& paths, ImageReporter reporter, EmptyImages emptyImages);
