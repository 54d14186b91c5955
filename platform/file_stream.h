#pragma once
// Files opened for reading as the program expects: only regular files. A folder, a FIFO or a
// device named like a picture is not a file to read: opening a FIFO would wait for a writer that
// never comes, and a device may never end. The check is made on the opened file itself, and the
// opening never waits.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// The file opened for reading in binary, or null when it cannot be opened or is no regular file.
FileStream OpenForReading(const std::string& path);

// The whole file, or none when it cannot be opened or read, or is no regular file.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// Whether the path names a regular file (links followed).
bool IsRegularFile(const std::string& path);

}  // namespace platform
