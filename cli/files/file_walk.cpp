/*
 * Walks a directory tree depth first, handing out one path a call and keeping its place in
 * walk.pending, a stack of listings. StartFileWalk must come first: it makes the starting path the
 * sole entry of the bottom listing. NextWalkStep takes entries from the top listing and pushes a
 * new one for a directory it enters. An entry is taken off before it is examined, so the walk can
 * go on after a Problem.
 */
#include "files/file_walk.h"

#include "files/native_path.h"
#include "text/quoted.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The entries of a directory, sorted by name, last first so that the next is at the back.
bool ListDirectory(const std::string& directory, std::vector<std::string>& entries, std::string& problem)
{
    std::error_code error;
    fs::directory_iterator it(NativePath(directory), error);
    // Incrementing with error does not throw; a failure ends the loop and is reported below.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entries.push_back(PathText(it->path()));
    }
    if (error) {
        problem = "cannot list " + QuotedPath(directory) + ": " + error.message();
        return false;
    }
    std::sort(entries.begin(), entries.end(), std::greater<>());
    return true;
}

}  // namespace

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(NativePath(path), error);
}

void StartFileWalk(FileWalk& walk, const std::string& directory)
{
    walk.pending.clear();
    walk.pending.push_back({directory});
}

WalkStep NextWalkStep(FileWalk& walk, std::string& path, std::string& problem)
{
    while (!walk.pending.empty()) {
        // Refers into pending, so it must not be used after the push_back below, which can move
        // the listings.
        std::vector<std::string>& entries = walk.pending.back();
        if (entries.empty()) {
            walk.pending.pop_back();
            continue;
        }
        const std::string entry = std::move(entries.back());
        entries.pop_back();
        path = entry;
        std::error_code error;
        // The bottom listing holds just the starting path, which may be a link to a directory.
        // Links to directories found further in are reported but not entered, so a link back to a
        // parent cannot make the walk endless.
        const bool named = walk.pending.size() == 1;
        const fs::file_status link = fs::symlink_status(NativePath(entry), error);
        // A failed lookup gives a status that is neither directory nor regular file, so the entry
        // ends as NotRegularFile.
        const fs::file_status status = fs::is_symlink(link) ? fs::status(NativePath(entry), error) : link;
        if (fs::is_directory(status) && fs::is_symlink(link) && !named) {
            return WalkStep::LinkToDirectory;
        }
        if (fs::is_directory(status)) {
            // The size is 1 for the starting directory and 2 for one directly inside it, so it
            // counts the levels.
            if (walk.pending.size() > DeepestDirectory) {
                problem = QuotedPath(entry) + " is nested deeper than " + std::to_string(DeepestDirectory) +
                          " directories; not entered";
                return WalkStep::Problem;
            }
            std::vector<std::string> inner;
            if (!ListDirectory(entry, inner, problem)) {
                return WalkStep::Problem;
            }
            walk.pending.push_back(std::move(inner));
            continue;
        }
        // Only regular files, through a link or not: a pipe or a device could block a read forever.
        return fs::is_regular_file(status) ? WalkStep::File : WalkStep::NotRegularFile;
    }
    return WalkStep::Done;
}
