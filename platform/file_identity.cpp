#include "platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// The kernel follows at most 40 links in one lookup; a chain of dangling links is cut as it would be.
constexpr int kMostLinks = 40;

FileIdentity IdentityOfStat(const struct stat& info) { return FileIdentity{info.st_dev, info.st_ino}; }

FileVersion VersionOfStat(const struct stat& info) {
    return FileVersion{IdentityOfStat(info), static_cast<uint64_t>(info.st_size), info.st_mtim};
}

// "a/b/" -> "a/b"; "/" stays.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder part and the last name of a path: "a/b/c" -> "a/b", "c"; "c" -> ".", "c"; "/c" -> "/", "c".
std::pair<std::string, std::string> SplitLast(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Names below an anchor, with "." dropped and ".." taking back the name before it. A ".." that
// would climb above the anchor is kept: such a path only exists once the names before it do.
std::string NormalisedBelow(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        if (name.empty() || name == ".") continue;
        if (name == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(name);
    }
    std::string joined;
    for (const std::string& name : kept) joined += (joined.empty() ? "" : "/") + name;
    return joined;
}

std::optional<PathIdentity> Resolve(std::string path, int links_left) {
    std::vector<std::string> below;  // innermost last
    path = WithoutTrailingSlashes(path);
    while (true) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            std::vector<std::string> names(below.rbegin(), below.rend());
            const std::string rest = NormalisedBelow(names);
            // "d/.." left nothing below: the path names the existing folder itself.
            return PathIdentity{IdentityOfStat(info), rest};
        }
        // A dangling link leads where it points, which is where a file written through it goes.
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (links_left == 0) return std::nullopt;
            std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 4096) + 1, '\0');
            const ssize_t length = readlink(path.c_str(), target.data(), target.size());
            if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
            target.resize(static_cast<size_t>(length));
            if (target.front() != '/') target = SplitLast(path).first + "/" + target;
            for (auto name = below.rbegin(); name != below.rend(); ++name) target += "/" + *name;
            return Resolve(target, links_left - 1);
        }
        if (path == "/" || path == ".") return std::nullopt;
        auto [folder, name] = SplitLast(path);
        below.push_back(std::move(name));
        path = std::move(folder);
    }
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityOfStat(info);
}

std::optional<PathIdentity> ResolvePath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return Resolve(path, kMostLinks);
}

std::optional<FileVersion> VersionOf(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return std::nullopt;
    return VersionOfStat(info);
}

std::optional<FileVersion> VersionOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
    return VersionOfStat(info);
}

}  // namespace platform
