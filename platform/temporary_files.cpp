#include "platform/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>

namespace platform {
namespace {

struct Register {
    std::mutex mutex;
    std::condition_variable rewrites_done;
    std::set<std::string> names;
    int rewrites = 0;
    bool ending = false;
};

// Never destroyed: the last interrupt may come while static objects are being torn down.
Register& TheRegister() {
    static Register* const the_register = new Register;
    return *the_register;
}

// Short whatever the destination's name is, so that the longest file names can still be written.
std::string FreshName(const std::string& folder) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name = folder + kTemporaryPrefix;
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Tries fresh names until `make` succeeds or fails for another reason than a name in use; the
// register's lock is held throughout, so no name exists that RemoveTemporaryFiles does not know.
template <typename Make>
bool MakeRecorded(const std::string& folder, std::string& name, Make make) {
    Register& r = TheRegister();
    std::lock_guard lock(r.mutex);
    if (r.ending) {
        errno = ECANCELED;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = FreshName(folder);
        if (make(candidate)) {
            name = candidate;
            r.names.insert(std::move(candidate));
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

int CreateTemporaryFile(const std::string& folder, mode_t mode, std::string& name) {
    int fd = -1;
    MakeRecorded(folder, name, [&](const std::string& candidate) {
        fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd >= 0;
    });
    return fd;
}

bool NameTemporaryFile(int fd, const std::string& folder, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return MakeRecorded(folder, name, [&](const std::string& candidate) {
        return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

void ForgetTemporaryFile(const std::string& name) {
    Register& r = TheRegister();
    std::lock_guard lock(r.mutex);
    r.names.erase(name);
}

void RemoveTemporaryFile(const std::string& name) {
    Register& r = TheRegister();
    std::lock_guard lock(r.mutex);
    if (r.names.erase(name) > 0) unlink(name.c_str());
}

void RemoveTemporaryFiles() {
    Register& r = TheRegister();
    std::unique_lock lock(r.mutex);
    r.ending = true;
    r.rewrites_done.wait(lock, [&] { return r.rewrites == 0; });
    for (const std::string& name : r.names) unlink(name.c_str());
    r.names.clear();
}

InPlaceRewrite::InPlaceRewrite() {
    Register& r = TheRegister();
    std::lock_guard lock(r.mutex);
    if (r.ending) return;
    ++r.rewrites;
    granted_ = true;
}

InPlaceRewrite::~InPlaceRewrite() {
    if (!granted_) return;
    Register& r = TheRegister();
    std::lock_guard lock(r.mutex);
    if (--r.rewrites == 0) r.rewrites_done.notify_all();
}

}  // namespace platform
