// The files below a directory, in name order, depth first, one at a time: what is held is
// the listing of each directory on the way down, never the whole tree.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct FileWalk {
    // Each directory's entries still to visit, last first; the deepest directory at the back.
    std::vector<std::vector<std::string>> pending;
};

// Directories nest at most this deep; a deeper one is reported and not entered.
constexpr std::size_t DeepestDirectory = 64;

enum class WalkStep {
    File,
    LinkToDirectory,  // a symbolic link to a directory inside the walk, not followed
    NotRegularFile,   // a pipe, a device, a socket or a broken link, not read
    Problem,
    Done,
};

// Whether path (UTF-8) names a directory; false for anything else, or if it cannot be told.
bool IsDirectory(const std::string& path);

void StartFileWalk(FileWalk& walk, const std::string& directory);

// The next file's path, or an entry passed over, or a problem (a directory that cannot be
// listed, with the system's reason), or the end. The directory the walk starts from is
// entered even through a symbolic link, since it was named; links to directories inside it
// are not followed, since a link can make a cycle or bring one tree in twice.
WalkStep NextWalkStep(FileWalk& walk, std::string& path, std::string& problem);
