#pragma once
// An input file, mapped into memory read-only instead of read into a buffer: a picture of any size
// is held once, by the page cache, and only the pages that are used are read. Before anything
// else, its first bytes are shown to the caller, so that a file that is no picture (a 3 GB disk
// image named .jpg) is refused after reading those bytes alone.
//
// Someone may truncate the file while it is mapped; touching a page past the new end would then
// raise SIGBUS and end the process. A handler catches exactly those faults, puts a page of zeros
// in the missing page's place and marks the file cut short, so the reader finishes and Intact()
// tells the caller to throw its result away.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace platform {

class MappedFile {
public:
    enum class Refusal {
        None,
        CannotOpen,      // missing, no permission, ... (errno)
        NotRegularFile,  // a folder, FIFO, device or socket
        NotAccepted,     // its first bytes are not what the caller reads
        CannotRead,      // reading its first bytes or mapping it failed (errno)
    };

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const uint8_t> Bytes() const { return {data_, size_}; }
    // The file as it was opened (from the opened file itself), to be compared before it is replaced.
    const FileVersion& Version() const { return version_; }
    // False once bytes went missing under the mapping (they read as zeros) or the file changed
    // since it was opened: whatever was made from Bytes() is then not the file's picture.
    bool Intact() const;

private:
    friend struct MappedFileOpening MapFileForReading(const std::string&, size_t,
                                                      const std::function<bool(std::span<const uint8_t>)>&);
    MappedFile() = default;
    void Release();

    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    int guard_ = -1;               // the fault handler's slot for this mapping, -1 when none
    std::vector<uint8_t> copy_;    // the bytes, read, when no slot was free
    FileVersion version_;
};

struct MappedFileOpening {
    std::optional<MappedFile> file;
    MappedFile::Refusal refusal = MappedFile::Refusal::None;
    int error = 0;  // the system's error number, when a call failed
};

// Opens `path` without waiting (a FIFO is refused, not waited on), takes only a regular file,
// reads its first `head_bytes` (fewer when it is shorter) and shows them to `accepts`; only then is
// the whole file mapped.
MappedFileOpening MapFileForReading(const std::string& path, size_t head_bytes,
                                    const std::function<bool(std::span<const uint8_t> head)>& accepts);

}  // namespace platform
