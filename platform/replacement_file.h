#pragma once
// Writes a file so that it replaces its destination only once it is complete: the bytes go to an
// unnamed temporary file in the destination's folder (O_TMPFILE), which gets a short hidden name
// and is renamed over the destination on Commit. A killed process therefore leaves nothing
// behind; where the file system has no unnamed files, a short hidden named one is used instead,
// recorded so that a process ending on a signal can remove it (temporary_files.h). Destroyed
// without a successful Commit, nothing has changed at the destination.
//
// What the destination is decides how it is written:
// - a symbolic link is followed: the file it leads to gets the new bytes and the link stays;
// - a regular file keeps its owner and group (where the process may give them), its mode and its
//   extended attributes, ACLs among them; one with other hard links is rewritten in place, from a
//   complete copy of the new bytes, so that every link sees the new picture;
// - a folder, device, FIFO or socket is never replaced, nor is a file that the user may not
//   write to (no write permission, or no write bit at all);
// - under the terms given, a file that is no longer the one read, or that appeared where a new
//   file was to be made, is left as it is.
// Everything is checked when the file is opened, and again at the commit, just before the move.

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "platform/file_identity.h"

namespace platform {

// A file's last access and modification times, to the nanosecond.
struct FileTimes {
    timespec accessed{};
    timespec modified{};
};
// None when the file cannot be looked at.
std::optional<FileTimes> ReadFileTimes(const std::string& path);

// What the destination's file system offers. Linux's local file systems offer all of it; FUSE and
// network mounts may lack some, and tests narrow it to take the ways that remain. Setting
// TESSAVO_NAMED_TEMPORARY_FILES=1 in the environment takes away unnamed files for the whole
// process, as a file system without them would.
struct FileSystemWays {
    bool unnamed_files = true;     // open with O_TMPFILE
    bool exclusive_rename = true;  // renameat2 with RENAME_NOREPLACE
    bool hard_links = true;        // link
};

// What a replacement respects besides its bytes.
struct ReplacementTerms {
    // The destination is this file as it was read (an input written in its own place): it is
    // replaced only while it is still that file, unchanged; one replaced, changed or removed
    // since is left as it is, and a removed one is not made again.
    std::optional<FileVersion> replacing;
    // No file was at the destination when the work was planned: a file that appears there
    // meanwhile is someone else's and is not replaced.
    bool new_file_only = false;
    FileSystemWays ways;
};

class ReplacementFile {
public:
    enum class Refusal {
        None,
        ReadOnlyDestination,  // the file there may not be written (errno: EACCES, EROFS)
        NotRegularFile,       // a folder, device, FIFO or socket is in the destination's place
        DestinationChanged,   // not the file that was read any more (errno ENOENT when it is gone)
        DestinationExists,    // a new file only, and a file is there (EEXIST)
        CannotCreate,         // the temporary file could not be made (errno)
        WriteFailed,          // a write, the flush, the sync or the move into place failed (errno)
    };

    explicit ReplacementFile(std::string destination, ReplacementTerms terms = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file; false when the destination may not be replaced or the file
    // cannot be created (missing folder, no rights); Refused() and Error() say why.
    bool Open();
    Refusal Refused() const { return refusal_; }
    // The system's error number of the call that failed; 0 when the refusal has none.
    int Error() const { return error_; }
    // The open stream, or null before Open or after Commit.
    std::FILE* Stream() const { return stream_; }
    // Appends bytes to the stream; a failure is kept, with its error number, for Commit to report.
    void Write(std::span<const uint8_t> bytes);
    // The times the file gets once all its bytes are written (by default, those of its writing).
    void KeepTimes(const FileTimes& times) { times_ = times; }
    // Flushes and puts the file in the destination's place; false (and nothing left behind)
    // when the destination may no longer be replaced, or any write, the close, the naming or the
    // move failed.
    bool Commit();

private:
    bool Refuse(Refusal refusal, int error);
    bool MayReplace(bool exists, const struct stat& info);
    bool CommitInPlace(const struct stat& existing);
    bool MoveIntoPlace();
    void Discard();

    std::string destination_;
    ReplacementTerms terms_;
    std::string target_;  // the destination after its symbolic links
    std::string folder_;  // the target's folder, "" or ending in "/"
    std::string named_;   // the temporary file's name once it has one
    std::FILE* stream_ = nullptr;
    bool unnamed_ = false;
    bool private_ = false;  // made for the owner alone, until the old file's owner and mode are given
    std::optional<FileTimes> times_;
    Refusal refusal_ = Refusal::None;
    int error_ = 0;
};

// True when an existing file at `path` may not be written: no permission, or no write bit at
// all (as a file made read-only is, which even the superuser's write permission does not change).
bool IsReadOnlyFile(const std::string& path);

}  // namespace platform
