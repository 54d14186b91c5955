#include "platform/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/temporary_files.h"

namespace platform {
namespace {

// The kernel follows at most 40 links in one lookup.
constexpr int kMostLinks = 40;

// The umask, read without setting it: umask() can only be read by changing it, which another
// thread creating a file at that moment would feel.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

// Mode for a new file as fopen would give it: 0666 less the umask.
mode_t NewFileMode() { return 0666 & ~CurrentUmask(); }

// "a/b/c" -> "a/b/"; "c" -> "".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that `path`'s symbolic links lead to (which may not exist yet); `path` itself when it
// is no link. None, with errno, when a link cannot be read or the chain is too long.
std::optional<std::string> FollowLinks(std::string path) {
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return std::nullopt;
        if (length == 0 || static_cast<size_t>(length) >= target.size()) {
            errno = ENOENT;  // emptied or lengthened while being read: no place to write
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : FolderOf(path) + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

FileVersion VersionOfStat(const struct stat& info) {
    return FileVersion{{info.st_dev, info.st_ino}, static_cast<uint64_t>(info.st_size), info.st_mtim};
}

// The names of a file's extended attributes (through `list(buffer, size)`); empty when it has none
// or they cannot be listed.
template <typename List>
std::vector<std::string> AttributeNames(List list) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size <= 0) return {};
        std::vector<char> buffer(static_cast<size_t>(size));
        const ssize_t got = list(buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE) continue;  // more were added in between
        if (got <= 0) return {};
        std::vector<std::string> names;
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const auto end = std::find(buffer.begin() + static_cast<ptrdiff_t>(at), buffer.begin() + got, '\0');
            names.emplace_back(buffer.begin() + static_cast<ptrdiff_t>(at), end);
            at = static_cast<size_t>(end - buffer.begin()) + 1;
        }
        return names;
    }
    return {};
}

std::optional<std::vector<char>> AttributeValue(const std::string& path, const std::string& name) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::vector<char> value(static_cast<size_t>(size));
        const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return std::nullopt;
        value.resize(static_cast<size_t>(got));
        return value;
    }
    return std::nullopt;
}

// Gives the new file `fd` what the old file at `path` has besides its bytes. The owner comes
// first, since giving a file away clears its set-id bits, which the mode then restores; what the
// process may not give (another user's ownership, trusted or security attributes) is left out.
void TakeOverFileFacts(int fd, const struct stat& old, const std::string& path) {
    struct stat mine {};
    if (fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
        // Where the owner cannot be given, the group may still be one the user belongs to.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    fchmod(fd, old.st_mode & 07777);
    // The new file may have got attributes of its own (an ACL from the folder's default one):
    // only the old file's are kept.
    const std::vector<std::string> old_names =
        AttributeNames([&](char* list, size_t size) { return llistxattr(path.c_str(), list, size); });
    const std::vector<std::string> new_names =
        AttributeNames([&](char* list, size_t size) { return flistxattr(fd, list, size); });
    for (const std::string& name : new_names) {
        if (std::find(old_names.begin(), old_names.end(), name) == old_names.end()) fremovexattr(fd, name.c_str());
    }
    for (const std::string& name : old_names) {
        const std::optional<std::vector<char>> value = AttributeValue(path, name);
        if (value) fsetxattr(fd, name.c_str(), value->data(), value->size(), 0);
    }
}

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::optional<FileTimes> ReadFileTimes(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileTimes{info.st_atim, info.st_mtim};
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    return access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0;
}

ReplacementFile::ReplacementFile(std::string destination, ReplacementTerms terms)
    : destination_(std::move(destination)), terms_(terms) {
    const char* named_only = std::getenv("TESSAVO_NAMED_TEMPORARY_FILES");
    if (named_only && std::string(named_only) == "1") terms_.ways.unnamed_files = false;
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Refuse(Refusal refusal, int error) {
    refusal_ = refusal;
    error_ = error;
    return false;
}

// Whether the file now at the target may be replaced under the terms (refused otherwise).
bool ReplacementFile::MayReplace(bool exists, const struct stat& info) {
    if (!exists) return terms_.replacing ? Refuse(Refusal::DestinationChanged, ENOENT) : true;
    if (!S_ISREG(info.st_mode)) return Refuse(Refusal::NotRegularFile, 0);
    if (terms_.new_file_only) return Refuse(Refusal::DestinationExists, EEXIST);
    if (terms_.replacing && !(VersionOfStat(info) == *terms_.replacing)) return Refuse(Refusal::DestinationChanged, 0);
    if (access(target_.c_str(), W_OK) != 0) return Refuse(Refusal::ReadOnlyDestination, errno);
    if ((info.st_mode & 0222) == 0) return Refuse(Refusal::ReadOnlyDestination, EACCES);
    return true;
}

bool ReplacementFile::Open() {
    if (stream_) return true;
    refusal_ = Refusal::None;
    error_ = 0;
    if (destination_.empty() || destination_.back() == '/') return Refuse(Refusal::CannotCreate, EISDIR);
    const std::optional<std::string> target = FollowLinks(destination_);
    if (!target) return Refuse(Refusal::CannotCreate, errno);
    target_ = *target;
    folder_ = FolderOf(target_);

    struct stat existing {};
    const bool exists = lstat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return Refuse(Refusal::CannotCreate, errno);
    if (!MayReplace(exists, existing)) return false;

    // A file that takes another's place stays its maker's alone until the commit gives it the old
    // one's owner and mode; a new file is made as fopen would make it.
    private_ = exists;
    const mode_t mode = exists ? 0600 : 0666;
    int fd = -1;
    if (terms_.ways.unnamed_files) {
        fd = open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        unnamed_ = fd >= 0;
    }
    if (fd < 0) fd = CreateTemporaryFile(folder_, mode, named_);
    if (fd < 0) {
        named_.clear();
        return Refuse(Refusal::CannotCreate, errno);
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        close(fd);
        if (!named_.empty()) RemoveTemporaryFile(named_);
        named_.clear();
        return Refuse(Refusal::CannotCreate, error);
    }
    return true;
}

void ReplacementFile::Write(std::span<const uint8_t> bytes) {
    if (!stream_ || bytes.empty()) return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() && error_ == 0) {
        error_ = errno != 0 ? errno : EIO;
    }
}

bool ReplacementFile::Commit() {
    if (!stream_) return false;
    const int fd = fileno(stream_);
    const auto fail = [&](Refusal refusal, int error) {
        Discard();
        return Refuse(refusal, error);
    };
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) || error_ != 0) {
        return fail(Refusal::WriteFailed, error_ != 0 ? error_ : (errno != 0 ? errno : EIO));
    }

    // The destination as it is now: it may have changed since the opening. Where only a new
    // file may be made, the move itself fails if one has appeared, with no instant between a look
    // and the move.
    struct stat existing {};
    bool exists = false;
    if (!terms_.new_file_only) {
        exists = lstat(target_.c_str(), &existing) == 0;
        if (!exists && errno != ENOENT) return fail(Refusal::WriteFailed, errno);
    }
    if (!MayReplace(exists, existing)) {
        Discard();
        return false;
    }
    if (exists && existing.st_nlink > 1) return CommitInPlace(existing);

    if (exists) {
        TakeOverFileFacts(fd, existing, target_);
    } else if (private_) {
        fchmod(fd, NewFileMode());  // the old file went away meanwhile: this one is new
    }
    if (times_) {
        // Set after the last write, which would otherwise move the modification time on.
        const timespec times[2] = {times_->accessed, times_->modified};
        if (futimens(fd, times) != 0) return fail(Refusal::WriteFailed, errno);
    }
    // The user's file is about to go: its successor's bytes must be on the disk first, or a
    // crash could leave neither.
    if (exists && fsync(fd) != 0) return fail(Refusal::WriteFailed, errno);
    // The unnamed file gets its short name while it is still open, then takes the place of the
    // destination like a named one.
    if (unnamed_ && !NameTemporaryFile(fd, folder_, named_)) {
        named_.clear();
        return fail(Refusal::WriteFailed, errno);
    }
    const bool closed = std::fclose(stream_) == 0;
    const int close_error = errno;
    stream_ = nullptr;
    if (!closed) return fail(Refusal::WriteFailed, close_error);
    if (!MoveIntoPlace()) {
        Discard();
        return false;
    }
    return true;
}

bool ReplacementFile::MoveIntoPlace() {
    const auto moved = [&] {
        ForgetTemporaryFile(named_);
        named_.clear();
        return true;
    };
    if (!terms_.new_file_only) {
        if (std::rename(named_.c_str(), target_.c_str()) != 0) return Refuse(Refusal::WriteFailed, errno);
        return moved();
    }
    // A new file only: the move itself must fail where a file has appeared.
    if (terms_.ways.exclusive_rename) {
        if (renameat2(AT_FDCWD, named_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return moved();
        if (errno == EEXIST) return Refuse(Refusal::DestinationExists, EEXIST);
        if (errno != EINVAL && errno != ENOSYS) return Refuse(Refusal::WriteFailed, errno);
    }
    // No exclusive rename here: a second name, which cannot be made over an existing one either.
    if (terms_.ways.hard_links) {
        if (link(named_.c_str(), target_.c_str()) == 0) {
            RemoveTemporaryFile(named_);
            named_.clear();
            return true;
        }
        if (errno == EEXIST) return Refuse(Refusal::DestinationExists, EEXIST);
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Refuse(Refusal::WriteFailed, errno);
    }
    // Neither: look, then move. Only a file made in the instant between the two is not seen.
    struct stat info {};
    if (lstat(target_.c_str(), &info) == 0) return Refuse(Refusal::DestinationExists, EEXIST);
    if (std::rename(named_.c_str(), target_.c_str()) != 0) return Refuse(Refusal::WriteFailed, errno);
    return moved();
}

// A file with other hard links keeps its inode: the complete new bytes, already written aside,
// are copied into it. Its owner, mode and attributes are its own and stay.
bool ReplacementFile::CommitInPlace(const struct stat& existing) {
    const auto fail = [&](Refusal refusal, int error) {
        Discard();
        return Refuse(refusal, error);
    };
    const int aside = fileno(stream_);
    struct stat written {};
    if (fstat(aside, &written) != 0) return fail(Refusal::WriteFailed, errno);
    const auto size = static_cast<uint64_t>(written.st_size);
    // Whatever can be found wrong is found before the first byte of the old file changes.
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        return fail(Refusal::WriteFailed, EFBIG);
    }
    const InPlaceRewrite rewrite;
    if (!rewrite.Granted()) return fail(Refusal::WriteFailed, ECANCELED);
    Descriptor file{open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return fail(errno == EACCES || errno == EROFS ? Refusal::ReadOnlyDestination : Refusal::WriteFailed, errno);
    struct stat opened {};
    if (fstat(file.fd, &opened) != 0) return fail(Refusal::WriteFailed, errno);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != existing.st_dev || opened.st_ino != existing.st_ino ||
        (terms_.replacing && !(VersionOfStat(opened) == *terms_.replacing))) {
        return fail(Refusal::DestinationChanged, 0);
    }
    if (size > static_cast<uint64_t>(opened.st_size) &&
        fallocate(file.fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        return fail(Refusal::WriteFailed, errno);  // no room: the old bytes are still all there
    }
    std::vector<uint8_t> buffer(1 << 16);
    for (uint64_t at = 0; at < size;) {
        const ssize_t got = pread(aside, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return fail(Refusal::WriteFailed, got < 0 ? errno : EIO);
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = pwrite(file.fd, buffer.data() + put, static_cast<size_t>(got - put),
                                     static_cast<off_t>(at) + put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail(Refusal::WriteFailed, n < 0 ? errno : EIO);
            put += n;
        }
        at += static_cast<uint64_t>(got);
    }
    if (ftruncate(file.fd, static_cast<off_t>(size)) != 0) return fail(Refusal::WriteFailed, errno);
    if (times_) {
        const timespec times[2] = {times_->accessed, times_->modified};
        if (futimens(file.fd, times) != 0) return fail(Refusal::WriteFailed, errno);
    }
    if (fsync(file.fd) != 0) return fail(Refusal::WriteFailed, errno);
    const int fd = std::exchange(file.fd, -1);
    if (close(fd) != 0 && errno != EINTR) return fail(Refusal::WriteFailed, errno);
    Discard();  // the copy aside has served
    return true;
}

void ReplacementFile::Discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!named_.empty()) {
        RemoveTemporaryFile(named_);
        named_.clear();
    }
}

}  // namespace platform
