// What surface writes for one image: a short block a person reads at a glance, or one JSON
// object, of its devices, links, interfaces, who may open them, and its codes.
#pragma once

#include "scan.h"

#include <string>
#include <string_view>
#include <vector>

// An image scanned in the same run, as the others' blocks name it when it sends their codes,
// opens their links or handles what they send.
struct SurfacePeer {
    const std::string* path;
    const ScanResult* result;
};

// peers holds every image of the run, this one among them.
std::string SurfaceTextBlock(const ScanResult& result, std::string_view file, const std::vector<SurfacePeer>& peers);
std::string SurfaceJsonLine(const ScanResult& result, std::string_view file, const std::vector<SurfacePeer>& peers);
