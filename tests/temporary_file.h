// A temporary file for a test's streams, gone once it is closed; null if none could be made.
#pragma once

#include <cstdio>

std::FILE* OpenTemporaryFile();
