/*
 * Finds the folder of the running program from the /proc/self/exe link, retrying with a doubled
 * buffer until the whole path fits.
 */
#include "platform/executable.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string ExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.find_last_of('/');
            // An executable at "/prog" has its slash at 0 and yields "/", not the empty text.
            return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
