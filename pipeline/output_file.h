#pragma once
// Writes one output in one pass. The bytes go to a temporary file that replaces the destination
// only once it is complete, so a failure leaves the old file (often the user's original) as it
// was. A file the user made read-only is never replaced, nor is anything but a regular file; a
// symbolic link is written through; a replaced file keeps its owner, mode, attributes and links
// (platform/replacement_file.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/replacement_file.h"

namespace pipeline {

// Why an output was not written, with the system's error number where a call failed.
using OutputRefusal = platform::ReplacementFile::Refusal;

struct OutputResult {
    OutputRefusal refusal = OutputRefusal::None;
    int error = 0;
    bool Written() const { return refusal == OutputRefusal::None; }
};

// What a write respects besides its bytes.
struct OutputTerms {
    std::optional<platform::FileTimes> times;  // the new file's times (by default those of its writing)
    // The destination is the input itself, as it was read: it is replaced only while it is still
    // that file, unchanged.
    std::optional<platform::FileVersion> replacing;
    // The destination held no file when planned: one that appears there meanwhile is not replaced.
    bool new_file_only = false;
    platform::FileSystemWays ways;  // narrowed by tests only
};

// The start-of-image marker, the carried Exif segment (when there is one), then everything the
// encoder wrote after its own start-of-image marker.
OutputResult WriteJpegOutput(const std::string& destination, std::span<const uint8_t> exif_segment,
                             std::span<const uint8_t> stream, const OutputTerms& terms);
// The same bytes, in memory.
std::vector<uint8_t> JpegOutputBytes(std::span<const uint8_t> exif_segment, std::span<const uint8_t> stream);
// A file's bytes as they are.
OutputResult WriteCopyOutput(const std::string& destination, std::span<const uint8_t> bytes,
                             const OutputTerms& terms);

}  // namespace pipeline
