/*
 * Wraps the POSIX calls so that callers see either full success or an errno value. WriteAll and
 * ReadSome pass each failed call to TryAgain, which waits in poll if the descriptor was not ready
 * and says whether to repeat it.
 */
#include "streams/system_io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WaitFor(int fd, short events)
{
    pollfd watched = {fd, events, 0};
    // The wait has no time limit. An error or hang-up on fd also ends it, and the repeated call
    // then reports that.
    while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
}

// After a failed call on fd, whether to make it again: when it was interrupted, and when
// the descriptor, put in non-blocking mode by a parent, was not ready, once it is.
bool TryAgain(int fd, short events)
{
    if (errno == EINTR) {
        return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitFor(fd, events);
        return true;
    }
    return false;
}

}  // namespace

int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (TryAgain(fd, POLLOUT)) {
                continue;
            }
            // Still the errno of write, as TryAgain makes no call before returning false.
            return errno;
        }
        // A write may take only part: of 100 bytes with 60 taken, the next try sends the last 40.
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
            count = static_cast<std::size_t>(read);
            return 0;
        }
        if (!TryAgain(fd, POLLIN)) {
            return errno;
        }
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
    if (fstat(first, &one) != 0 || fstat(second, &other) != 0) {
        return true;
    }
    // Inode numbers are unique only within a device, so both must match.
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

int OpenInputFile(const std::string& name, int& fd)
{
    do {
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno;
    }
    struct stat status = {};
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        // Closed here, so the caller owns fd only when 0 is returned.
        close(fd);
        return EISDIR;
    }
    return 0;
}

void CloseInputFile(int fd)
{
    close(fd);
}
