#pragma once
// Writes a file so that it replaces its destination only once it is complete: the bytes go to a
// temporary file in the destination's folder, which is renamed over the destination on Commit.
// Destroyed without a successful Commit, it removes the temporary file and the old file stays.

#include <cstdio>
#include <string>

namespace platform {

class ReplacementFile {
public:
    explicit ReplacementFile(std::string destination);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file; false when it cannot be created (missing folder, no rights).
    bool Open();
    // The open stream, or null before Open or after Commit.
    std::FILE* Stream() const { return stream_; }
    // Flushes, closes and renames over the destination; false (and the temporary file removed)
    // when any write, the close or the rename failed.
    bool Commit();

private:
    void Discard();

    std::string destination_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

}  // namespace platform
