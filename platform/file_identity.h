#pragma once
// Which file a path names, told by identity rather than by spelling: "a.jpg", "./a.jpg",
// "d/../a.jpg", a hard link and a symbolic link to it all name one file, with one device and inode.
// A path that does not exist yet (an output about to be made) is named by the nearest folder above
// it that exists, with the names that lie below that folder: two such paths lead to one place when
// both agree.

#include <sys/types.h>
#include <time.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Where a path leads once every symbolic link is followed: the file it names when that exists
// (`below` empty), otherwise the nearest existing folder above it and the names below it, joined
// by "/" ("new/k.jpg"), with "." dropped and ".." taken back within those names.
struct PathIdentity {
    FileIdentity anchor;
    std::string below;
    bool Exists() const { return below.empty(); }
    friend auto operator<=>(const PathIdentity&, const PathIdentity&) = default;
};

// The identity of the file that `path` names after symbolic links; none when it does not exist.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// Where `path` leads (above); none when not even a folder above it can be looked at.
std::optional<PathIdentity> ResolvePath(const std::string& path);

// A file as it was read: which file it was, its size and its modification time. Compared with the
// same facts later, it tells whether the file was replaced, changed or removed in between.
struct FileVersion {
    FileIdentity identity;
    uint64_t size = 0;
    timespec modified{};
    friend bool operator==(const FileVersion& a, const FileVersion& b) {
        return a.identity == b.identity && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
               a.modified.tv_nsec == b.modified.tv_nsec;
    }
};

// Of an open file, or of the file a path names after symbolic links; none when it cannot be looked at.
std::optional<FileVersion> VersionOf(int fd);
std::optional<FileVersion> VersionOf(const std::string& path);

}  // namespace platform
