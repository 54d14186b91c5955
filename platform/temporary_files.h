#pragma once
// The named temporary files of this process: the short hidden ".tessavo-" names that outputs carry
// while they are written, where the file system has no unnamed files, and while they are moved into
// place. Every such name is made and recorded in one step, so a process that must end at once
// (a second interrupt) can remove them all and leave no partial file behind.

#include <sys/types.h>

#include <string>

namespace platform {

// The prefix of every temporary name; it matches no picture pattern, so a folder walk never takes
// a temporary file for an input.
inline constexpr char kTemporaryPrefix[] = ".tessavo-";

// Makes a new, empty file under a fresh temporary name in `folder` ("" or ending in "/"), opened
// for reading and writing with `mode` (less the umask), and records the name in `name`. Returns
// the descriptor, or -1 with errno (ECANCELED once the process is ending).
int CreateTemporaryFile(const std::string& folder, mode_t mode, std::string& name);

// Gives the open unnamed file `fd` (O_TMPFILE) a fresh temporary name in `folder` and records it;
// false with errno.
bool NameTemporaryFile(int fd, const std::string& folder, std::string& name);

// The name no longer holds a temporary file of ours: it was moved into place.
void ForgetTemporaryFile(const std::string& name);

// Removes the temporary file of that name and forgets it.
void RemoveTemporaryFile(const std::string& name);

// For a process about to end at once: waits until no file is being rewritten in place (so none is
// left half old, half new), removes every temporary file that has a name, and lets no new one be
// made or rewritten from then on. Safe to call from any thread (not from a signal handler).
void RemoveTemporaryFiles();

// Held while an existing file is rewritten in place (its hard links must all see the new bytes);
// RemoveTemporaryFiles waits for it. Not granted once the process is ending.
class InPlaceRewrite {
public:
    InPlaceRewrite();
    ~InPlaceRewrite();
    InPlaceRewrite(const InPlaceRewrite&) = delete;
    InPlaceRewrite& operator=(const InPlaceRewrite&) = delete;
    bool Granted() const { return granted_; }

private:
    bool granted_ = false;
};

}  // namespace platform
