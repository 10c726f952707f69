// The lines scan writes for each finding: decode's columns or JSON object, then how the code
// is used, where and by what shape.
#pragma once

#include "scan.h"

#include <string>
#include <string_view>

// file is empty where lines need not name it (one file given); JSON always names it.
std::string ScanTextLine(const ScanFinding& finding, std::string_view file);
std::string ScanJsonLine(const ScanFinding& finding, std::string_view file);
