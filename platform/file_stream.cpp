#include "platform/file_stream.h"

#include <sys/stat.h>

#include <new>

namespace platform {

FileStream OpenForReading(const std::string& path) {
    FileStream file(std::fopen(path.c_str(), "rb"));
    struct stat info {};
    if (file && (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))) file.reset();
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

}  // namespace platform
