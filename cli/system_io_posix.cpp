/*
 * Reads, writes and compares files by descriptor, riding out interruptions and descriptors that
 * are not yet ready. WriteAll and ReadSome loop around one system call: EINTR repeats it at once,
 * an error that MustWait accepts goes through WaitFor first, and another errno is returned.
 */
#include "system_io.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A parent may hand over a descriptor in non-blocking mode; then "try again" means wait.
bool MustWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

void WaitFor(int fd, short events)
{
    pollfd watched = {fd, events, 0};
    while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (MustWait(errno)) {
                WaitFor(fd, POLLOUT);
                continue;
            }
            return errno;
        }
        // write may take only part: of 10 bytes with 4 taken, the next round starts at the fifth
        // with 6 left.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int ReadSome(int fd, char* buffer, std::size_t size, std::size_t& count)
{
    for (;;) {
        const ssize_t read = ::read(fd, buffer, size);
        if (read >= 0) {
            // With a nonzero size, a count of 0 means the input has ended, which ReadRaw relies
            // on.
            count = static_cast<std::size_t>(read);
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (MustWait(errno)) {
            WaitFor(fd, POLLIN);
            continue;
        }
        return errno;
    }
}

std::string SystemErrorText(int error)
{
    return std::strerror(error);
}

bool MayBeSameFile(int first, int second)
{
    struct stat one = {};
    struct stat other = {};
    // A descriptor that cannot be examined counts as possibly the same file.
    if (fstat(first, &one) != 0 || fstat(second, &other) != 0) {
        return true;
    }
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}
