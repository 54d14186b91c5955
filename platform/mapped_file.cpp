#include "platform/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <utility>

namespace platform {
namespace {

// The mappings the SIGBUS handler may mend. The handler can take no lock, so it reads a fixed
// table of atomics; a mapping that finds no free slot is read into memory instead.
struct Guard {
    std::atomic<uintptr_t> start{0};  // 0: free
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
constexpr int kGuards = 256;
Guard g_guards[kGuards];
uintptr_t g_page_size = 4096;
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    if (info && info->si_code == BUS_ADRERR) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        for (Guard& guard : g_guards) {
            const uintptr_t start = guard.start.load(std::memory_order_acquire);
            if (start == 0 || address < start || address >= guard.end.load(std::memory_order_acquire)) continue;
            // Everything from this page on lies past the file's new end: it becomes zeros in one
            // go (one fault, not one per page), and the faulting read is then retried.
            const uintptr_t page = address & ~(g_page_size - 1);
            const uintptr_t end = (guard.end.load(std::memory_order_acquire) + g_page_size - 1) & ~(g_page_size - 1);
            if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                     0) != MAP_FAILED) {
                guard.cut.store(true, std::memory_order_release);
                errno = saved_errno;
                return;
            }
        }
    }
    errno = saved_errno;
    // Not a mapped file's fault: whoever handled SIGBUS before us does, or it ends the process as
    // it would have (the fault comes again on return, now with the default action).
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) return g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        return g_previous.sa_handler(signal);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
}

void InstallBusErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previous);
    });
}

int ClaimGuard(const void* data, size_t size) {
    const auto start = reinterpret_cast<uintptr_t>(data);
    for (int i = 0; i < kGuards; ++i) {
        uintptr_t free = 0;
        if (g_guards[i].start.compare_exchange_strong(free, start, std::memory_order_acq_rel)) {
            g_guards[i].cut.store(false, std::memory_order_relaxed);
            g_guards[i].end.store(start + size, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void ReleaseGuard(int index) {
    g_guards[index].end.store(0, std::memory_order_release);
    g_guards[index].start.store(0, std::memory_order_release);
}

// Reads up to `size` bytes from `offset`, through short reads; false with errno on an error.
bool ReadAt(int fd, uint8_t* into, size_t size, off_t offset, size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, into + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      guard_(std::exchange(other.guard_, -1)),
      copy_(std::move(other.copy_)),
      version_(other.version_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        guard_ = std::exchange(other.guard_, -1);
        copy_ = std::move(other.copy_);
        version_ = other.version_;
    }
    return *this;
}

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() {
    if (mapped_) munmap(const_cast<uint8_t*>(data_), size_);
    // Only once the pages are gone may the slot serve another mapping at the same addresses.
    if (guard_ >= 0) ReleaseGuard(guard_);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
    guard_ = -1;
    copy_.clear();
}

bool MappedFile::Intact() const {
    if (guard_ >= 0 && g_guards[guard_].cut.load(std::memory_order_acquire)) return false;
    const std::optional<FileVersion> now = fd_ >= 0 ? VersionOf(fd_) : std::nullopt;
    return now && *now == version_;
}

MappedFileOpening MapFileForReading(const std::string& path, size_t head_bytes,
                                    const std::function<bool(std::span<const uint8_t>)>& accepts) {
    MappedFileOpening opening;
    const auto fail = [&](MappedFile::Refusal refusal, int error) {
        opening.file.reset();
        opening.refusal = refusal;
        opening.error = error;
        return std::move(opening);
    };
    // Non-blocking, so that a FIFO's opening returns at once and fstat can refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(MappedFile::Refusal::CannotOpen, errno);
    MappedFile file;
    file.fd_ = fd;
    struct stat info {};
    if (fstat(fd, &info) != 0) return fail(MappedFile::Refusal::CannotOpen, errno);
    if (!S_ISREG(info.st_mode)) return fail(MappedFile::Refusal::NotRegularFile, 0);
    file.version_ = FileVersion{{info.st_dev, info.st_ino}, static_cast<uint64_t>(info.st_size), info.st_mtim};
    const auto size = static_cast<size_t>(info.st_size);

    try {
        std::vector<uint8_t> head(std::min(head_bytes, size));
        size_t got = 0;
        if (!ReadAt(fd, head.data(), head.size(), 0, got)) return fail(MappedFile::Refusal::CannotRead, errno);
        head.resize(got);
        if (!accepts(head)) return fail(MappedFile::Refusal::NotAccepted, 0);
        if (size == 0) {
            opening.file = std::move(file);
            return opening;
        }

        InstallBusErrorHandler();
        void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) return fail(MappedFile::Refusal::CannotRead, errno);
        file.data_ = static_cast<const uint8_t*>(data);
        file.size_ = size;
        file.mapped_ = true;
        file.guard_ = ClaimGuard(data, size);
        if (file.guard_ < 0) {
            // No slot to mend a fault with: the bytes are read instead, which no truncation can fault.
            munmap(data, size);
            file.mapped_ = false;
            file.data_ = nullptr;
            file.size_ = 0;
            file.copy_.resize(size);
            if (!ReadAt(fd, file.copy_.data(), size, 0, got)) return fail(MappedFile::Refusal::CannotRead, errno);
            file.copy_.resize(got);
            file.data_ = file.copy_.data();
            file.size_ = got;
        } else {
            madvise(data, size, MADV_SEQUENTIAL);
        }
    } catch (const std::bad_alloc&) {
        return fail(MappedFile::Refusal::CannotRead, ENOMEM);
    }
    opening.file = std::move(file);
    return opening;
}

}  // namespace platform
