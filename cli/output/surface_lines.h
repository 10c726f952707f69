// What surface writes for one image: a short block a person reads at a glance, or one JSON
// object, of its devices, links, interfaces, who may open them, and its codes.
#pragma once

#include "scan.h"

#include <string>
#include <string_view>

std::string SurfaceTextBlock(const ScanResult& result, std::string_view file);
std::string SurfaceJsonLine(const ScanResult& result, std::string_view file);
