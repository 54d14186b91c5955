/*
 * Finds the user's configuration folder from the environment, and creates a folder path one
 * component at a time, as mkdir -p does.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string UserConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return config;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + "/.config";
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    // The search starts at 1 so that a leading slash gives no empty name: "/a/b" makes "/a", then
    // "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        // As mkdir -p makes them: what the umask leaves of 0777.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST also comes from a file in the way, so the full path must still prove to be a folder.
    if (stat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace platform
