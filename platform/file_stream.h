#pragma once
// Files opened for reading as the program expects: a folder is not a file. (Linux lets fopen
// open a folder and fails only at the first read.)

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

// The file opened with mode "rb", or null when it cannot be opened or is a folder.
FileStream OpenForReading(const std::string& path);

// The whole file, or none when it cannot be opened or read, or is a folder.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

}  // namespace platform
