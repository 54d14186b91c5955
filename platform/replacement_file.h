#pragma once
// Writes a file so that it replaces its destination only once it is complete: the bytes go to an
// unnamed temporary file in the destination's folder (O_TMPFILE), which gets a short hidden name
// and is renamed over the destination on Commit. A killed process therefore leaves nothing
// behind; where the file system has no unnamed files, a short hidden named one is used instead.
// Destroyed without a successful Commit, nothing has changed at the destination. A destination
// that the user may not write to (no write permission, or no write bit at all) is not replaced.

#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// A file's last access and modification times, to the nanosecond.
struct FileTimes {
    timespec accessed{};
    timespec modified{};
};
// None when the file cannot be looked at.
std::optional<FileTimes> ReadFileTimes(const std::string& path);

class ReplacementFile {
public:
    enum class Refusal { None, ReadOnlyDestination, CannotCreate };

    explicit ReplacementFile(std::string destination);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file; false when the destination may not be replaced or the file
    // cannot be created (missing folder, no rights); Refused() says which.
    bool Open();
    Refusal Refused() const { return refusal_; }
    // The open stream, or null before Open or after Commit.
    std::FILE* Stream() const { return stream_; }
    // The times the file gets once all its bytes are written (by default, those of its writing).
    void KeepTimes(const FileTimes& times) { times_ = times; }
    // Flushes and puts the file in the destination's place; false (and nothing left behind)
    // when any write, the close, the naming or the rename failed.
    bool Commit();

private:
    void Discard();

    std::string destination_;
    std::string folder_;
    std::string named_;  // the temporary file's name once it has one
    std::FILE* stream_ = nullptr;
    bool unnamed_ = false;
    std::optional<FileTimes> times_;
    Refusal refusal_ = Refusal::None;
};

// True when an existing file at `path` may not be written: no permission, or no write bit at
// all (as a file made read-only is, which even the superuser's write permission does not change).
bool IsReadOnlyFile(const std::string& path);

}  // namespace platform
