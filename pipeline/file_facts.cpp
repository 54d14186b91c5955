#include "pipeline/file_facts.h"

#include <sys/stat.h>


namespace pipeline {

uint64_t QueryFileSize(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    // A folder counts as 0 bytes: one named like a JPEG file is reported as already small enough.
    return S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace pipeline
