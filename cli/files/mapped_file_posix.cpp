#include "files/mapped_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file cut while it is mapped makes every read of its lost pages a SIGBUS. The handler
// tells the mappings in use from any other memory by these slots, puts a page of zeros
// where the lost page was, and marks the file, so that the scan goes on to its end and its
// result is dropped. Atomics that are lock-free, since a signal handler reads them.
struct MappingSlot {
    std::atomic<bool> taken;
    std::atomic<std::uintptr_t> start;  // 0 while the slot is being filled or emptied
    std::atomic<std::size_t> size;
    std::atomic<bool> shrank;
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

MappingSlot g_Mappings[MostMappedAtOnce];
struct sigaction g_PreviousBusAction;
std::uintptr_t g_PageSize;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappingSlot& slot : g_Mappings) {
        const std::uintptr_t start = slot.start.load();
        if (start == 0 || address - start >= slot.size.load()) {
            continue;
        }
        // mmap is a plain system call on Linux and the BSDs, safe here though POSIX does not
        // list it; MAP_FIXED replaces the lost page in place.
        void* page = reinterpret_cast<void*>(address & ~(g_PageSize - 1));
        if (mmap(page, g_PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.shrank.store(true);
            return;
        }
        break;
    }
    // Not a file cut under us, or no memory for the page: the fault is handled as it would
    // have been without this handler.
    if ((g_PreviousBusAction.sa_flags & SA_SIGINFO) != 0) {
        g_PreviousBusAction.sa_sigaction(signal, info, context);
    } else if (g_PreviousBusAction.sa_handler != SIG_DFL && g_PreviousBusAction.sa_handler != SIG_IGN) {
        g_PreviousBusAction.sa_handler(signal);
    } else {
        sigaction(SIGBUS, &g_PreviousBusAction, nullptr);  // the fault comes again, and ends the process
    }
}

bool InstallBusHandler()
{
    g_PageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &g_PreviousBusAction) == 0;
}

MappingSlot* TakeSlot(const void* view, std::size_t size)
{
    for (MappingSlot& slot : g_Mappings) {
        bool free = false;
        if (slot.taken.compare_exchange_strong(free, true)) {
            slot.size.store(size);
            slot.shrank.store(false);
            slot.start.store(reinterpret_cast<std::uintptr_t>(view));
            return &slot;
        }
    }
    return nullptr;
}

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
        if (count == 0) {
            return FileShrank;
        }
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

int MapWhole(int fd, std::size_t size, MappedFile& file)
{
    static const bool handled = InstallBusHandler();
    if (!handled) {
        return errno;
    }
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        return errno == ENOMEM ? FileTooLargeToMap : errno;
    }
    MappingSlot* slot = TakeSlot(view, size);
    if (slot == nullptr) {
        munmap(view, size);
        return TooManyMapped;
    }
    file = {static_cast<const std::uint8_t*>(view), size, slot};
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
        error = MapWhole(fd, static_cast<std::size_t>(status.st_size), file);
    }
    close(fd);
    return error;
}

int UnmapFile(MappedFile& file)
{
    int error = 0;
    if (auto* slot = static_cast<MappingSlot*>(file.view)) {
        slot->start.store(0);
        error = slot->shrank.load() ? FileShrank : 0;
        munmap(const_cast<std::uint8_t*>(file.bytes), file.size);
        slot->taken.store(false);
    }
    file = {nullptr, 0, nullptr};
    return error;
}
