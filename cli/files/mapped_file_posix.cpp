#include "files/mapped_file.h"

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int ReadWhole(int fd, std::size_t size, std::vector<std::uint8_t>& buffer)
{
    buffer.resize(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = read(fd, buffer.data() + done, size - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        if (count == 0) {  // the file shrank while it was read
            buffer.resize(done);
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

}  // namespace

int MapFile(const std::string& path, MappedFile& file, std::vector<std::uint8_t>& buffer)
{
    file = {nullptr, 0, nullptr};
    // Not blocking, so that opening a pipe with no writer returns at once.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat status = {};
    int error = fstat(fd, &status) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(status.st_mode)) {
        error = NotARegularFile;
    } else if (error == 0 && static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::size_t>::max()) {
        error = FileTooLargeToMap;
    } else if (error == 0 && status.st_size > 0 && static_cast<std::size_t>(status.st_size) <= LargestReadFile) {
        error = ReadWhole(fd, static_cast<std::size_t>(status.st_size), buffer);
        if (error == 0) {
            file = {buffer.data(), buffer.size(), nullptr};
        }
    } else if (error == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            error = errno == ENOMEM ? FileTooLargeToMap : errno;
        } else {
            file = {static_cast<const std::uint8_t*>(view), size, view};
        }
    }
    close(fd);
    return error;
}

void UnmapFile(MappedFile& file)
{
    if (file.view != nullptr) {
        munmap(file.view, file.size);
    }
    file = {nullptr, 0, nullptr};
}
