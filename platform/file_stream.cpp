#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace platform {

FileStream OpenForReading(const std::string& path) {
    // Non-blocking, so that a FIFO's opening returns at once and fstat can refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    // A regular file never blocks; reading it in blocking mode is what stdio expects.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FileStream file(fdopen(fd, "rb"));
    if (!file) close(fd);
    return file;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    const FileStream file = OpenForReading(path);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    try {
        struct stat info {};
        if (fstat(fileno(file.get()), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
        uint8_t chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform
