#include "platform/file_stream.h"

#include <sys/stat.h>

namespace platform {

FileStream OpenForReading(const std::string& path) {
    FileStream file(std::fopen(path.c_str(), "rb"));
    struct stat info {};
    if (file && (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))) file.reset();
    return file;
}

}  // namespace platform
