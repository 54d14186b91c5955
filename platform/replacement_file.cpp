#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

namespace platform {
namespace {

// Mode for a new file as fopen would give it: 0666 less the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A short hidden name that matches no image pattern, so a folder walk never takes it for an
// input, and that stays short whatever the destination's name is.
std::string TemporaryName(const std::string& folder) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name = folder + ".tessavo-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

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

ReplacementFile::ReplacementFile(std::string destination) : destination_(std::move(destination)) {
    const size_t slash = destination_.find_last_of('/');
    folder_ = slash == std::string::npos ? std::string() : destination_.substr(0, slash + 1);
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Open() {
    if (stream_) return true;
    refusal_ = Refusal::None;
    if (destination_.empty() || destination_.back() == '/') {
        refusal_ = Refusal::CannotCreate;
        return false;
    }
    if (IsReadOnlyFile(destination_)) {
        refusal_ = Refusal::ReadOnlyDestination;
        return false;
    }
    struct stat existing {};
    const mode_t mode = stat(destination_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();

    const std::string folder = folder_.empty() ? std::string(".") : folder_;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd >= 0;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // No unnamed files here: a short named one, made exclusively.
        named_ = TemporaryName(folder_);
        fd = open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        named_.clear();
        refusal_ = Refusal::CannotCreate;
        return false;
    }
    fchmod(fd, mode);  // the umask must not narrow the old file's mode
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        close(fd);
        if (!named_.empty()) unlink(named_.c_str());
        named_.clear();
        refusal_ = Refusal::CannotCreate;
        return false;
    }
    return true;
}

bool ReplacementFile::Commit() {
    if (!stream_) return false;
    bool ok = std::ferror(stream_) == 0 && std::fflush(stream_) == 0;
    if (ok && times_) {
        // Set after the last write, which would otherwise move the modification time on.
        const timespec times[2] = {times_->accessed, times_->modified};
        ok = futimens(fileno(stream_), times) == 0;
    }
    if (ok && unnamed_) {
        // The unnamed file gets its short name while it is still open, then takes the place of
        // the destination like a named one.
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream_));
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            named_ = TemporaryName(folder_);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                ok = true;
            } else if (errno != EEXIST) {
                named_.clear();
                break;
            }
        }
        if (!ok) named_.clear();
    }
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (!ok || std::rename(named_.c_str(), destination_.c_str()) != 0) {
        if (!named_.empty()) unlink(named_.c_str());
        named_.clear();
        return false;
    }
    named_.clear();
    return true;
}

void ReplacementFile::Discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!named_.empty()) {
        unlink(named_.c_str());
        named_.clear();
    }
}

}  // namespace platform
